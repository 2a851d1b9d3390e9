#pragma once

// The SDL window: creation, size limits, cursors and the NativeWindow over it.

#include <array>
#include <memory>
#include <optional>

#include "window_bridge/native_window.hpp"
#include "window_bridge/window_setup.hpp"
#include "window_bridge/x11_dpi.hpp"

struct SDL_Window;
struct SDL_Cursor;

namespace wb {

// Opens an SDL window with an OpenGL context flag from the creation attributes, centred when
// they give no position. Returns null and leaves SDL's error text when the window cannot be made.
SDL_Window* create_sdl_window(const WindowAttributes& attributes);

// What SDL takes for "no limit": it refuses 0 in a minimum or maximum size and then keeps the
// old limit, so an absent minimum is 1 x 1 and an absent maximum the largest X11 window.
inline constexpr int kLargestWindowSide = 32767;
std::array<int, 2> sdl_min_size(std::optional<PixelSize> size);
std::array<int, 2> sdl_max_size(std::optional<PixelSize> size);

// The SDL window behind the bridge; it does not own the SDL_Window. The scale is the desktop's
// (SDL itself does not scale on X11), shared with whoever sized the window before it existed.
class SdlWindow final : public NativeWindow {
 public:
  explicit SdlWindow(SDL_Window* window,
                     std::shared_ptr<DesktopScale> scale = std::make_shared<DesktopScale>())
      : window_(window), scale_(std::move(scale)) {}
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SDL_Window* sdl() const { return window_; }

  double scale_factor() const override;
  PixelSize inner_size() const override;
  PixelPos inner_position() const override;
  PixelSize outer_size() const override;
  PixelPos outer_position() const override;
  std::optional<PixelSize> monitor_size() const override;
  std::string title() const override;
  bool is_minimized() const override;
  bool is_maximized() const override;
  bool is_fullscreen() const override;
  bool has_focus() const override;
  bool is_visible() const override;

  void set_cursor_visible(bool visible) override;
  void set_cursor(NativeCursor cursor) override;
  void set_ime_allowed(bool allowed) override;
  void set_ime_cursor_area(PixelPos pos, PixelSize size) override;

  void set_title(const std::string& title) override;
  void set_transparent(bool on) override;
  void set_visible(bool on) override;
  bool drag_window() override;
  void set_outer_position(PixelPos pos) override;
  void request_inner_size(PixelSize size) override;
  void set_min_inner_size(std::optional<PixelSize> size) override;
  void set_max_inner_size(std::optional<PixelSize> size) override;
  void set_resize_increments(std::optional<PixelSize> size) override;
  bool drag_resize_window(tk::ResizeDirection direction) override;
  void set_resizable(bool on) override;
  void set_enabled_buttons(bool close, bool minimize, bool maximize) override;
  void set_minimized(bool on) override;
  void set_maximized(bool on) override;
  void set_fullscreen(bool on) override;
  void set_decorations(bool on) override;
  void set_window_level(tk::WindowLevel level) override;
  bool set_icon(const tk::IconData* icon) override;
  void focus_window() override;
  void request_user_attention(std::optional<tk::UserAttention> kind) override;
  void set_theme(std::optional<tk::Theme> theme) override;
  void set_content_protected(bool on) override;
  bool set_cursor_position(PixelPos pos) override;
  bool set_cursor_grab(tk::CursorGrab grab) override;
  bool set_cursor_hittest(bool hittest) override;
  bool is_system_active() const override;

 private:
  SDL_Window* window_;
  std::shared_ptr<DesktopScale> scale_;
  std::array<SDL_Cursor*, 12> cursors_{};
};

// Opens the program's window from its description: the creation attributes at the scale of the
// monitor it opens on, then the description again at the new window's own scale. Null, with
// SDL's error text, when the window cannot be made.
std::unique_ptr<SdlWindow> open_sdl_window(float zoom_factor, const tk::ViewportBuilder& builder);

}  // namespace wb
