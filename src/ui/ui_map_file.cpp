/*
 * Carries each frame's widget map to disk. The begin call has to run before widgets are drawn,
 * because it switches collecting on, and the end call while the frame number is unchanged, because
 * it reads the running frame's notes.
 */
#include "ui/ui_map_file.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ui/widget_map.hpp"

namespace ui {

namespace {

struct MapState {
  bool checked = false;
  std::shared_ptr<UiMapFile> file;
};

const tk::Id kStateId("ui-map-file");

}  // namespace

bool UiMapFile::write_if_changed(const std::string& text) {
  if (written_ == text) return true;
  const auto tmp = path_.string() + ".tmp" + std::to_string(::getpid());
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose is tested first, so the file is closed even after a short write; it also flushes
  // buffered bytes, whose loss counts as a failure.
  if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path_.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  // Set only after the rename, so a failed write is not mistaken for the file's content.
  written_ = text;
  return true;
}

void begin_ui_map_frame(tk::Context& ctx) {
  auto& state = ctx.memory().data_or_default<MapState>(kStateId);
  if (state.checked) return;
  state.checked = true;
  const char* path = std::getenv(kUiMapVariable);
  if (!path || !*path) return;
  state.file = std::make_shared<UiMapFile>(path);
  set_widget_map_enabled(ctx, true);
}

void end_ui_map_frame(tk::Context& ctx) {
  const auto* state = ctx.memory().data<MapState>(kStateId);
  if (!state || !state->file) return;
  state->file->write_if_changed(widget_map_lines(frame_widget_map(ctx), ctx.pixels_per_point()));
}

}  // namespace ui
