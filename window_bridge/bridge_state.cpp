/*
 * Collects native window events into one pending toolkit input, hands that input over once per
 * frame, and carries the toolkit's output back to the window, the clipboard and the link opener.
 * Translation only appends events and updates lasting state such as modifiers and focus;
 * collect_input then adds time and size, returns a copy and empties the one-time parts. The last
 * pointer position is shared by both directions: button events take their place from it, and the
 * cursor shape is sent only while it is set. Positions arrive in physical pixels and are divided
 * by the points scale, while the text cursor area is multiplied by it on the way out.
 */
#include "window_bridge/bridge_state.hpp"

#include <cmath>
#include <functional>
#include <string>

#include "platform/open_url.hpp"
#include "window_bridge/key_map.hpp"

namespace wb {

// Divide pixels by this to get points, multiply points to get pixels. With a zoom of 1.5 and a
// scale factor of 2 the result is 3, so 300 pixels are 100 points.
float points_scale(const ToolkitQueries& toolkit, const NativeWindow& window) {
  return toolkit.zoom_factor() * static_cast<float>(window.scale_factor());
}

// The toolkit pointer must not be null, since later calls dereference it unchecked. A theme or
// texture limit that is not given leaves the input's default in place.
BridgeState BridgeState::create(std::shared_ptr<const ToolkitQueries> toolkit, tk::ViewportId window_id,
                                Clipboard clipboard, std::optional<float> native_pixels_per_point,
                                std::optional<tk::Theme> system_theme, std::optional<int> max_texture_side) {
  BridgeState b;
  b.pending_input_.focused = false;  // the native layer reports the focus later
  b.created_at_ = Clock::now();
  b.toolkit_ = std::move(toolkit);
  b.toolkit_window_id_ = window_id;
  b.clipboard_ = std::move(clipboard);
  // The launcher's result is dropped, so a link that fails to open is not reported to the caller.
  b.open_url_ = [](const std::string& url) { (void)platform::open_url(url); };
  b.pending_input_.viewports[tk::kRootViewport].native_pixels_per_point = native_pixels_per_point;
  if (system_theme) b.pending_input_.system_theme = system_theme;
  // Goes out with the first collected input only, because collect_input resets it afterwards.
  if (max_texture_side) b.pending_input_.max_texture_side = max_texture_side;
  return b;
}

tk::Vec2 BridgeState::to_points(const NativeWindow& window, PhysicalPos pos) const {
  const float ppp = points_scale(*toolkit_, window);
  return {static_cast<float>(pos.x) / ppp, static_cast<float>(pos.y) / ppp};
}

// The first value of the outcome says whether the toolkit claims the event, so that others should
// leave it alone. The second is false only for the kinds in the last branch, which change nothing
// here. The toolkit is asked after the event is queued, but it sees the queue only once
// collect_input has handed it over.
EventOutcome BridgeState::translate_window_event(const NativeWindow& window, const NativeWindowEvent& event) {
  auto& in = pending_input_;
  const ToolkitQueries& tk = *toolkit_;
  return std::visit(
      [&](const auto& e) -> EventOutcome {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ne::Resized> || std::is_same_v<E, ne::CloseRequested> ||
                      std::is_same_v<E, ne::Destroyed> || std::is_same_v<E, ne::CursorEntered> ||
                      std::is_same_v<E, ne::TouchpadPressure> || std::is_same_v<E, ne::Occluded> ||
                      std::is_same_v<E, ne::RedrawRequested>) {
          return {false, true};
        } else if constexpr (std::is_same_v<E, ne::DroppedFile>) {
          // A drop ends the hover, so the hovered list is emptied at the first file, while dropped
          // files add up until the next collect_input.
          in.hovered_files.clear();
          in.dropped_files.push_back({e.path, "", ""});
          return {false, true};
        } else if constexpr (std::is_same_v<E, ne::HoveredFile>) {
          in.hovered_files.push_back({e.path, ""});
          return {false, true};
        } else if constexpr (std::is_same_v<E, ne::HoveredFileCancelled>) {
          in.hovered_files.clear();
          return {false, true};
        } else if constexpr (std::is_same_v<E, ne::Focused>) {
          // Focus is kept twice: as a state that stays in every later input, and as an event that
          // is delivered once.
          in.focused = e.focused;
          in.events.push_back(tk::ev::WindowFocused{e.focused});
          return {false, true};
        } else if constexpr (std::is_same_v<E, ne::KeyboardInput>) {
          // A synthetic press is dropped, because it would act as fresh typing or a shortcut. A
          // synthetic release still passes, so a key the toolkit believes is down can come up.
          if (e.event.synthetic && e.event.state == ElementState::Pressed) return {false, true};
          translate_key(e.event);
          // Tab is claimed even when the toolkit does not want the keyboard at that moment.
          const bool tab = e.event.logical.kind == LogicalKey::Kind::Named && e.event.logical.value == "Tab";
          return {tk.wants_keyboard_input() || tab, true};
        } else if constexpr (std::is_same_v<E, ne::ModifiersChanged>) {
          // Ctrl fills both the ctrl and the command slot, so the shortcut tests on command in
          // translate_key react to Ctrl. The Mac command key stays false.
          in.modifiers = {e.modifiers.alt, e.modifiers.ctrl, e.modifiers.shift, false, e.modifiers.ctrl};
          return {false, true};
        } else if constexpr (std::is_same_v<E, ne::Ime>) {
          switch (e.kind) {
            case ne::Ime::Kind::Enabled: ime_start(); break;
            case ne::Ime::Kind::Preedit:
              // A preedit with a cursor opens the composition if nothing has yet, so Enabled comes
              // before the text. One without a cursor ends the composition, and its text is not
              // passed on.
              if (e.cursor) {
                ime_start();
                in.events.push_back(tk::ev::Ime{tk::ev::Ime::Kind::Preedit, e.text});
              } else {
                ime_stop();
              }
              break;
            case ne::Ime::Kind::Commit:
              // The committed text has to be queued before ime_stop, so that it reaches the
              // toolkit while the composition is still open. A later preedit opens a new one.
              in.events.push_back(tk::ev::Ime{tk::ev::Ime::Kind::Commit, e.text});
              ime_stop();
              break;
            case ne::Ime::Kind::Disabled: ime_stop(); break;
          }
          return {tk.wants_keyboard_input(), true};
        } else if constexpr (std::is_same_v<E, ne::CursorMoved>) {
          add_pointer_move(window, e.pos);
          return {tk.is_using_pointer(), true};
        } else if constexpr (std::is_same_v<E, ne::CursorLeft>) {
          // Without a position, later button events are dropped and apply_ui_output stops sending
          // cursor shapes until the pointer moves in again.
          pointer_position_.reset();
          in.events.push_back(tk::ev::PointerGone{});
          return {false, true};
        } else if constexpr (std::is_same_v<E, ne::MouseWheel>) {
          tk::ev::MouseWheel w;
          w.modifiers = in.modifiers;
          // Pixel deltas are scaled to points: 60 pixels at a scale of 2 scroll by 30. Line deltas
          // are counts, not lengths, and stay as they are.
          if (e.pixels) {
            const float ppp = points_scale(tk, window);
            w.unit = tk::WheelUnit::Point;
            w.delta = {static_cast<float>(e.dx) / ppp, static_cast<float>(e.dy) / ppp};
          } else {
            w.unit = tk::WheelUnit::Line;
            w.delta = {static_cast<float>(e.dx), static_cast<float>(e.dy)};
          }
          in.events.push_back(w);
          return {tk.wants_pointer_input(), true};
        } else if constexpr (std::is_same_v<E, ne::MouseInput>) {
          add_pointer_button(e.state == ElementState::Pressed, e.button);
          return {tk.wants_pointer_input(), true};
        } else if constexpr (std::is_same_v<E, ne::PinchGesture>) {
          // The exponential turns an additive delta into a zoom factor: 0 gives 1, 0.1 about 1.105
          // and -0.1 about 0.905, so equal pinches in and out cancel.
          in.events.push_back(tk::ev::Zoom{std::exp(static_cast<float>(e.delta))});
          return {tk.wants_pointer_input(), true};
        } else if constexpr (std::is_same_v<E, ne::Touch>) {
          on_touch(window, e);
          const bool moving = e.phase == NativeTouchPhase::Moved;
          return {moving ? tk.is_using_pointer() : tk.wants_pointer_input(), true};
        } else if constexpr (std::is_same_v<E, ne::ScaleFactorChanged>) {
          // This is the window's scale factor alone, without the toolkit's zoom. collect_input
          // refreshes the same entry every frame.
          in.viewports[toolkit_window_id_].native_pixels_per_point = static_cast<float>(e.scale_factor);
          return {false, true};
        } else if constexpr (std::is_same_v<E, ne::ThemeChanged>) {
          in.system_theme = e.theme;
          return {false, true};
        } else {
          // Activation tokens, window moves and the gestures and axes the toolkit has no use for.
          return {false, false};
        }
      },
      event);
}

// The position is remembered as well as queued, because native button events carry none.
void BridgeState::add_pointer_move(const NativeWindow& window, PhysicalPos pos) {
  const tk::Vec2 p = to_points(window, pos);
  pointer_position_ = p;
  pending_input_.events.push_back(tk::ev::PointerMoved{p});
}

// A button without a known pointer position is ignored, so callers that make up a click must add
// the move first. Buttons outside the five listed are ignored too.
void BridgeState::add_pointer_button(bool pressed, NativeMouseButton button) {
  if (!pointer_position_) return;
  tk::PointerButton b;
  switch (button) {
    case NativeMouseButton::Left: b = tk::PointerButton::Primary; break;
    case NativeMouseButton::Right: b = tk::PointerButton::Secondary; break;
    case NativeMouseButton::Middle: b = tk::PointerButton::Middle; break;
    case NativeMouseButton::Back: b = tk::PointerButton::Extra1; break;
    case NativeMouseButton::Forward: b = tk::PointerButton::Extra2; break;
    default: return;
  }
  pending_input_.events.push_back(
      tk::ev::PointerButton{*pointer_position_, b, pressed, pending_input_.modifiers});
}

// An unavailable or empty clipboard queues nothing, so the toolkit does not see a paste with no
// text.
void BridgeState::add_paste_from_clipboard() {
  if (auto text = clipboard_.get()) {
    std::string normalized = normalize_pasted_newlines(*text);
    if (!normalized.empty()) pending_input_.events.push_back(tk::ev::Paste{std::move(normalized)});
  }
}

// The logical key wins over the physical one, so shortcuts follow the keyboard layout: where the
// key in the Q position types A, the active key is A and Q is passed along as the physical key.
// The physical key takes over only if the logical one has no toolkit counterpart.
void BridgeState::translate_key(const NativeKeyEvent& event) {
  auto& in = pending_input_;
  const tk::Modifiers mods = in.modifiers;
  const bool pressed = event.state == ElementState::Pressed;
  const std::optional<tk::Key> physical = event.code ? physical_key_from_code(*event.code) : std::nullopt;
  const std::optional<tk::Key> logical = logical_key_to_toolkit(event.logical);
  const std::optional<tk::Key> active = logical ? logical : physical;

  // A cut, copy or paste press becomes its own event and returns early, so neither a key press nor
  // text follows it; Ctrl+V must not also type a v. The release is not caught here and is still
  // queued as a plain key event.
  if (active && pressed) {
    const tk::Key k = *active;
    if (k == tk::Key::Cut || (mods.command && k == tk::Key::X) || (mods.shift && k == tk::Key::Delete)) {
      in.events.push_back(tk::ev::Cut{});
      return;
    }
    if (k == tk::Key::Copy || (mods.command && k == tk::Key::C) || (mods.ctrl && k == tk::Key::Insert)) {
      in.events.push_back(tk::ev::Copy{});
      return;
    }
    if (k == tk::Key::Paste || (mods.command && k == tk::Key::V) || (mods.shift && k == tk::Key::Insert)) {
      add_paste_from_clipboard();
      return;
    }
  }
  if (active) {
    in.events.push_back(tk::ev::Key{*active, physical, pressed, false, mods});
  }
  // Text is sent in addition to the key event and after it, on presses only. Ctrl and command
  // combinations are kept out because they are shortcuts, but Alt is not tested, so characters
  // typed with it get through.
  if (event.text && !event.text->empty() && is_printable_text(*event.text) && pressed && !mods.ctrl &&
      !mods.command && !mods.mac_cmd) {
    in.events.push_back(tk::ev::Text{*event.text});
  }
}

// The flag keeps Enabled to one event per composition, although every preedit with a cursor calls
// this.
void BridgeState::ime_start() {
  if (ime_open_) return;
  pending_input_.events.push_back(tk::ev::Ime{tk::ev::Ime::Kind::Enabled, ""});
  ime_open_ = true;
}

void BridgeState::ime_stop() {
  pending_input_.events.push_back(tk::ev::Ime{tk::ev::Ime::Kind::Disabled, ""});
  ime_open_ = false;
}

// Each touch is queued as a touch event, and one finger at a time also plays the mouse pointer, so
// widgets that know only the pointer work with touch.
void BridgeState::on_touch(const NativeWindow& window, const ne::Touch& touch) {
  tk::ev::Touch t;
  t.device_id = std::hash<std::uint64_t>{}(touch.device_id ^ 0x9E3779B97F4A7C15ull);
  t.id = touch.id;
  switch (touch.phase) {
    case NativeTouchPhase::Started: t.phase = tk::TouchPhase::Start; break;
    case NativeTouchPhase::Moved: t.phase = tk::TouchPhase::Move; break;
    case NativeTouchPhase::Ended: t.phase = tk::TouchPhase::End; break;
    case NativeTouchPhase::Cancelled: t.phase = tk::TouchPhase::Cancel; break;
  }
  t.pos = to_points(window, touch.pos);
  if (touch.force) {
    // Both kinds end up as a fraction: a normalized force is used directly, any other is divided
    // by its maximum, so 1.5 out of 6 gives 0.25.
    if (touch.force->kind == NativeForce::Kind::Normalized) {
      t.force = static_cast<float>(touch.force->force);
    } else {
      t.force = static_cast<float>(touch.force->force / touch.force->max_possible_force);
    }
  }
  pending_input_.events.push_back(t);

  // While one finger plays the pointer, the others stop here. Otherwise a second finger would make
  // the pointer jump.
  if (touch_as_pointer_ && *touch_as_pointer_ != touch.id) return;
  switch (touch.phase) {
    case NativeTouchPhase::Started:
      // The move must precede the press: add_pointer_button drops a press while no position is
      // known, and after an earlier touch ended there is none.
      touch_as_pointer_ = touch.id;
      add_pointer_move(window, touch.pos);
      add_pointer_button(true, NativeMouseButton::Left);
      break;
    case NativeTouchPhase::Moved: add_pointer_move(window, touch.pos); break;
    case NativeTouchPhase::Ended:
      // The release is queued while the position is still set, since clearing it first would lose
      // the release and leave the button down. PointerGone follows because a lifted finger does
      // not hover.
      touch_as_pointer_.reset();
      add_pointer_button(false, NativeMouseButton::Left);
      pointer_position_.reset();
      pending_input_.events.push_back(tk::ev::PointerGone{});
      break;
    // A cancelled touch queues no release, so it does not end as a click; the pointer just
    // disappears.
    case NativeTouchPhase::Cancelled:
      touch_as_pointer_.reset();
      pointer_position_.reset();
      pending_input_.events.push_back(tk::ev::PointerGone{});
      break;
  }
}

// The motion is passed on unscaled and leaves the pointer position alone.
void BridgeState::add_raw_motion(double dx, double dy) {
  pending_input_.events.push_back(tk::ev::RawMouseMoved{{static_cast<float>(dx), static_cast<float>(dy)}});
}

// Meant to be called once per frame, because it empties the queue: a second call straight after
// returns no events or dropped files.
tk::RawInput BridgeState::collect_input(const NativeWindow& window) {
  auto& in = pending_input_;
  // Time is in seconds since create, from a steady clock, so it does not run backwards. Whole
  // seconds and the rest are converted separately: 2.5 s becomes 2 + 500000000 / 1e9.
  const auto elapsed = Clock::now() - created_at_;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - secs);
  in.time = static_cast<double>(secs.count()) + static_cast<double>(nanos.count()) / 1e9;

  const float ppp = points_scale(*toolkit_, window);
  const PixelSize px = window.inner_size();
  const tk::Vec2 size{static_cast<float>(px.width) / ppp, static_cast<float>(px.height) / ppp};
  // A window without area, as when minimized, gets no screen rectangle rather than an empty one.
  if (size.x > 0.0f && size.y > 0.0f) {
    in.screen_rect = tk::Rect({0.0f, 0.0f}, size);
  } else {
    in.screen_rect.reset();
  }
  in.viewport_id = toolkit_window_id_;
  in.viewports[toolkit_window_id_].native_pixels_per_point = static_cast<float>(window.scale_factor());

  tk::RawInput out = in;  // time, modifiers, focus, theme, hovered files and viewports stay
  // What happened once must go out once; left in place, the same clicks, typing and drops would be
  // replayed in the next frame.
  in.events.clear();
  in.dropped_files.clear();
  in.screen_rect.reset();
  in.max_texture_side.reset();
  return out;
}

std::optional<NativeCursor> native_cursor(tk::CursorIcon icon) {
  using C = tk::CursorIcon;
  using N = NativeCursor;
  // There is no default case, so a compiler can warn when a new kind is missing here. A value
  // outside the list falls through to the default arrow below.
  switch (icon) {
    case C::None: return std::nullopt;
    case C::Default: return N::Default;
    case C::ContextMenu: return N::ContextMenu;
    case C::Help: return N::Help;
    case C::PointingHand: return N::Pointer;
    case C::Progress: return N::Progress;
    case C::Wait: return N::Wait;
    case C::Cell: return N::Cell;
    case C::Crosshair: return N::Crosshair;
    case C::Text: return N::Text;
    case C::VerticalText: return N::VerticalText;
    case C::Alias: return N::Alias;
    case C::Copy: return N::Copy;
    case C::Move: return N::Move;
    case C::NoDrop: return N::NoDrop;
    case C::NotAllowed: return N::NotAllowed;
    case C::Grab: return N::Grab;
    case C::Grabbing: return N::Grabbing;
    case C::AllScroll: return N::AllScroll;
    case C::ResizeHorizontal: return N::EwResize;
    case C::ResizeNeSw: return N::NeswResize;
    case C::ResizeNwSe: return N::NwseResize;
    case C::ResizeVertical: return N::NsResize;
    case C::ResizeEast: return N::EResize;
    case C::ResizeSouthEast: return N::SeResize;
    case C::ResizeSouth: return N::SResize;
    case C::ResizeSouthWest: return N::SwResize;
    case C::ResizeWest: return N::WResize;
    case C::ResizeNorthWest: return N::NwResize;
    case C::ResizeNorth: return N::NResize;
    case C::ResizeNorthEast: return N::NeResize;
    case C::ResizeColumn: return N::ColResize;
    case C::ResizeRow: return N::RowResize;
    case C::ZoomIn: return N::ZoomIn;
    case C::ZoomOut: return N::ZoomOut;
  }
  return N::Default;
}

// Takes the output of a finished frame. What was last sent for the cursor, input method permission
// and text area is remembered, so the window is not called again for unchanged values.
void BridgeState::apply_ui_output(NativeWindow& window, const tk::PlatformOutput& output) {
  // Cursor: only on a change, and only while the pointer is over the window. Outside it the
  // last kind is forgotten, so it is applied again once the pointer is back.
  if (!pointer_position_) {
    cursor_icon_sent_.reset();
  } else if (cursor_icon_sent_ != output.cursor_icon) {
    cursor_icon_sent_ = output.cursor_icon;
    // An icon without a native shape hides the cursor. Any other makes it visible first, since the
    // previous icon may have hidden it.
    if (auto shape = native_cursor(output.cursor_icon)) {
      window.set_cursor_visible(true);
      window.set_cursor(*shape);
    } else {
      window.set_cursor_visible(false);
    }
  }

  if (output.open_url) open_url_(output.open_url->url);

  // Empty text means nothing was copied in this frame, so the clipboard keeps its content.
  if (!output.copied_text.empty()) clipboard_.set(output.copied_text);

  const bool allowed = output.ime.has_value();
  if (allowed != ime_allowed_sent_) {
    ime_allowed_sent_ = allowed;
    window.set_ime_allowed(allowed);
  }

  if (output.ime) {
    const float ppp = points_scale(*toolkit_, window);
    const tk::Rect& r = output.ime->cursor_rect;
    // The edges are rounded, and the size is taken from the rounded edges. At a scale of 1.5,
    // edges at 1 and 2 points become pixels 2 and 3, so the width is 1. The max with 0 keeps a
    // reversed rectangle from wrapping to a huge unsigned size.
    const auto px = [&](float v) { return static_cast<std::int32_t>(std::lround(v * ppp)); };
    const std::int32_t left = px(r.min.x), top = px(r.min.y), right = px(r.max.x), bottom = px(r.max.y);
    PixelRect area{{left, top},
                   {static_cast<std::uint32_t>(std::max(0, right - left)),
                    static_cast<std::uint32_t>(std::max(0, bottom - top))}};
    // Input in the frame causes the area to be sent again even if it has not changed.
    if (ime_area_px_ != area || toolkit_->frame_input_event_count() > 0) {
      ime_area_px_ = area;
      window.set_ime_cursor_area(area.pos, area.size);
    }
  } else {
    // Forgetting the area makes sure it is sent again when text input returns, even at the same
    // place.
    ime_area_px_.reset();
  }
}

}  // namespace wb
