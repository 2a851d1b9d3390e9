/*
 * Translates between the toolkit's points and the native window's whole pixels, in both
 * directions. A window description becomes creation attributes at a monitor's scale, and its sizes
 * and position are applied again once the window can report its own scale. After that, commands
 * are carried out on the window one at a time, and its state is read back into the viewport info
 * in points. Each direction uses the same factor, zoom times scale, so a change to it in one
 * function must be made in the others.
 */
#include "window_bridge/window_setup.hpp"

#include <cmath>
#include <limits>

namespace wb {

// Multiplies in double and rounds once: 10 points at 1.25 give 12.5 and so 13 pixels. Negative
// lengths end as 0 and infinity as 4294967295. The range tests must come before the cast, since
// converting an out-of-range double to an integer is undefined.
std::uint32_t to_pixel_length(float points, float pixels_per_point) {
  const double v = std::round(static_cast<double>(points) * pixels_per_point);
  if (!(v > 0.0)) return 0;  // also NaN
  if (v >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(v);
}

// Unlike a length, a coordinate keeps its sign: -10 points at 1.25 give -12.5 and so -13. NaN
// needs its own test because it fails both range comparisons and would otherwise reach the cast.
std::int32_t to_pixel_coord(float points, float pixels_per_point) {
  const double v = std::round(static_cast<double>(points) * pixels_per_point);
  if (std::isnan(v)) return 0;
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

namespace {

PixelSize to_pixel_size(tk::Vec2 size, float ppp) {
  return {to_pixel_length(size.x, ppp), to_pixel_length(size.y, ppp)};
}
PixelPos to_pixel_pos(tk::Vec2 pos, float ppp) {
  return {to_pixel_coord(pos.x, ppp), to_pixel_coord(pos.y, ppp)};
}

}  // namespace

bool icon_is_acceptable(const tk::IconData& icon) {
  if (icon.rgba.empty() || icon.width == 0 || icon.height == 0) return false;
  // The cast comes first so that the product is computed in 64 bits and large sides do not wrap at
  // 32. A 32 x 32 icon needs exactly 4096 bytes.
  return static_cast<std::uint64_t>(icon.width) * icon.height * 4 == icon.rgba.size();
}

// Fills every unset flag with a default, while unset sizes and position stay empty so that the
// window's creator can tell them from real values. With zoom 1.5 on a monitor of scale 2, one
// point is 3 pixels and a width of 400 points becomes 1200.
WindowAttributes create_window_attributes(float zoom_factor, const tk::ViewportBuilder& b,
                                          double monitor_scale) {
  const float ppp = zoom_factor * static_cast<float>(monitor_scale);
  WindowAttributes a;
  a.title = b.title.value_or(kDefaultWindowTitle);
  a.transparent = b.transparent.value_or(false);
  a.decorations = b.decorations.value_or(true);
  a.resizable = b.resizable.value_or(true);
  a.visible = b.visible.value_or(true);
  a.maximized = b.maximized.value_or(false);
  a.level = b.window_level.value_or(tk::WindowLevel::Normal);
  a.fullscreen = b.fullscreen.value_or(false);
  a.close_button = b.close_button.value_or(true);
  a.minimize_button = b.minimize_button.value_or(true);
  a.maximize_button = b.maximize_button.value_or(true);
  a.active = b.active.value_or(true);
  if (b.inner_size) a.inner_size = to_pixel_size(*b.inner_size, ppp);
  if (b.min_inner_size) a.min_inner_size = to_pixel_size(*b.min_inner_size, ppp);
  if (b.max_inner_size) a.max_inner_size = to_pixel_size(*b.max_inner_size, ppp);
  if (b.position) a.position = to_pixel_pos(*b.position, ppp);
  // An icon with the wrong byte count is dropped here and the window is still created, just
  // without it.
  if (b.icon && icon_is_acceptable(*b.icon)) a.icon = b.icon;
  a.drag_and_drop = b.drag_and_drop;
  a.taskbar = b.taskbar.value_or(true);
  return a;
}

void apply_builder_to_window(float zoom_factor, NativeWindow& window, const tk::ViewportBuilder& b) {
  // Passthrough and hit testing are opposites: letting the mouse through means the window takes no
  // hits.
  if (b.mouse_passthrough) (void)window.set_cursor_hittest(!*b.mouse_passthrough);
  // The scale now comes from the window itself and may differ from the one used at creation. A
  // width of 400 points made as 400 pixels at scale 1 is requested again as 600 if the window
  // reports 1.5.
  const float ppp = zoom_factor * static_cast<float>(window.scale_factor());
  if (b.inner_size) window.request_inner_size(to_pixel_size(*b.inner_size, ppp));
  if (b.min_inner_size) window.set_min_inner_size(to_pixel_size(*b.min_inner_size, ppp));
  if (b.max_inner_size) window.set_max_inner_size(to_pixel_size(*b.max_inner_size, ppp));
  if (b.position) window.set_outer_position(to_pixel_pos(*b.position, ppp));
}

void refresh_window_info(tk::ViewportInfo& info, float zoom_factor, const NativeWindow& window) {
  const float ppp = zoom_factor * static_cast<float>(window.scale_factor());
  // The inverse of the pixel conversions, without rounding: 1200 pixels at 3 pixels per point read
  // back as 400 points.
  const auto to_rect = [ppp](PixelPos pos, PixelSize size) {
    const tk::Vec2 min{static_cast<float>(pos.x) / ppp, static_cast<float>(pos.y) / ppp};
    return tk::Rect::from_min_size(
        min, {static_cast<float>(size.width) / ppp, static_cast<float>(size.height) / ppp});
  };
  const bool minimized = window.is_minimized();
  // Both rectangles are cleared while minimized, so that readers see no geometry instead of the
  // values from an earlier refresh.
  if (minimized) {
    info.inner_rect.reset();
    info.outer_rect.reset();
  } else {
    info.inner_rect = to_rect(window.inner_position(), window.inner_size());
    info.outer_rect = to_rect(window.outer_position(), window.outer_size());
  }
  // When the monitor is unknown, the size from the last refresh stays in place.
  if (auto m = window.monitor_size()) {
    info.monitor_size = tk::Vec2{static_cast<float>(m->width) / ppp, static_cast<float>(m->height) / ppp};
  }
  info.title = window.title();
  // The window's scale alone; the zoom is left out here although the rectangles above include it.
  info.native_pixels_per_point = static_cast<float>(window.scale_factor());
  info.maximized = window.is_maximized();
  info.minimized = minimized;
  info.fullscreen = window.is_fullscreen();
  info.focused = window.has_focus();
}

void run_window_command(float zoom_factor, NativeWindow& w, const tk::ViewportCommand& command,
                        tk::ViewportInfo& info, std::set<RequestedAction>& actions) {
  const float ppp = zoom_factor * static_cast<float>(w.scale_factor());
  // The lambda is compiled once for each command type and keeps just the matching branch. A new
  // command type without a branch compiles without complaint and ends in the last else, doing
  // nothing.
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        namespace cmd = tk::cmd;
        if constexpr (std::is_same_v<C, cmd::Close>) {
          info.events.push_back(tk::ViewportEvent::Close);
        } else if constexpr (std::is_same_v<C, cmd::Title>) {
          w.set_title(c.title);
        } else if constexpr (std::is_same_v<C, cmd::Transparent>) {
          w.set_transparent(c.on);
        } else if constexpr (std::is_same_v<C, cmd::Visible>) {
          w.set_visible(c.on);
        } else if constexpr (std::is_same_v<C, cmd::StartDrag>) {
          // A drag starts only from a focused window; otherwise the command is dropped, not kept
          // for later.
          if (w.has_focus()) (void)w.drag_window();
        } else if constexpr (std::is_same_v<C, cmd::OuterPosition>) {
          w.set_outer_position(to_pixel_pos(c.pos, ppp));
        } else if constexpr (std::is_same_v<C, cmd::InnerSize>) {
          // Each side is raised to at least one point before scaling, so a request for 0 x 0 at
          // 1.25 pixels per point asks for 1 x 1 pixel.
          w.request_inner_size(to_pixel_size({std::max(c.size.x, 1.0f), std::max(c.size.y, 1.0f)}, ppp));
        } else if constexpr (std::is_same_v<C, cmd::MinInnerSize>) {
          // A size of 0 x 0, or one that is not finite, removes the minimum. The test needs both
          // sides to be zero, so {0, 300} is still passed on as a size.
          if (c.size.finite() && !(c.size.x == 0.0f && c.size.y == 0.0f)) {
            w.set_min_inner_size(to_pixel_size(c.size, ppp));
          } else {
            w.set_min_inner_size(std::nullopt);
          }
        } else if constexpr (std::is_same_v<C, cmd::MaxInnerSize>) {
          // An infinite maximum means no limit and must be caught here, because the conversion
          // would turn it into 4294967295 pixels. Zero has no special meaning, unlike for the
          // minimum.
          if (c.size.finite()) {
            w.set_max_inner_size(to_pixel_size(c.size, ppp));
          } else {
            w.set_max_inner_size(std::nullopt);
          }
        } else if constexpr (std::is_same_v<C, cmd::ResizeIncrements>) {
          if (c.size) {
            w.set_resize_increments(to_pixel_size(*c.size, ppp));
          } else {
            w.set_resize_increments(std::nullopt);
          }
        } else if constexpr (std::is_same_v<C, cmd::BeginResize>) {
          (void)w.drag_resize_window(c.direction);
        } else if constexpr (std::is_same_v<C, cmd::Resizable>) {
          w.set_resizable(c.on);
        } else if constexpr (std::is_same_v<C, cmd::EnableButtons>) {
          w.set_enabled_buttons(c.close, c.minimize, c.maximize);
        } else if constexpr (std::is_same_v<C, cmd::Minimized>) {
          w.set_minimized(c.on);
          // Records the requested state at once, so code reading info before the next
          // refresh_window_info sees it; that refresh then replaces it with what the window
          // reports.
          info.minimized = c.on;
        } else if constexpr (std::is_same_v<C, cmd::Maximized>) {
          w.set_maximized(c.on);
          info.maximized = c.on;
        } else if constexpr (std::is_same_v<C, cmd::Fullscreen>) {
          w.set_fullscreen(c.on);
        } else if constexpr (std::is_same_v<C, cmd::Decorations>) {
          w.set_decorations(c.on);
        } else if constexpr (std::is_same_v<C, cmd::Level>) {
          w.set_window_level(c.level);
        } else if constexpr (std::is_same_v<C, cmd::Icon>) {
          const tk::IconData* icon = c.icon && icon_is_acceptable(*c.icon) ? c.icon.get() : nullptr;
          // If the window refuses the pixels, a second call with null follows. The check on icon
          // avoids repeating a null call that has just failed.
          if (!w.set_icon(icon) && icon) (void)w.set_icon(nullptr);
        } else if constexpr (std::is_same_v<C, cmd::ImeRect>) {
          w.set_ime_cursor_area(to_pixel_pos(c.rect.min, ppp), to_pixel_size(c.rect.size(), ppp));
        } else if constexpr (std::is_same_v<C, cmd::ImeAllowed>) {
          w.set_ime_allowed(c.on);
        } else if constexpr (std::is_same_v<C, cmd::Focus>) {
          // Focus is requested only for a visible, unminimized window that lacks it.
          if (!w.has_focus() && w.is_visible() && !w.is_minimized()) w.focus_window();
        } else if constexpr (std::is_same_v<C, cmd::RequestUserAttention>) {
          // Skipped while the system reports the program as active. Reset travels as an empty
          // value, which is how the window interface expresses no request.
          if (!w.is_system_active()) {
            w.request_user_attention(c.kind == tk::UserAttention::Reset ? std::nullopt
                                                                        : std::optional(c.kind));
          }
        } else if constexpr (std::is_same_v<C, cmd::SetTheme>) {
          switch (c.theme) {
            case tk::ThemePreference::Light: w.set_theme(tk::Theme::Light); break;
            case tk::ThemePreference::Dark: w.set_theme(tk::Theme::Dark); break;
            case tk::ThemePreference::System: w.set_theme(std::nullopt); break;
          }
        } else if constexpr (std::is_same_v<C, cmd::ContentProtected>) {
          w.set_content_protected(c.on);
        } else if constexpr (std::is_same_v<C, cmd::CursorPosition>) {
          (void)w.set_cursor_position(to_pixel_pos(c.pos, ppp));
        } else if constexpr (std::is_same_v<C, cmd::SetCursorGrab>) {
          (void)w.set_cursor_grab(c.grab);
        } else if constexpr (std::is_same_v<C, cmd::CursorVisible>) {
          w.set_cursor_visible(c.on);
        } else if constexpr (std::is_same_v<C, cmd::MousePassthrough>) {
          (void)w.set_cursor_hittest(!c.on);
        } else if constexpr (std::is_same_v<C, cmd::Screenshot>) {
          // Clipboard and screenshot commands only leave a mark for the caller to act on; being a
          // set, it keeps one entry however often a command repeats.
          actions.insert(RequestedAction::Screenshot);
        } else if constexpr (std::is_same_v<C, cmd::RequestCut>) {
          actions.insert(RequestedAction::Cut);
        } else if constexpr (std::is_same_v<C, cmd::RequestCopy>) {
          actions.insert(RequestedAction::Copy);
        } else if constexpr (std::is_same_v<C, cmd::RequestPaste>) {
          actions.insert(RequestedAction::Paste);
        } else {
          // Cancel close and the input purpose change nothing here.
        }
      },
      command);
}

}  // namespace wb
