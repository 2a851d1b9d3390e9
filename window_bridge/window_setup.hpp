#pragma once

// What a native window is created with, and whole-pixel conversions.

#include <optional>
#include <set>
#include <string>

#include "toolkit/viewport.hpp"
#include "window_bridge/native_window.hpp"

namespace wb {

inline constexpr const char* kDefaultWindowTitle = "QUORB Chat window";

// Whole-pixel conversions: rounded half away from zero, then clamped to the target range (a
// position that is not a number becomes 0).
std::uint32_t to_pixel_length(float points, float pixels_per_point);
std::int32_t to_pixel_coord(float points, float pixels_per_point);

// What the native window is created with.
struct WindowAttributes {
  std::string title;
  bool transparent = false;
  bool decorations = true;
  bool resizable = true;
  bool visible = true;
  bool maximized = false;
  tk::WindowLevel level = tk::WindowLevel::Normal;
  bool fullscreen = false;  // borderless, on the monitor the window opens on
  bool close_button = true;
  bool minimize_button = true;
  bool maximize_button = true;
  bool active = true;
  std::optional<PixelSize> inner_size;
  std::optional<PixelSize> min_inner_size;
  std::optional<PixelSize> max_inner_size;
  std::optional<PixelPos> position;
  std::shared_ptr<const tk::IconData> icon;  // only pixels the native layer accepts
  std::optional<bool> drag_and_drop;
  bool taskbar = true;
};

// `monitor_scale` is the primary monitor's DPI / 96 (1 without a monitor or a readable DPI).
WindowAttributes create_window_attributes(float zoom_factor, const tk::ViewportBuilder& builder,
                                          double monitor_scale);

// Right after the window exists: passthrough, and sizes and position again at its own scale.
void apply_builder_to_window(float zoom_factor, NativeWindow& window, const tk::ViewportBuilder& builder);

// Icon pixels the native layer can take: some, and exactly width x height x 4 bytes.
bool icon_is_acceptable(const tk::IconData& icon);

void refresh_window_info(tk::ViewportInfo& info, float zoom_factor, const NativeWindow& window);

enum class RequestedAction : std::uint8_t { Screenshot, Cut, Copy, Paste };

void run_window_command(float zoom_factor, NativeWindow& window, const tk::ViewportCommand& command,
                        tk::ViewportInfo& info, std::set<RequestedAction>& actions);

}  // namespace wb
