#pragma once

// The UI map for end-to-end tests: when QUORB_TEST_UI_MAP names a file, every frame's widgets
// and areas go there (one JSON object per line, see widget_map.hpp), written whole and only
// when they changed. Without the variable nothing is collected or written.

#include <filesystem>
#include <optional>
#include <string>

#include "toolkit/context.hpp"

namespace ui {

inline constexpr const char* kUiMapVariable = "QUORB_TEST_UI_MAP";

// One map file; remembers what it last wrote.
class UiMapFile {
 public:
  explicit UiMapFile(std::filesystem::path path) : path_(std::move(path)) {}
  // Writes the text (a temporary file renamed over the map) unless it is what the file holds
  // already; false when writing failed (tried again with the next change or frame).
  bool write_if_changed(const std::string& text);
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> written_;
};

// Around each frame's drawing: the first call reads the variable and switches collecting on.
void begin_ui_map_frame(tk::Context& ctx);
void end_ui_map_frame(tk::Context& ctx);

}  // namespace ui
