/*
 * Turns one SDL event at a time into zero or more native window events. Keys are described twice:
 * the scancode gives a layout-independent code string and the keycode gives the logical key, each
 * through range arithmetic and a table. The translator remembers the last modifiers, the last
 * pointer position and whether a composition is open, so a window's events have to pass through
 * the same translator in the order SDL reports them. Window-manager events go to the drag watch
 * when one is set.
 */
#include "window_bridge/sdl_events.hpp"

#include <SDL.h>

#include <array>
#include <cstring>

#include "unicode/utf8.hpp"

namespace wb {
namespace {

struct CodeEntry {
  int scancode;
  std::string_view code;
};

// Keys outside the consecutive scancode runs. The strings must match those physical_key_from_code
// compares against; some, such as "NumpadMultiply" and the modifier keys, have no toolkit key
// there.
constexpr CodeEntry kCodes[] = {
    {SDL_SCANCODE_RETURN, "Enter"},
    {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
    {SDL_SCANCODE_ESCAPE, "Escape"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_SPACE, "Space"},
    {SDL_SCANCODE_MINUS, "Minus"},
    {SDL_SCANCODE_EQUALS, "Equal"},
    {SDL_SCANCODE_LEFTBRACKET, "BracketLeft"},
    {SDL_SCANCODE_RIGHTBRACKET, "BracketRight"},
    {SDL_SCANCODE_BACKSLASH, "Backslash"},
    {SDL_SCANCODE_SEMICOLON, "Semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "Quote"},
    {SDL_SCANCODE_GRAVE, "Backquote"},
    {SDL_SCANCODE_COMMA, "Comma"},
    {SDL_SCANCODE_PERIOD, "Period"},
    {SDL_SCANCODE_SLASH, "Slash"},
    {SDL_SCANCODE_INSERT, "Insert"},
    {SDL_SCANCODE_HOME, "Home"},
    {SDL_SCANCODE_PAGEUP, "PageUp"},
    {SDL_SCANCODE_DELETE, "Delete"},
    {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_PAGEDOWN, "PageDown"},
    {SDL_SCANCODE_RIGHT, "ArrowRight"},
    {SDL_SCANCODE_LEFT, "ArrowLeft"},
    {SDL_SCANCODE_DOWN, "ArrowDown"},
    {SDL_SCANCODE_UP, "ArrowUp"},
    {SDL_SCANCODE_KP_DIVIDE, "NumpadDivide"},
    {SDL_SCANCODE_KP_MULTIPLY, "NumpadMultiply"},
    {SDL_SCANCODE_KP_MINUS, "NumpadSubtract"},
    {SDL_SCANCODE_KP_PLUS, "NumpadAdd"},
    {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"},
    {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
    {SDL_SCANCODE_CUT, "Cut"},
    {SDL_SCANCODE_COPY, "Copy"},
    {SDL_SCANCODE_PASTE, "Paste"},
    {SDL_SCANCODE_HELP, "Help"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock"},
    {SDL_SCANCODE_LSHIFT, "ShiftLeft"},
    {SDL_SCANCODE_RSHIFT, "ShiftRight"},
    {SDL_SCANCODE_LCTRL, "ControlLeft"},
    {SDL_SCANCODE_RCTRL, "ControlRight"},
    {SDL_SCANCODE_LALT, "AltLeft"},
    {SDL_SCANCODE_RALT, "AltRight"},
    {SDL_SCANCODE_LGUI, "MetaLeft"},
    {SDL_SCANCODE_RGUI, "MetaRight"},
};

constexpr std::string_view kLetterCodes[] = {
    "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI", "KeyJ", "KeyK", "KeyL", "KeyM",
    "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ"};
// SDL numbers the digit scancodes 1 to 9 and then 0, so "Digit0" stands last; the numpad table
// below follows the same order.
constexpr std::string_view kDigitCodes[] = {"Digit1", "Digit2", "Digit3", "Digit4", "Digit5",
                                            "Digit6", "Digit7", "Digit8", "Digit9", "Digit0"};
constexpr std::string_view kNumpadCodes[] = {"Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5",
                                             "Numpad6", "Numpad7", "Numpad8", "Numpad9", "Numpad0"};
constexpr std::string_view kFunctionCodes[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                               "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                               "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};

struct NamedKeycode {
  int keycode;
  std::string_view name;
};

// Left and right modifiers, and both Enter keys, fold into one logical name. The table is searched
// before the character fallback, which makes the space bar the named key "Space" and not a
// character.
constexpr NamedKeycode kNamedKeycodes[] = {
    {SDLK_RETURN, "Enter"},
    {SDLK_KP_ENTER, "Enter"},
    {SDLK_TAB, "Tab"},
    {SDLK_SPACE, "Space"},
    {SDLK_DOWN, "ArrowDown"},
    {SDLK_LEFT, "ArrowLeft"},
    {SDLK_RIGHT, "ArrowRight"},
    {SDLK_UP, "ArrowUp"},
    {SDLK_END, "End"},
    {SDLK_HOME, "Home"},
    {SDLK_PAGEDOWN, "PageDown"},
    {SDLK_PAGEUP, "PageUp"},
    {SDLK_BACKSPACE, "Backspace"},
    {SDLK_COPY, "Copy"},
    {SDLK_CUT, "Cut"},
    {SDLK_DELETE, "Delete"},
    {SDLK_INSERT, "Insert"},
    {SDLK_PASTE, "Paste"},
    {SDLK_ESCAPE, "Escape"},
    {SDLK_LSHIFT, "Shift"},
    {SDLK_RSHIFT, "Shift"},
    {SDLK_LCTRL, "Control"},
    {SDLK_RCTRL, "Control"},
    {SDLK_LALT, "Alt"},
    {SDLK_RALT, "Alt"},
    {SDLK_LGUI, "Meta"},
    {SDLK_RGUI, "Meta"},
    {SDLK_CAPSLOCK, "CapsLock"},
    {SDLK_NUMLOCKCLEAR, "NumLock"},
    {SDLK_MODE, "AltGraph"},
    {SDLK_HELP, "Help"},
    {SDLK_MENU, "ContextMenu"},
    {SDLK_APPLICATION, "ContextMenu"},
};

// The braces fill NativeModifiers in its field order: alt, ctrl, shift. Each KMOD mask covers the
// left and the right key, so either one sets the flag.
NativeModifiers modifiers_of(std::uint16_t mod) {
  return {(mod & KMOD_ALT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_SHIFT) != 0};
}

NativeMouseButton button_of(std::uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return NativeMouseButton::Left;
    case SDL_BUTTON_RIGHT: return NativeMouseButton::Right;
    case SDL_BUTTON_MIDDLE: return NativeMouseButton::Middle;
    case SDL_BUTTON_X1: return NativeMouseButton::Back;
    case SDL_BUTTON_X2: return NativeMouseButton::Forward;
    default: return NativeMouseButton::Other;
  }
}

}  // namespace

// Ranges are tested first and turned into table indexes: SDL_SCANCODE_KP_7 lies 6 after
// SDL_SCANCODE_KP_1 and gives kNumpadCodes[6], "Numpad7". The returned view points at a string
// literal, so it stays valid for the whole run.
std::optional<std::string_view> code_from_scancode(int sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return kLetterCodes[sc - SDL_SCANCODE_A];
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return kDigitCodes[sc - SDL_SCANCODE_1];
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0) return kNumpadCodes[sc - SDL_SCANCODE_KP_1];
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return kFunctionCodes[sc - SDL_SCANCODE_F1];
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return kFunctionCodes[12 + sc - SDL_SCANCODE_F13];
  for (const auto& e : kCodes) {
    if (e.scancode == sc) return e.code;
  }
  return std::nullopt;
}

LogicalKey logical_from_keycode(int keycode) {
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) {
    return {LogicalKey::Kind::Named, "F" + std::to_string(keycode - SDLK_F1 + 1)};
  }
  if (keycode >= SDLK_F13 && keycode <= SDLK_F24) {
    return {LogicalKey::Kind::Named, "F" + std::to_string(keycode - SDLK_F13 + 13)};
  }
  for (const auto& e : kNamedKeycodes) {
    if (e.keycode == keycode) return {LogicalKey::Kind::Named, std::string(e.name)};
  }
  // SDL places the numpad 0 after the 9, so counting up from '1' works only as far as 9, and zero
  // has its own line below. SDLK_KP_3 gives '1' + 2, the character "3".
  if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9) {
    return {LogicalKey::Kind::Character, std::string(1, static_cast<char>('1' + keycode - SDLK_KP_1))};
  }
  if (keycode == SDLK_KP_0) return {LogicalKey::Kind::Character, "0"};
  if (keycode == SDLK_KP_DIVIDE) return {LogicalKey::Kind::Character, "/"};
  if (keycode == SDLK_KP_MINUS) return {LogicalKey::Kind::Character, "-"};
  if (keycode == SDLK_KP_PLUS) return {LogicalKey::Kind::Character, "+"};
  // SDL sets SDLK_SCANCODE_MASK in keycodes that stand for no character; the others are Unicode
  // code points. 0xE9 passes and becomes the two UTF-8 bytes of "é", while a control value the
  // table does not name ends as Unidentified.
  if (keycode >= 0x20 && (keycode & SDLK_SCANCODE_MASK) == 0 && keycode != SDLK_DELETE &&
      keycode <= 0x10FFFF) {
    return {LogicalKey::Kind::Character, utf8::encode(static_cast<char32_t>(keycode))};
  }
  return {LogicalKey::Kind::Unidentified, ""};
}

std::vector<NativeWindowEvent> SdlEventTranslator::translate(const SDL_Event& e, double width_px,
                                                             double height_px, double scale_factor) {
  std::vector<NativeWindowEvent> out;
  // Runs before the key event is queued, so a consumer learns of a changed modifier before the key
  // it applies to. An event is added only when one of the three flags differs from the stored
  // ones, so a held Ctrl is reported once.
  auto sync_modifiers = [&](std::uint16_t mod) {
    const NativeModifiers m = modifiers_of(mod);
    if (m.alt != modifiers_.alt || m.ctrl != modifiers_.ctrl || m.shift != modifiers_.shift) {
      modifiers_ = m;
      out.push_back(ne::ModifiersChanged{m});
    }
  };
  switch (e.type) {
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MOVED: out.push_back(ne::Moved{}); break;
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: out.push_back(ne::Resized{}); break;
        case SDL_WINDOWEVENT_CLOSE: out.push_back(ne::CloseRequested{}); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back(ne::Focused{true}); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back(ne::Focused{false}); break;
        case SDL_WINDOWEVENT_ENTER: out.push_back(ne::CursorEntered{}); break;
        case SDL_WINDOWEVENT_LEAVE:
          // Forgetting the position makes the next button event send a CursorMoved first, even at
          // the spot where the pointer was before it left.
          pointer_px_.reset();
          out.push_back(ne::CursorLeft{});
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: out.push_back(ne::Occluded{true}); break;
        case SDL_WINDOWEVENT_SHOWN: out.push_back(ne::Occluded{false}); break;
        case SDL_WINDOWEVENT_EXPOSED: out.push_back(ne::RedrawRequested{}); break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: out.push_back(ne::ScaleFactorChanged{scale_factor}); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      sync_modifiers(e.key.keysym.mod);
      NativeKeyEvent k;
      if (auto code = code_from_scancode(e.key.keysym.scancode)) k.code = std::string(*code);
      k.logical = logical_from_keycode(e.key.keysym.sym);
      k.state = e.type == SDL_KEYDOWN ? ElementState::Pressed : ElementState::Released;
      out.push_back(ne::KeyboardInput{std::move(k)});
      break;
    }
    case SDL_TEXTEDITING: {
      const std::string text = e.edit.text;
      if (!text.empty()) {
        composing_ = true;
        // Both ends of the range are the same, which makes it a caret and not a selection. A
        // negative start is raised to 0 first, since the cast would turn it into a huge unsigned
        // number.
        const auto start = static_cast<std::size_t>(std::max(0, e.edit.start));
        out.push_back(ne::Ime{ne::Ime::Kind::Preedit, text, std::pair{start, start}});
      } else if (composing_) {
        composing_ = false;
        out.push_back(ne::Ime{ne::Ime::Kind::Preedit, "", std::nullopt});
      }
      break;
    }
    case SDL_TEXTINPUT: {
      // Text becomes a commit only while a composition is open. Once an empty edit has closed it,
      // the text that follows takes the typed-character path below.
      if (composing_) {
        composing_ = false;
        out.push_back(ne::Ime{ne::Ime::Kind::Commit, e.text.text, std::nullopt});
      } else {
        // SDL sends typed characters after their key press; they carry no key of their own.
        NativeKeyEvent k;
        k.logical = {LogicalKey::Kind::Unidentified, ""};
        k.text = std::string(e.text.text);
        out.push_back(ne::KeyboardInput{std::move(k)});
      }
      break;
    }
    case SDL_MOUSEMOTION:
      // SDL also makes up mouse events from touches and marks them with SDL_TOUCH_MOUSEID. The
      // finger events below already report those touches, so letting both through would count a
      // tap twice.
      if (e.motion.which != SDL_TOUCH_MOUSEID) {
        pointer_px_ = std::pair(e.motion.x, e.motion.y);
        out.push_back(ne::CursorMoved{{static_cast<double>(e.motion.x), static_cast<double>(e.motion.y)}});
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID) {
        // A button carries its own position: a click right after the window appeared, or into
        // a window the pointer entered without a motion yet, lands where it was made.
        if (pointer_px_ != std::pair(e.button.x, e.button.y)) {
          // An empty pointer_px_ compares unequal to any pair, so a button event with no motion
          // before it also comes here. The move has to be queued before the button, because
          // MouseInput carries no position.
          pointer_px_ = std::pair(e.button.x, e.button.y);
          out.push_back(ne::CursorMoved{{static_cast<double>(e.button.x), static_cast<double>(e.button.y)}});
        }
        out.push_back(
            ne::MouseInput{e.type == SDL_MOUSEBUTTONDOWN ? ElementState::Pressed : ElementState::Released,
                           button_of(e.button.button)});
      }
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // A flipped wheel reports its deltas with the opposite sign and the factor undoes that: a
      // flipped preciseY of 1.5 goes out as -1.5.
      const double flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
      out.push_back(ne::MouseWheel{false, flip * e.wheel.preciseX, flip * e.wheel.preciseY});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      ne::Touch t;
      t.device_id = static_cast<std::uint64_t>(e.tfinger.touchId);
      t.id = static_cast<std::uint64_t>(e.tfinger.fingerId);
      t.phase = e.type == SDL_FINGERDOWN     ? NativeTouchPhase::Started
                : e.type == SDL_FINGERMOTION ? NativeTouchPhase::Moved
                                             : NativeTouchPhase::Ended;
      // SDL gives finger positions as fractions of the window: x = 0.25 in a window 800 pixels
      // wide becomes 200.
      t.pos = {static_cast<double>(e.tfinger.x) * width_px, static_cast<double>(e.tfinger.y) * height_px};
      t.force = NativeForce{NativeForce::Kind::Normalized, e.tfinger.pressure, 1.0};
      out.push_back(t);
      break;
    }
    case SDL_MULTIGESTURE: out.push_back(ne::PinchGesture{e.mgesture.dDist}); break;
    case SDL_DROPFILE:
      if (e.drop.file) {
        // The path is copied into the native event before SDL's buffer is freed, and that order
        // must stay. The buffer belongs to whoever receives the event, so the same SDL event must
        // not be translated twice.
        out.push_back(ne::DroppedFile{e.drop.file});
        SDL_free(e.drop.file);
      }
      break;
    case SDL_SYSWMEVENT:
      // Nothing has been queued at this point, so assigning to out loses no event. Without a watch
      // the event is dropped.
      if (drags_) out = drags_->on_sdl_event(e);
      break;
    case SDL_DROPTEXT:
      // Only files are dropped into the toolkit's input; the text is dropped here.
      SDL_free(e.drop.file);
      break;
    default: break;
  }
  return out;
}

}  // namespace wb
