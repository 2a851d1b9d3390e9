/*
 * Carries out the bridge's window requests through SDL2. Opening a window builds its attributes
 * from the primary monitor's scale, creates the raw window, wraps it and then applies the builder
 * to it. After that the methods are thin steps over the SDL window handle: the inner size comes
 * from the drawable, outer measures are worked out from the border widths, and system cursors are
 * cached on first use. Several requests that SDL2 or X11 cannot serve do nothing or return false.
 */
#include "window_bridge/sdl_window.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace wb {
namespace {

// Declared early because create_sdl_window calls it before its definition further down; both
// unnamed namespaces in one source file are the same namespace.
bool set_window_icon(SDL_Window* window, const tk::IconData* icon);

// SDL has fewer shapes than NativeCursor, so related ones share the nearest match, and shapes
// without one, such as Help or ZoomIn, give the arrow.
SDL_SystemCursor system_cursor(NativeCursor c) {
  switch (c) {
    case NativeCursor::Text:
    case NativeCursor::VerticalText: return SDL_SYSTEM_CURSOR_IBEAM;
    case NativeCursor::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    case NativeCursor::Progress: return SDL_SYSTEM_CURSOR_WAITARROW;
    case NativeCursor::Crosshair:
    case NativeCursor::Cell: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case NativeCursor::NwseResize:
    case NativeCursor::NwResize:
    case NativeCursor::SeResize: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case NativeCursor::NeswResize:
    case NativeCursor::NeResize:
    case NativeCursor::SwResize: return SDL_SYSTEM_CURSOR_SIZENESW;
    case NativeCursor::EwResize:
    case NativeCursor::EResize:
    case NativeCursor::WResize:
    case NativeCursor::ColResize: return SDL_SYSTEM_CURSOR_SIZEWE;
    case NativeCursor::NsResize:
    case NativeCursor::NResize:
    case NativeCursor::SResize:
    case NativeCursor::RowResize: return SDL_SYSTEM_CURSOR_SIZENS;
    case NativeCursor::Move:
    case NativeCursor::AllScroll:
    case NativeCursor::Grab:
    case NativeCursor::Grabbing: return SDL_SYSTEM_CURSOR_SIZEALL;
    case NativeCursor::NotAllowed:
    case NativeCursor::NoDrop: return SDL_SYSTEM_CURSOR_NO;
    case NativeCursor::Pointer:
    case NativeCursor::Alias: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

}  // namespace

std::array<int, 2> sdl_min_size(std::optional<PixelSize> size) {
  // SDL refuses a size limit of zero or less, so "no minimum" is expressed as 1 by 1.
  if (!size) return {1, 1};
  const auto side = [](std::uint32_t v) {
    // The clamp runs on the unsigned value before the cast to int, so a huge request ends at
    // kLargestWindowSide and not as a negative number; 0 becomes 1.
    return static_cast<int>(std::clamp<std::uint32_t>(v, 1, kLargestWindowSide));
  };
  return {side(size->width), side(size->height)};
}

std::array<int, 2> sdl_max_size(std::optional<PixelSize> size) {
  // "No maximum" is expressed as the largest side allowed; an actual maximum needs the same
  // clamping as a minimum.
  if (!size) return {kLargestWindowSide, kLargestWindowSide};
  return sdl_min_size(size);
}

SDL_Window* create_sdl_window(const WindowAttributes& a) {
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (a.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!a.decorations) flags |= SDL_WINDOW_BORDERLESS;
  flags |= a.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (a.maximized) flags |= SDL_WINDOW_MAXIMIZED;
  if (a.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (a.level == tk::WindowLevel::AlwaysOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (!a.taskbar) flags |= SDL_WINDOW_SKIP_TASKBAR;
  const PixelSize size = a.inner_size.value_or(PixelSize{800, 600});
  const int x = a.position ? a.position->x : int(SDL_WINDOWPOS_CENTERED);
  const int y = a.position ? a.position->y : int(SDL_WINDOWPOS_CENTERED);
  SDL_Window* w = SDL_CreateWindow(a.title.c_str(), x, y, static_cast<int>(size.width),
                                   static_cast<int>(size.height), flags);
  if (!w) return nullptr;
  if (a.min_inner_size) {
    const auto [mw, mh] = sdl_min_size(a.min_inner_size);
    SDL_SetWindowMinimumSize(w, mw, mh);
  }
  if (a.max_inner_size) {
    const auto [mw, mh] = sdl_max_size(a.max_inner_size);
    SDL_SetWindowMaximumSize(w, mw, mh);
  }
  if (a.icon) (void)set_window_icon(w, a.icon.get());
  // SDL_EventState applies to the whole program and not to this window alone, so a later window
  // with an explicit choice overrides an earlier one. An unset choice leaves the state as it is.
  if (a.drag_and_drop) SDL_EventState(SDL_DROPFILE, *a.drag_and_drop ? SDL_ENABLE : SDL_DISABLE);
  return w;
}

SdlWindow::~SdlWindow() {
  for (SDL_Cursor* c : cursors_) {
    if (c) SDL_FreeCursor(c);
  }
}

double SdlWindow::scale_factor() const {
  const int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
  // A failed display lookup gives a negative index and falls back to display 0, as does a missing
  // window.
  return scale_->get(index < 0 ? 0 : index);
}

std::unique_ptr<SdlWindow> open_sdl_window(float zoom_factor, const tk::ViewportBuilder& builder) {
  auto scale = std::make_shared<DesktopScale>();
  // The primary monitor's scale; the window's own is known once it is placed.
  SDL_Window* raw = create_sdl_window(create_window_attributes(zoom_factor, builder, scale->get(0)));
  if (!raw) return nullptr;
  auto window = std::make_unique<SdlWindow>(raw, std::move(scale));
  apply_builder_to_window(zoom_factor, *window, builder);
  return window;
}

PixelSize SdlWindow::inner_size() const {
  int w = 0, h = 0;
  // The drawable size is in pixels and may differ from the window size on a high-density display;
  // the window size serves only when the drawable gives nothing usable. A minimized window reports
  // 0 by 0 whatever SDL returned.
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
  if (is_minimized()) return {0, 0};
  return {static_cast<std::uint32_t>(std::max(0, w)), static_cast<std::uint32_t>(std::max(0, h))};
}

PixelPos SdlWindow::inner_position() const {
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  return {x, y};
}

// With an inside of 800 by 600, borders of 4 at the sides and bottom and 30 at the top, the result
// is 808 by 634. When SDL cannot tell the borders they are 0, and the outer size equals the inner
// one.
PixelSize SdlWindow::outer_size() const {
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
  const PixelSize inner = inner_size();
  return {inner.width + static_cast<std::uint32_t>(left + right),
          inner.height + static_cast<std::uint32_t>(top + bottom)};
}

// SDL gives the position of the window's inside, so the left and top borders are subtracted: an
// inside at (100, 130) with borders of 4 and 30 gives (96, 100).
PixelPos SdlWindow::outer_position() const {
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
  const PixelPos inner = inner_position();
  return {inner.x - left, inner.y - top};
}

std::optional<PixelSize> SdlWindow::monitor_size() const {
  const int index = SDL_GetWindowDisplayIndex(window_);
  SDL_Rect r{};
  if (index < 0 || SDL_GetDisplayBounds(index, &r) != 0) return std::nullopt;
  return PixelSize{static_cast<std::uint32_t>(r.w), static_cast<std::uint32_t>(r.h)};
}

std::string SdlWindow::title() const {
  return SDL_GetWindowTitle(window_);
}
bool SdlWindow::is_minimized() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}
bool SdlWindow::is_maximized() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
}
bool SdlWindow::is_fullscreen() const {
  // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the test also holds for the mode
  // set_fullscreen uses.
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}
bool SdlWindow::has_focus() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}
bool SdlWindow::is_visible() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0;
}
bool SdlWindow::is_system_active() const {
  return SDL_GetKeyboardFocus() == window_;
}

void SdlWindow::set_cursor_visible(bool visible) {
  // Cursor visibility is one setting for the whole program, not one for each window.
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindow::set_cursor(NativeCursor cursor) {
  const SDL_SystemCursor id = system_cursor(cursor);
  // The reference lets a new cursor be stored straight into its slot, so later calls reuse it.
  // When creation fails the slot stays null, the present cursor stays, and the next call for that
  // shape tries again.
  SDL_Cursor*& c = cursors_[static_cast<std::size_t>(id)];
  if (!c) c = SDL_CreateSystemCursor(id);
  if (c) SDL_SetCursor(c);
}

void SdlWindow::set_ime_allowed(bool) {
  // Text input stays on: SDL turns keys into typed text only while it is, so switching it off
  // while no field has the focus lost the keys typed while the focus moved to one (right after
  // a click on Reply, or into a new screen's first field) before the frame that switched it on
  // again had run. Where no field has the focus the toolkit ignores typed text.
  if (!SDL_IsTextInputActive()) SDL_StartTextInput();
}

void SdlWindow::set_ime_cursor_area(PixelPos pos, PixelSize size) {
  SDL_Rect r{pos.x, pos.y, static_cast<int>(size.width), static_cast<int>(size.height)};
  SDL_SetTextInputRect(&r);
}

void SdlWindow::set_title(const std::string& title) {
  SDL_SetWindowTitle(window_, title.c_str());
}
// SDL picks a window's visual when it is created; transparency cannot be switched afterwards.
void SdlWindow::set_transparent(bool) {}
void SdlWindow::set_visible(bool on) {
  if (on) {
    SDL_ShowWindow(window_);
  } else {
    SDL_HideWindow(window_);
  }
}
// SDL2 offers no interactive move or resize started by the program.
bool SdlWindow::drag_window() {
  return false;
}
bool SdlWindow::drag_resize_window(tk::ResizeDirection) {
  return false;
}
void SdlWindow::set_outer_position(PixelPos pos) {
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
  // SDL positions the inside of the window, so the borders are added, the reverse of
  // outer_position: a request for (96, 100) with borders of 4 and 30 sets (100, 130).
  SDL_SetWindowPosition(window_, pos.x + left, pos.y + top);
}
void SdlWindow::request_inner_size(PixelSize size) {
  SDL_SetWindowSize(window_, static_cast<int>(size.width), static_cast<int>(size.height));
}
void SdlWindow::set_min_inner_size(std::optional<PixelSize> size) {
  const auto [w, h] = sdl_min_size(size);
  SDL_SetWindowMinimumSize(window_, w, h);
}
void SdlWindow::set_max_inner_size(std::optional<PixelSize> size) {
  const auto [w, h] = sdl_max_size(size);
  SDL_SetWindowMaximumSize(window_, w, h);
}
void SdlWindow::set_resize_increments(std::optional<PixelSize>) {}
void SdlWindow::set_resizable(bool on) {
  SDL_SetWindowResizable(window_, on ? SDL_TRUE : SDL_FALSE);
}
void SdlWindow::set_enabled_buttons(bool, bool, bool) {}
// SDL has a single restore call, so set_minimized(false) and set_maximized(false) do the same
// thing.
void SdlWindow::set_minimized(bool on) {
  if (on) {
    SDL_MinimizeWindow(window_);
  } else {
    SDL_RestoreWindow(window_);
  }
}
void SdlWindow::set_maximized(bool on) {
  if (on) {
    SDL_MaximizeWindow(window_);
  } else {
    SDL_RestoreWindow(window_);
  }
}
void SdlWindow::set_fullscreen(bool on) {
  // The desktop variant covers the screen at its present resolution without changing the video
  // mode; 0 returns to a normal window.
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}
void SdlWindow::set_decorations(bool on) {
  SDL_SetWindowBordered(window_, on ? SDL_TRUE : SDL_FALSE);
}
void SdlWindow::set_window_level(tk::WindowLevel level) {
  // A level other than AlwaysOnTop clears the flag, so SDL sees just two states.
  SDL_SetWindowAlwaysOnTop(window_, level == tk::WindowLevel::AlwaysOnTop ? SDL_TRUE : SDL_FALSE);
}

bool SdlWindow::set_icon(const tk::IconData* icon) {
  return set_window_icon(window_, icon);
}

namespace {

bool set_window_icon(SDL_Window* window, const tk::IconData* icon) {
  if (!window || !icon || !icon_is_acceptable(*icon)) return false;
  // The surface wraps the icon's pixels without copying them, at width * 4 bytes for each row, 128
  // for an icon 32 pixels wide. SDL_SetWindowIcon makes its own copy, so the surface can be freed
  // at once and the pixels only have to live through this call. The const_cast is needed because
  // SDL takes a pointer to non-const data.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(icon->rgba.data()), static_cast<int>(icon->width),
      static_cast<int>(icon->height), 32, static_cast<int>(icon->width * 4), SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  SDL_SetWindowIcon(window, s);
  SDL_FreeSurface(s);
  return true;
}

}  // namespace

void SdlWindow::focus_window() {
  SDL_RaiseWindow(window_);
}

void SdlWindow::request_user_attention(std::optional<tk::UserAttention> kind) {
  if (!kind) {
    SDL_FlashWindow(window_, SDL_FLASH_CANCEL);
  } else {
    SDL_FlashWindow(window_,
                    *kind == tk::UserAttention::Critical ? SDL_FLASH_UNTIL_FOCUSED : SDL_FLASH_BRIEFLY);
  }
}

// The window frame follows the desktop's own theme on X11.
void SdlWindow::set_theme(std::optional<tk::Theme>) {}
// X11 has no way to keep a window out of screen captures.
void SdlWindow::set_content_protected(bool) {}

bool SdlWindow::set_cursor_position(PixelPos pos) {
  SDL_WarpMouseInWindow(window_, pos.x, pos.y);
  return true;
}

bool SdlWindow::set_cursor_grab(tk::CursorGrab grab) {
  switch (grab) {
    case tk::CursorGrab::None:
      // Confined and Locked use two separate SDL mechanisms, so releasing the pointer has to
      // switch both off.
      SDL_SetRelativeMouseMode(SDL_FALSE);
      SDL_SetWindowMouseGrab(window_, SDL_FALSE);
      return true;
    case tk::CursorGrab::Confined: SDL_SetWindowMouseGrab(window_, SDL_TRUE); return true;
    case tk::CursorGrab::Locked: return SDL_SetRelativeMouseMode(SDL_TRUE) == 0;
  }
  return false;
}

// Letting the pointer pass through a window needs an input shape SDL2 cannot set.
bool SdlWindow::set_cursor_hittest(bool) {
  return false;
}

}  // namespace wb
