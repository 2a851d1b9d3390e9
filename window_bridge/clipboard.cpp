/*
 * Reads and writes the system clipboard through SDL behind a replaceable backend, and turns
 * Windows line ends in pasted text into single newlines.
 */
#include "window_bridge/clipboard.hpp"

#include <SDL.h>

namespace wb {
namespace {

class SdlClipboard final : public ClipboardBackend {
 public:
  std::optional<std::string> get() override {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    // SDL allocated this text, so it is copied before being freed.
    std::string out(text);
    SDL_free(text);
    return out;
  }
  void set(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }
};

}  // namespace

Clipboard Clipboard::open_os_clipboard() {
  return Clipboard(std::make_shared<SdlClipboard>());
}

// Without a backend the clipboard reads as empty and ignores writes.
std::optional<std::string> Clipboard::get() const {
  return backend_ ? backend_->get() : std::nullopt;
}

void Clipboard::set(const std::string& text) const {
  if (backend_) backend_->set(text);
}

std::string normalize_pasted_newlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a \r directly before \n is skipped: "a\r\nb\r" becomes "a\nb\r".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace wb
