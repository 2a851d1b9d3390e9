#pragma once

// One window's link between native events and the toolkit's frame input and output.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/input.hpp"
#include "toolkit/output.hpp"
#include "window_bridge/clipboard.hpp"
#include "window_bridge/native_event.hpp"
#include "window_bridge/native_window.hpp"

namespace wb {

struct PixelRect {
  PixelPos pos;
  PixelSize size;
  bool operator==(const PixelRect&) const = default;
};

// Pixels per point: the toolkit's zoom factor times the window's scale factor.
float points_scale(const ToolkitQueries& toolkit, const NativeWindow& window);

// One window's link between native events and the toolkit's frame input and output.
class BridgeState {
 public:
  using Clock = std::chrono::steady_clock;

  static BridgeState create(std::shared_ptr<const ToolkitQueries> toolkit, tk::ViewportId window_id,
                            Clipboard clipboard, std::optional<float> native_pixels_per_point,
                            std::optional<tk::Theme> system_theme, std::optional<int> max_texture_side);

  EventOutcome translate_window_event(const NativeWindow& window, const NativeWindowEvent& event);
  void add_raw_motion(double dx, double dy);
  tk::RawInput collect_input(const NativeWindow& window);

  void apply_ui_output(NativeWindow& window, const tk::PlatformOutput& output);
  std::optional<std::string> clipboard_text() const { return clipboard_.get(); }

  // The runner's paste request: the same as the Paste shortcut.
  void add_paste_from_clipboard();
  void add_event(tk::Event event) { pending_input_.events.push_back(std::move(event)); }

  // Where links go; the system's browser launcher unless replaced (tests record instead).
  void set_url_opener(std::function<void(const std::string&)> opener) { open_url_ = std::move(opener); }

  const tk::RawInput& pending_input() const { return pending_input_; }
  std::optional<tk::Vec2> pointer_position() const { return pointer_position_; }

 private:
  BridgeState() = default;

  void add_pointer_move(const NativeWindow& window, PhysicalPos pos);
  void add_pointer_button(bool pressed, NativeMouseButton button);
  void translate_key(const NativeKeyEvent& event);
  void ime_start();
  void ime_stop();
  void on_touch(const NativeWindow& window, const ne::Touch& touch);
  tk::Vec2 to_points(const NativeWindow& window, PhysicalPos pos) const;

  std::shared_ptr<const ToolkitQueries> toolkit_;
  tk::ViewportId toolkit_window_id_ = tk::kRootViewport;
  Clock::time_point created_at_;
  tk::RawInput pending_input_;
  std::optional<tk::Vec2> pointer_position_;
  std::optional<std::uint64_t> touch_as_pointer_;
  bool ime_open_ = false;
  bool ime_allowed_sent_ = false;
  std::optional<PixelRect> ime_area_px_;
  std::optional<tk::CursorIcon> cursor_icon_sent_;
  Clipboard clipboard_{nullptr};
  std::function<void(const std::string&)> open_url_;
};

// The native shape of a toolkit cursor kind; nothing for the kind that hides the cursor.
std::optional<NativeCursor> native_cursor(tk::CursorIcon icon);

}  // namespace wb
