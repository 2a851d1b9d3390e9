#pragma once

// The system clipboard for text, and the newline clean-up of pasted text.

#include <memory>
#include <optional>
#include <string>

#include "window_bridge/native_window.hpp"

namespace wb {

// The bridge's handle on the system clipboard for text. It keeps no text of its own.
class Clipboard {
 public:
  // The system clipboard through SDL; nothing has to be opened up front, so this cannot fail.
  static Clipboard open_os_clipboard();
  explicit Clipboard(std::shared_ptr<ClipboardBackend> backend) : backend_(std::move(backend)) {}

  // The clipboard's text, or nothing when it cannot be read. Line ends are left as they are.
  std::optional<std::string> get() const;
  // Puts the text on the clipboard; a failure is ignored.
  void set(const std::string& text) const;

 private:
  std::shared_ptr<ClipboardBackend> backend_;
};

// Every CR LF pair becomes one LF; a lone CR stays.
std::string normalize_pasted_newlines(std::string_view text);

}  // namespace wb
