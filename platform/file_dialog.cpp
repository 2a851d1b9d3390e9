/*
 * Decides what an open-file dialog offers and runs the pick away from the caller's thread.
 * start_file_picker_thread() hands the mode and the callback to a detached thread, where
 * file_picker_thread() takes paths from the QUORB_PICK variable or from the dialog and passes them
 * on. The callback therefore runs on that thread, and whatever it refers to must outlive the pick.
 */
#include "platform/file_dialog.hpp"

#include <cstdlib>
#include <system_error>
#include <thread>

namespace platform {

PickDialogSettings pick_dialog_settings(PickMode mode) {
  // Patterns are written per letter so that "PHOTO.JPG" is offered as a picture too.
  PickFilter pictures{
      "Pictures",
      {"*.[pP][nN][gG]", "*.[jJ][pP][gG]", "*.[jJ][pP][eE][gG]", "*.[gG][iI][fF]", "*.[wW][eE][bB][pP]"}};
  if (mode == PickMode::Attach) return {"Attach files", {{"All files", {"*"}}, std::move(pictures)}, true};
  return {"Choose a picture", {std::move(pictures)}, false};
}

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t cp = 0, min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // The last byte of the sequence sits at i + extra, so a text that ends early is refused before
    // it is read.
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // min refuses overlong forms: C0 AF decodes to 0x2F, below the 0x80 a two-byte form must
    // reach. Surrogates and values past 0x10FFFF are refused too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::optional<std::vector<std::string>> pick_override(const char* value) {
  // A value that is set but empty gives an empty list, not nullopt, so the dialog is skipped and
  // nothing is delivered.
  if (!value || !valid_utf8(value)) return std::nullopt;
  std::vector<std::string> paths;
  std::string_view rest(value);
  while (!rest.empty()) {
    const auto cut = rest.find(';');
    const std::string_view part = rest.substr(0, cut);
    if (!part.empty()) paths.emplace_back(part);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return paths;
}

std::vector<std::string> pick_files_or_override(PickMode mode) {
  if (auto paths = pick_override(std::getenv("QUORB_PICK"))) return std::move(*paths);
  return pick_files(mode);
}

void file_picker_thread(PickMode mode, const std::function<void(std::vector<std::string>)>& deliver) {
  std::vector<std::string> paths = pick_files_or_override(mode);
  if (!paths.empty()) deliver(std::move(paths));
}

bool start_file_picker_thread(PickMode mode, std::function<void(std::vector<std::string>)> deliver) {
  try {
    std::thread([mode, deliver = std::move(deliver)] { file_picker_thread(mode, deliver); }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace platform
