#pragma once

// What the bridge asks of a native window and of the toolkit context: the seams tests fake.

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/output.hpp"
#include "toolkit/viewport.hpp"

namespace wb {

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PixelSize&) const = default;
};
struct PixelPos {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PixelPos&) const = default;
};

// The native cursor shapes, named after their CSS cursor values.
enum class NativeCursor : std::uint8_t {
  Default,
  ContextMenu,
  Help,
  Pointer,
  Progress,
  Wait,
  Cell,
  Crosshair,
  Text,
  VerticalText,
  Alias,
  Copy,
  Move,
  NoDrop,
  NotAllowed,
  Grab,
  Grabbing,
  AllScroll,
  EwResize,
  NsResize,
  NeswResize,
  NwseResize,
  EResize,
  SeResize,
  SResize,
  SwResize,
  WResize,
  NwResize,
  NResize,
  NeResize,
  ColResize,
  RowResize,
  ZoomIn,
  ZoomOut,
};

// What the bridge asks of and does to one native window. SdlWindow implements it; tests fake it.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  // State.
  virtual double scale_factor() const = 0;
  virtual PixelSize inner_size() const = 0;
  virtual PixelPos inner_position() const = 0;
  virtual PixelSize outer_size() const = 0;
  virtual PixelPos outer_position() const = 0;
  virtual std::optional<PixelSize> monitor_size() const = 0;
  virtual std::string title() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual bool has_focus() const = 0;
  virtual bool is_visible() const = 0;

  // Output of a frame.
  virtual void set_cursor_visible(bool visible) = 0;
  virtual void set_cursor(NativeCursor cursor) = 0;
  virtual void set_ime_allowed(bool allowed) = 0;
  virtual void set_ime_cursor_area(PixelPos pos, PixelSize size) = 0;

  // Window commands.
  virtual void set_title(const std::string& title) = 0;
  virtual void set_transparent(bool on) = 0;
  virtual void set_visible(bool on) = 0;
  virtual bool drag_window() = 0;
  virtual void set_outer_position(PixelPos pos) = 0;
  virtual void request_inner_size(PixelSize size) = 0;
  virtual void set_min_inner_size(std::optional<PixelSize> size) = 0;
  virtual void set_max_inner_size(std::optional<PixelSize> size) = 0;
  virtual void set_resize_increments(std::optional<PixelSize> size) = 0;
  virtual bool drag_resize_window(tk::ResizeDirection direction) = 0;
  virtual void set_resizable(bool on) = 0;
  virtual void set_enabled_buttons(bool close, bool minimize, bool maximize) = 0;
  virtual void set_minimized(bool on) = 0;
  virtual void set_maximized(bool on) = 0;
  virtual void set_fullscreen(bool on) = 0;
  virtual void set_decorations(bool on) = 0;
  virtual void set_window_level(tk::WindowLevel level) = 0;
  // Returns false when the pixels were refused; the window then has no icon.
  virtual bool set_icon(const tk::IconData* icon) = 0;
  virtual void focus_window() = 0;
  virtual void request_user_attention(std::optional<tk::UserAttention> kind) = 0;
  virtual void set_theme(std::optional<tk::Theme> theme) = 0;
  virtual void set_content_protected(bool on) = 0;
  virtual bool set_cursor_position(PixelPos pos) = 0;
  virtual bool set_cursor_grab(tk::CursorGrab grab) = 0;
  virtual bool set_cursor_hittest(bool hittest) = 0;
  // True when this window is the one the system treats as active.
  virtual bool is_system_active() const = 0;
};

// What the bridge asks of the toolkit context.
class ToolkitQueries {
 public:
  virtual ~ToolkitQueries() = default;
  virtual float zoom_factor() const = 0;
  virtual bool wants_pointer_input() const = 0;
  virtual bool is_using_pointer() const = 0;
  virtual bool wants_keyboard_input() const = 0;
  // How many input events the frame that just ran was given.
  virtual std::size_t frame_input_event_count() const = 0;
};

// The system clipboard's text, reached through a backend (SDL in the program, a fake in tests).
class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;
  virtual std::optional<std::string> get() = 0;
  virtual void set(const std::string& text) = 0;
};

}  // namespace wb
