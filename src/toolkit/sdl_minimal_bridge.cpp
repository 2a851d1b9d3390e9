// The toolkit's own minimal SDL translation, enough to show and use a window; the window
// bridge module replaces it with the full one.
#include <array>
#include <chrono>

#include "toolkit/native_window.hpp"

namespace tk {
namespace {

// Maps by physical key position, not by the character the layout gives. The range arithmetic needs
// the Key enumerators for letters, 1 to 9 and F1 to F12 to run in SDL's order without gaps: the
// scancode two past A becomes Key::A + 2. Keys outside the table give nullopt.
std::optional<Key> key_from_scancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return static_cast<Key>(int(Key::A) + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return static_cast<Key>(int(Key::Num1) + (sc - SDL_SCANCODE_1));
  // SDL numbers 0 after 9, so it falls outside the range above and needs its own case.
  if (sc == SDL_SCANCODE_0) return Key::Num0;
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    return static_cast<Key>(int(Key::F1) + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_DOWN: return Key::ArrowDown;
    case SDL_SCANCODE_LEFT: return Key::ArrowLeft;
    case SDL_SCANCODE_RIGHT: return Key::ArrowRight;
    case SDL_SCANCODE_UP: return Key::ArrowUp;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_INSERT: return Key::Insert;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_HOME: return Key::Home;
    case SDL_SCANCODE_END: return Key::End;
    case SDL_SCANCODE_PAGEUP: return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
    case SDL_SCANCODE_COMMA: return Key::Comma;
    case SDL_SCANCODE_PERIOD: return Key::Period;
    case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
    case SDL_SCANCODE_SLASH: return Key::Slash;
    case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
    case SDL_SCANCODE_MINUS: return Key::Minus;
    case SDL_SCANCODE_EQUALS: return Key::Equals;
    default: return std::nullopt;
  }
}

// SDL has fewer cursor shapes than CursorIcon, so several icons share one, such as east, west and
// column resizing. Unlisted icons fall back to the arrow; None is handled by apply_output before
// it gets here.
SDL_SystemCursor sdl_cursor(CursorIcon icon) {
  switch (icon) {
    case CursorIcon::PointingHand: return SDL_SYSTEM_CURSOR_HAND;
    case CursorIcon::Text:
    case CursorIcon::VerticalText: return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorIcon::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    case CursorIcon::Progress: return SDL_SYSTEM_CURSOR_WAITARROW;
    case CursorIcon::Crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorIcon::NotAllowed:
    case CursorIcon::NoDrop: return SDL_SYSTEM_CURSOR_NO;
    case CursorIcon::Move:
    case CursorIcon::AllScroll:
    case CursorIcon::Grab:
    case CursorIcon::Grabbing: return SDL_SYSTEM_CURSOR_SIZEALL;
    case CursorIcon::ResizeHorizontal:
    case CursorIcon::ResizeEast:
    case CursorIcon::ResizeWest:
    case CursorIcon::ResizeColumn: return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorIcon::ResizeVertical:
    case CursorIcon::ResizeNorth:
    case CursorIcon::ResizeSouth:
    case CursorIcon::ResizeRow: return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorIcon::ResizeNeSw:
    case CursorIcon::ResizeNorthEast:
    case CursorIcon::ResizeSouthWest: return SDL_SYSTEM_CURSOR_SIZENESW;
    case CursorIcon::ResizeNwSe:
    case CursorIcon::ResizeNorthWest:
    case CursorIcon::ResizeSouthEast: return SDL_SYSTEM_CURSOR_SIZENWSE;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// Events and clipboard commands pile up in input_ until collect_input hands the batch to the frame
// and starts a new one. apply_output carries the frame's results back to SDL, using the pointer
// position and last icon that translate_event maintains.
class MinimalBridge : public WindowBridge {
 public:
  // This moment is time zero for the frame times; a steady clock keeps them from jumping when the
  // system time is changed.
  MinimalBridge() : started_(std::chrono::steady_clock::now()) {}
  ~MinimalBridge() override {
    // The bridge owns its cursors. They are made on first use, so slots for shapes that were not
    // needed are still null.
    for (SDL_Cursor* c : cursors_) {
      if (c) SDL_FreeCursor(c);
    }
  }

  // Queues what the event means for the next frame. consumed stays false throughout; the second
  // value of each result says whether to repaint.
  EventOutcome translate_event(NativeWindow& window, const NativeEvent& native) override {
    const SDL_Event& e = native.sdl;
    // SDL reports positions in window units, which are points here.
    (void)window;
    // Read from SDL's current keyboard state when the event is translated, then stamped on the
    // button, wheel and key events queued below.
    modifiers_ = current_modifiers();
    switch (e.type) {
      case SDL_MOUSEMOTION:
        pointer_ = Vec2{float(e.motion.x), float(e.motion.y)};
        input_.events.push_back(ev::PointerMoved{*pointer_});
        return {false, true};
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        pointer_ = Vec2{float(e.button.x), float(e.button.y)};
        // Stays empty for a button outside the five known ones; such a press queues nothing but
        // still updates the pointer and repaints.
        std::optional<PointerButton> b;
        switch (e.button.button) {
          case SDL_BUTTON_LEFT: b = PointerButton::Primary; break;
          case SDL_BUTTON_RIGHT: b = PointerButton::Secondary; break;
          case SDL_BUTTON_MIDDLE: b = PointerButton::Middle; break;
          case SDL_BUTTON_X1: b = PointerButton::Extra1; break;
          case SDL_BUTTON_X2: b = PointerButton::Extra2; break;
          default: break;
        }
        if (b)
          input_.events.push_back(
              ev::PointerButton{*pointer_, *b, e.type == SDL_MOUSEBUTTONDOWN, modifiers_});
        return {false, true};
      }
      case SDL_MOUSEWHEEL:
        // Wheel travel is passed on in lines, which a scroll area turns into points itself: one
        // notch becomes 40.
        input_.events.push_back(
            ev::MouseWheel{WheelUnit::Line, {float(e.wheel.x), float(e.wheel.y)}, modifiers_});
        return {false, true};
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool pressed = e.type == SDL_KEYDOWN;
        const std::optional<Key> key = key_from_scancode(e.key.keysym.scancode);
        if (!key) return {false, true};
        // A press of Ctrl with C, X or V becomes a clipboard event in place of the key event. The
        // matching release does not enter this block and still goes out as an ordinary key event.
        if (pressed && modifiers_.command) {
          if (*key == Key::C) return push(ev::Copy{});
          if (*key == Key::X) return push(ev::Cut{});
          if (*key == Key::V) {
            if (char* text = SDL_GetClipboardText()) {
              // SDL allocates the clipboard text and the caller must free it, so it is copied
              // first. An empty clipboard queues no paste.
              std::string t(text);
              SDL_free(text);
              if (!t.empty()) input_.events.push_back(ev::Paste{std::move(t)});
            }
            return {false, true};
          }
        }
        input_.events.push_back(ev::Key{*key, *key, pressed, false, modifiers_});
        return {false, true};
      }
      case SDL_TEXTINPUT:
        if (!modifiers_.ctrl) input_.events.push_back(ev::Text{e.text.text});
        return {false, true};
      case SDL_TEXTEDITING:
        // This is text still being composed; the finished text arrives separately as
        // SDL_TEXTINPUT.
        input_.events.push_back(ev::Ime{ev::Ime::Kind::Preedit, e.edit.text});
        return {false, true};
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // Focus is a lasting state as well as an event, so it is stored in the batch and
            // carried over by collect_input.
            input_.focused = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            return push(ev::WindowFocused{input_.focused});
          case SDL_WINDOWEVENT_LEAVE:
            // With no pointer, apply_output leaves the cursor alone. Forgetting the sent icon
            // makes it set the cursor again when the pointer returns, even if the icon is
            // unchanged.
            pointer_.reset();
            cursor_sent_.reset();
            return push(ev::PointerGone{});
          // Moving the window leaves its contents as they were, so no repaint; other window
          // events, such as resizing or exposure, ask for one.
          case SDL_WINDOWEVENT_MOVED: return {false, false};
          default: return {false, true};
        }
      case SDL_DROPFILE:
        if (e.drop.file) {
          input_.dropped_files.push_back(DroppedFile{e.drop.file, {}, {}});
          // SDL passes ownership of the dropped path to the receiver, so one event must not be
          // translated twice.
          SDL_free(e.drop.file);
        }
        return {false, true};
      default: return {false, false};
    }
  }

  // Hands over the queued batch and adds what is sampled per frame: time, modifiers and window
  // size.
  RawInput collect_input(NativeWindow& window) override {
    RawInput out = std::move(input_);
    // A moved-from object has no dependable contents, so the batch is rebuilt. Focus must be
    // copied across, or a window that got focus once would lose it in the next frame's input.
    input_ = RawInput{};
    input_.focused = out.focused;
    out.time = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    out.modifiers = current_modifiers();
    int w = 0, h = 0;
    SDL_GetWindowSize(window.sdl, &w, &h);
    // A minimised or zero-sized window leaves screen_rect at its default instead of reporting an
    // empty area.
    if (w > 0 && h > 0 && !(SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_MINIMIZED)) {
      out.screen_rect = Rect({0, 0}, {float(w), float(h)});
    }
    return out;
  }

  void apply_output(NativeWindow&, const PlatformOutput& output) override {
    // Talks to SDL only when the pointer is known to be in the window and the icon has changed. An
    // empty cursor_sent_ differs from every icon, so the first one always goes through.
    if (pointer_ && cursor_sent_ != output.cursor_icon) {
      cursor_sent_ = output.cursor_icon;
      if (output.cursor_icon == CursorIcon::None) {
        SDL_ShowCursor(SDL_DISABLE);
      } else {
        const SDL_SystemCursor id = sdl_cursor(output.cursor_icon);
        // Cursors are kept for reuse, indexed by SDL's own shape number. If creation fails the
        // slot stays null, the present cursor remains, and the next change to that shape tries
        // again.
        if (!cursors_[id]) cursors_[id] = SDL_CreateSystemCursor(id);
        SDL_ShowCursor(SDL_ENABLE);
        if (cursors_[id]) SDL_SetCursor(cursors_[id]);
      }
    }
    if (output.open_url) SDL_OpenURL(output.open_url->url.c_str());
    // An empty string means nothing was copied this frame, so the clipboard keeps its contents.
    if (!output.copied_text.empty()) SDL_SetClipboardText(output.copied_text.c_str());
    if (output.ime) {
      // Tells the input method where the text cursor is, so that its candidate list can open
      // beside it.
      SDL_Rect r{int(output.ime->cursor_rect.min.x), int(output.ime->cursor_rect.min.y),
                 int(output.ime->cursor_rect.width()), int(output.ime->cursor_rect.height())};
      SDL_SetTextInputRect(&r);
    }
  }

  // Picks the branch by the command's type at compile time. A command type with no branch here
  // compiles and does nothing, so a new command needs its own branch to take effect.
  void run_command(NativeWindow& window, const ViewportCommand& command, ViewportInfo& info) override {
    SDL_Window* w = window.sdl;
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, cmd::Title>) {
            SDL_SetWindowTitle(w, c.title.c_str());
          } else if constexpr (std::is_same_v<T, cmd::Visible>) {
            c.on ? SDL_ShowWindow(w) : SDL_HideWindow(w);
          } else if constexpr (std::is_same_v<T, cmd::InnerSize>) {
            // SDL rejects sizes below 1, so a width of 0.4, which truncates to 0, becomes 1.
            SDL_SetWindowSize(w, std::max(1, int(c.size.x)), std::max(1, int(c.size.y)));
          } else if constexpr (std::is_same_v<T, cmd::OuterPosition>) {
            SDL_SetWindowPosition(w, int(c.pos.x), int(c.pos.y));
          } else if constexpr (std::is_same_v<T, cmd::Minimized>) {
            c.on ? SDL_MinimizeWindow(w) : SDL_RestoreWindow(w);
            // Records the state that was asked for, without reading back what the window system
            // did.
            info.minimized = c.on;
          } else if constexpr (std::is_same_v<T, cmd::Maximized>) {
            c.on ? SDL_MaximizeWindow(w) : SDL_RestoreWindow(w);
            info.maximized = c.on;
          } else if constexpr (std::is_same_v<T, cmd::Fullscreen>) {
            // The desktop variant covers the screen without changing the display mode; 0 returns
            // to a normal window.
            SDL_SetWindowFullscreen(w, c.on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
          } else if constexpr (std::is_same_v<T, cmd::Decorations>) {
            SDL_SetWindowBordered(w, c.on ? SDL_TRUE : SDL_FALSE);
          } else if constexpr (std::is_same_v<T, cmd::Resizable>) {
            SDL_SetWindowResizable(w, c.on ? SDL_TRUE : SDL_FALSE);
          } else if constexpr (std::is_same_v<T, cmd::Focus>) {
            SDL_RaiseWindow(w);
          } else if constexpr (std::is_same_v<T, cmd::CursorVisible>) {
            SDL_ShowCursor(c.on ? SDL_ENABLE : SDL_DISABLE);
          } else if constexpr (std::is_same_v<T, cmd::RequestPaste>) {
            // Queued like Ctrl+V, so the text reaches the application with the next collect_input.
            if (char* text = SDL_GetClipboardText()) {
              std::string t(text);
              SDL_free(text);
              if (!t.empty()) input_.events.push_back(ev::Paste{std::move(t)});
            }
          } else if constexpr (std::is_same_v<T, cmd::RequestCopy>) {
            input_.events.push_back(ev::Copy{});
          } else if constexpr (std::is_same_v<T, cmd::RequestCut>) {
            input_.events.push_back(ev::Cut{});
          }
        },
        command);
  }

 private:
  EventOutcome push(Event e) {
    input_.events.push_back(std::move(e));
    return {false, true};
  }
  static Modifiers current_modifiers() {
    const SDL_Keymod m = SDL_GetModState();
    Modifiers out;
    out.alt = (m & KMOD_ALT) != 0;
    out.ctrl = (m & KMOD_CTRL) != 0;
    out.shift = (m & KMOD_SHIFT) != 0;
    // command mirrors Ctrl, and it is what the clipboard shortcuts test.
    out.command = out.ctrl;
    return out;
  }

  std::chrono::steady_clock::time_point started_;
  RawInput input_;
  Modifiers modifiers_;
  // Empty until the first motion or button event, and again after the pointer leaves the window.
  std::optional<Vec2> pointer_;
  std::optional<CursorIcon> cursor_sent_;
  std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> cursors_{};
};

}  // namespace

// Uses neither argument and opens no window: window.sdl must be set elsewhere before the bridge's
// methods are called.
std::unique_ptr<WindowBridge> make_minimal_bridge(Context&, NativeWindow&) {
  return std::make_unique<MinimalBridge>();
}

}  // namespace tk
