/*
 * Checks how SDL events become the native events that the bridge consumes. The lookup tables come
 * first: scancodes name the physical key and keycodes the logical one. SdlEventTranslator then
 * turns one SDL event into a list of zero, one or two native events. It remembers the last
 * modifiers, the last pointer position and whether a composition is open, so the tests feed it
 * sequences and the result of a call can depend on earlier ones.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "window_bridge/sdl_events.hpp"

namespace wb {
namespace {

TEST(SdlKeyCodes, ScancodesGiveW3cCodes) {
  // The rows sit at the edges of SDL's numbering, where range arithmetic goes wrong: SDL places 0
  // after 9 on both the main row and the keypad, and F13 does not directly follow F12.
  const std::pair<int, const char*> cases[] = {
      {SDL_SCANCODE_A, "KeyA"},
      {SDL_SCANCODE_Z, "KeyZ"},
      {SDL_SCANCODE_1, "Digit1"},
      {SDL_SCANCODE_0, "Digit0"},
      {SDL_SCANCODE_KP_0, "Numpad0"},
      {SDL_SCANCODE_KP_7, "Numpad7"},
      {SDL_SCANCODE_F12, "F12"},
      {SDL_SCANCODE_F13, "F13"},
      {SDL_SCANCODE_F24, "F24"},
      {SDL_SCANCODE_RETURN, "Enter"},
      {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
      {SDL_SCANCODE_GRAVE, "Backquote"},
      {SDL_SCANCODE_APOSTROPHE, "Quote"},
      {SDL_SCANCODE_KP_DIVIDE, "NumpadDivide"},
  };
  // Wrapping the expected code in a string_view compares characters; two plain pointers would
  // compare addresses.
  for (auto [sc, code] : cases) EXPECT_EQ(code_from_scancode(sc), std::string_view(code)) << code;
  // A scancode without a mapping gives no code at all, not an empty one.
  EXPECT_EQ(code_from_scancode(SDL_SCANCODE_VOLUMEUP), std::nullopt);
}

TEST(SdlKeyCodes, KeycodesGiveLogicalKeys) {
  struct Case {
    int keycode;
    LogicalKey::Kind kind;
    const char* value;
  };
  // The logical key drops what the physical code keeps. Both Enter keys become "Enter", the left
  // Shift is just "Shift", and the keypad 5 is the character 5. A printable keycode is a Unicode
  // code point and comes out as UTF-8 text, as 0x5D1 does.
  const Case cases[] = {
      {SDLK_RETURN, LogicalKey::Kind::Named, "Enter"}, {SDLK_KP_ENTER, LogicalKey::Kind::Named, "Enter"},
      {SDLK_F5, LogicalKey::Kind::Named, "F5"},        {SDLK_F20, LogicalKey::Kind::Named, "F20"},
      {SDLK_LSHIFT, LogicalKey::Kind::Named, "Shift"}, {SDLK_DELETE, LogicalKey::Kind::Named, "Delete"},
      {SDLK_c, LogicalKey::Kind::Character, "c"},      {0x5D1, LogicalKey::Kind::Character, "ב"},
      {SDLK_KP_5, LogicalKey::Kind::Character, "5"},   {SDLK_VOLUMEUP, LogicalKey::Kind::Unidentified, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const LogicalKey k = logical_from_keycode(c.keycode);
    EXPECT_EQ(k.kind, c.kind);
    EXPECT_EQ(k.value, c.value);
  }
}

SDL_Event key_event(Uint32 type, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event text_event(Uint32 type, const char* text) {
  SDL_Event e{};
  e.type = type;
  // The two event types keep their text in different members of the SDL_Event union, so the type
  // decides which one to fill. The length limit holds the copy inside that member's fixed array.
  if (type == SDL_TEXTINPUT) {
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  } else {
    std::strncpy(e.edit.text, text, sizeof e.edit.text - 1);
  }
  return e;
}

// SDL puts the modifiers in the key event, while the bridge wants them beforehand as a separate
// event. The translator therefore compares them with the last set it saw and sends a change ahead
// of the key.
TEST(SdlEventTranslator, KeysCarryModifierChangesFirst) {
  SdlEventTranslator t;
  auto out = t.translate(key_event(SDL_KEYDOWN, SDL_SCANCODE_C, 0x5D1, KMOD_LCTRL), 100, 100, 1);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(std::get<ne::ModifiersChanged>(out[0]).modifiers.ctrl);
  const auto& k = std::get<ne::KeyboardInput>(out[1]).event;
  // The keycode is a Hebrew letter, yet the code is KeyC, because it comes from the scancode. The
  // bridge's Ctrl+C on a Hebrew layout relies on that.
  EXPECT_EQ(k.code, "KeyC");
  EXPECT_EQ(k.state, ElementState::Pressed);
  // Same modifiers again: no second change.
  out = t.translate(key_event(SDL_KEYUP, SDL_SCANCODE_C, 0x5D1, KMOD_LCTRL), 100, 100, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<ne::KeyboardInput>(out[0]).event.state, ElementState::Released);
}

// The same SDL text event means two things: typed text when no composition is open, a commit when
// one is. Which it is depends on the editing events before it.
TEST(SdlEventTranslator, TextAndCompositions) {
  SdlEventTranslator t;
  auto out = t.translate(text_event(SDL_TEXTINPUT, "a"), 1, 1, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<ne::KeyboardInput>(out[0]).event.text, "a");

  out = t.translate(text_event(SDL_TEXTEDITING, "に"), 1, 1, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<ne::Ime>(out[0]).kind, ne::Ime::Kind::Preedit);
  EXPECT_TRUE(std::get<ne::Ime>(out[0]).cursor);
  out = t.translate(text_event(SDL_TEXTINPUT, "日"), 1, 1, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<ne::Ime>(out[0]).kind, ne::Ime::Kind::Commit);
  EXPECT_EQ(std::get<ne::Ime>(out[0]).text, "日");

  // An editing event that clears the composition closes it; without one nothing is said.
  EXPECT_TRUE(t.translate(text_event(SDL_TEXTEDITING, ""), 1, 1, 1).empty());
  t.translate(text_event(SDL_TEXTEDITING, "x"), 1, 1, 1);
  out = t.translate(text_event(SDL_TEXTEDITING, ""), 1, 1, 1);
  ASSERT_EQ(out.size(), 1u);
  // A preedit event without a cursor is what the bridge reads as the end of a composition.
  EXPECT_FALSE(std::get<ne::Ime>(out[0]).cursor);
}

TEST(SdlEventTranslator, WindowPointerTouchAndDrops) {
  SdlEventTranslator t;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_MOVED;
  // at() throws on an empty list and get() on the wrong kind, so a missing or different event
  // fails the test instead of reading past the end.
  EXPECT_TRUE(std::holds_alternative<ne::Moved>(t.translate(e, 1, 1, 1).at(0)));
  e.window.event = SDL_WINDOWEVENT_LEAVE;
  EXPECT_TRUE(std::holds_alternative<ne::CursorLeft>(t.translate(e, 1, 1, 1).at(0)));

  e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = SDL_TOUCH_MOUSEID;  // SDL's own touch emulation is ignored
  EXPECT_TRUE(t.translate(e, 1, 1, 1).empty());

  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = 9;
  // back() skips a pointer move that the translator may place ahead of the button.
  EXPECT_EQ(std::get<ne::MouseInput>(t.translate(e, 1, 1, 1).back()).button, NativeMouseButton::Other);

  // A button where no motion brought the pointer (a click right after the window appeared)
  // moves it there first; at the same place again, no move.
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 40;
  e.button.y = 30;
  const auto first = t.translate(e, 1, 1, 1);
  // The bridge drops a press when it knows no pointer position, so without the added move this
  // first click would be lost. The release at the same 40,30 needs none and gives a single event.
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(std::get<ne::CursorMoved>(first[0]).pos.x, 40.0);
  EXPECT_EQ(std::get<ne::CursorMoved>(first[0]).pos.y, 30.0);
  EXPECT_TRUE(std::holds_alternative<ne::MouseInput>(first[1]));
  e.type = SDL_MOUSEBUTTONUP;
  EXPECT_EQ(t.translate(e, 1, 1, 1).size(), 1u);

  e = {};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = 1.0f;
  // Flipped means that SDL reports the opposite direction, so 1.0 is turned back into -1.0. The
  // step counts lines and not pixels.
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  const auto wheel = std::get<ne::MouseWheel>(t.translate(e, 1, 1, 1).at(0));
  EXPECT_FALSE(wheel.pixels);
  EXPECT_EQ(wheel.dy, -1.0);

  e = {};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 4;
  e.tfinger.x = 0.5f;
  e.tfinger.y = 0.25f;
  e.tfinger.pressure = 0.5f;
  // SDL gives finger positions as fractions of the window, so the size is passed in: 0.5 * 800 =
  // 400 and 0.25 * 400 = 100.
  const auto touch = std::get<ne::Touch>(t.translate(e, 800, 400, 1).at(0));
  EXPECT_EQ(touch.id, 4u);
  EXPECT_EQ(touch.pos.x, 400.0);
  EXPECT_EQ(touch.pos.y, 100.0);

  e = {};
  e.type = SDL_DROPFILE;
  // The test does not free this string: translate takes it over, so it has to come from SDL's own
  // allocator. The six characters and the terminator fit in the 8 bytes.
  e.drop.file = static_cast<char*>(SDL_malloc(8));
  std::strcpy(e.drop.file, "/tmp/f");
  EXPECT_EQ(std::get<ne::DroppedFile>(t.translate(e, 1, 1, 1).at(0)).path, "/tmp/f");

  // A dropped text is not input the toolkit takes; its copy is still SDL's to free (the leak
  // checker of the sanitizer build sees it otherwise).
  e = {};
  e.type = SDL_DROPTEXT;
  e.drop.file = SDL_strdup("dragged words");
  EXPECT_TRUE(t.translate(e, 1, 1, 1).empty());
}

}  // namespace
}  // namespace wb
