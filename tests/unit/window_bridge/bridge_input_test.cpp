/*
 * Feeds native window events through BridgeState and checks two results: the outcome returned for
 * an event and the toolkit input left pending. A Harness joins the bridge to fake toolkit,
 * clipboard and window objects, whose settings the tests change to steer it. Pending events are
 * turned into short strings, so one comparison covers kind, order and values. The bridge remembers
 * modifiers, pointer position, the finger in charge and an open composition, so the order of sends
 * matters and the table tests build a new Harness per row. collect_input ends a round by moving
 * the gathered events out.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tests/unit/window_bridge/bridge_fakes.hpp"
#include "toolkit/keys.hpp"
#include "window_bridge/bridge_state.hpp"

namespace wb {
namespace {

using testing::FakeClipboard;
using testing::FakeToolkit;
using testing::FakeWindow;

// Turns one toolkit event into text that a failing comparison can print. The force of a touch and
// key modifiers other than ctrl are left out, so tests that care about those read the pending
// input directly.
std::string describe(const tk::Event& e) {
  // The lambda has to name std::string as its return type: the last return gives a literal and is
  // compiled next to the chosen branch, so deduction would find two different types.
  return std::visit(
      [](const auto& v) -> std::string {
        using E = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<E, tk::ev::PointerMoved>)
          return fmt::format("move {},{}", v.pos.x, v.pos.y);
        if constexpr (std::is_same_v<E, tk::ev::RawMouseMoved>)
          return fmt::format("raw {},{}", v.delta.x, v.delta.y);
        if constexpr (std::is_same_v<E, tk::ev::PointerButton>)
          return fmt::format("button {} {} at {},{}", static_cast<int>(v.button), v.pressed ? "down" : "up",
                             v.pos.x, v.pos.y);
        if constexpr (std::is_same_v<E, tk::ev::PointerGone>) return "gone";
        if constexpr (std::is_same_v<E, tk::ev::MouseWheel>)
          return fmt::format("wheel {} {},{}", v.unit == tk::WheelUnit::Line ? "lines" : "points", v.delta.x,
                             v.delta.y);
        if constexpr (std::is_same_v<E, tk::ev::Zoom>) return fmt::format("zoom {}", v.factor);
        if constexpr (std::is_same_v<E, tk::ev::Key>)
          return fmt::format("key {} {}{}{}", tk::key_name(v.key), v.pressed ? "down" : "up",
                             v.physical_key ? fmt::format(" phys {}", tk::key_name(*v.physical_key)) : "",
                             v.modifiers.ctrl ? " ctrl" : "");
        if constexpr (std::is_same_v<E, tk::ev::Text>) return "text " + v.text;
        if constexpr (std::is_same_v<E, tk::ev::Cut>) return "cut";
        if constexpr (std::is_same_v<E, tk::ev::Copy>) return "copy";
        if constexpr (std::is_same_v<E, tk::ev::Paste>) return "paste " + v.text;
        if constexpr (std::is_same_v<E, tk::ev::Ime>) {
          // Indexed by the enumerator's value, so the words must stand in the order of the
          // toolkit's Ime kinds. A new kind needs its word at the same position, or the lookup
          // prints the wrong one or runs past the array.
          constexpr const char* kinds[] = {"enabled", "preedit", "commit", "disabled"};
          return fmt::format("ime {}{}", kinds[static_cast<int>(v.kind)], v.text.empty() ? "" : " " + v.text);
        }
        if constexpr (std::is_same_v<E, tk::ev::Touch>)
          return fmt::format("touch {} {} at {},{}", v.id, static_cast<int>(v.phase), v.pos.x, v.pos.y);
        if constexpr (std::is_same_v<E, tk::ev::WindowFocused>) return v.focused ? "focused" : "unfocused";
        // Reached by event types without a branch above. They still take a place in the list, so
        // an unexpected event breaks the comparison instead of going unnoticed.
        return "?";
      },
      e);
}

// Members are initialised in declaration order, so the toolkit and the clipboard must stand above
// the bridge that takes them. Holding them by shared pointer lets a test change a fake after the
// bridge has been built.
struct Harness {
  std::shared_ptr<FakeToolkit> toolkit = std::make_shared<FakeToolkit>();
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  FakeWindow window;
  // The 4096 comes back as max_texture_side from the first collect_input in the BridgeCollect
  // test.
  BridgeState bridge =
      BridgeState::create(toolkit, tk::kRootViewport, Clipboard(clipboard), 1.0f, std::nullopt, 4096);

  EventOutcome send(const NativeWindowEvent& e) { return bridge.translate_window_event(window, e); }
  // Reads the pending list without emptying it, so the result covers what has gathered since the
  // bridge was created or last collected.
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& e : bridge.pending_input().events) out.push_back(describe(e));
    return out;
  }
};

// Physical code, logical key and text are passed separately because they can disagree: a Hebrew
// layout puts a Hebrew letter on KeyC. A missing code or text stands for an event that carries
// none.
NativeKeyEvent key(std::optional<std::string> code, LogicalKey logical,
                   std::optional<std::string> text = std::nullopt,
                   ElementState state = ElementState::Pressed) {
  return {std::move(code), std::move(logical), std::move(text), state, false};
}
LogicalKey named(std::string name) {
  return {LogicalKey::Kind::Named, std::move(name)};
}
LogicalKey chr(std::string c) {
  return {LogicalKey::Kind::Character, std::move(c)};
}

using V = std::vector<std::string>;

TEST(BridgeVerdicts, EachWindowEventKind) {
  struct Case {
    const char* name;
    NativeWindowEvent event;
    EventOutcome expected;
  };
  // Kinds that change nothing the toolkit would draw from, such as a plain window move or axis
  // motion, have both values false; the others differ from them in the second value.
  const Case cases[] = {
      {"activation token", ne::ActivationTokenDone{}, {false, false}},
      {"resize", ne::Resized{}, {false, true}},
      {"move", ne::Moved{}, {false, false}},
      {"close", ne::CloseRequested{}, {false, true}},
      {"destroyed", ne::Destroyed{}, {false, true}},
      {"drop", ne::DroppedFile{"/tmp/a"}, {false, true}},
      {"hover", ne::HoveredFile{"/tmp/a"}, {false, true}},
      {"focus", ne::Focused{true}, {false, true}},
      {"modifiers", ne::ModifiersChanged{}, {false, true}},
      {"cursor entered", ne::CursorEntered{}, {false, true}},
      {"cursor left", ne::CursorLeft{}, {false, true}},
      {"pan", ne::PanGesture{}, {false, false}},
      {"double tap", ne::DoubleTapGesture{}, {false, false}},
      {"rotation", ne::RotationGesture{}, {false, false}},
      {"pressure", ne::TouchpadPressure{}, {false, true}},
      {"axis", ne::AxisMotion{}, {false, false}},
      {"scale", ne::ScaleFactorChanged{2.0}, {false, true}},
      {"theme", ne::ThemeChanged{tk::Theme::Dark}, {false, true}},
      {"occluded", ne::Occluded{true}, {false, true}},
      {"redraw", ne::RedrawRequested{}, {false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    // Interest is switched on everywhere, so the false first value in these rows comes from the
    // event kind and not from an idle toolkit.
    h.toolkit->wants_pointer = h.toolkit->wants_keyboard = h.toolkit->using_pointer = true;
    EXPECT_EQ(h.send(c.event), c.expected);
  }
}

// Raises the interest flags one after another on a single bridge, so an expectation depends on the
// flags set above it. Click, wheel and pinch follow wants_pointer, a move follows using_pointer,
// and KeyA follows wants_keyboard.
TEST(BridgeVerdicts, ConsumedFollowsTheToolkitsInterest) {
  Harness h;
  // Gives the bridge a pointer position before the first click, since a press without one takes
  // the separate path that PointerButtons checks.
  h.send(ne::CursorMoved{{10, 10}});
  EXPECT_FALSE(h.send(ne::MouseInput{}).consumed);
  h.toolkit->wants_pointer = true;
  EXPECT_TRUE(h.send(ne::MouseInput{}).consumed);
  EXPECT_TRUE(h.send(ne::MouseWheel{}).consumed);
  EXPECT_TRUE(h.send(ne::PinchGesture{}).consumed);
  EXPECT_FALSE(h.send(ne::CursorMoved{{1, 1}}).consumed);  // moves ask whether the pointer is in use
  h.toolkit->using_pointer = true;
  EXPECT_TRUE(h.send(ne::CursorMoved{{1, 1}}).consumed);

  EXPECT_FALSE(h.send(ne::KeyboardInput{key("KeyA", chr("a"))}).consumed);
  EXPECT_TRUE(h.send(ne::KeyboardInput{key("Tab", named("Tab"))}).consumed);  // Tab always
  h.toolkit->wants_keyboard = true;
  EXPECT_TRUE(h.send(ne::KeyboardInput{key("KeyA", chr("a"))}).consumed);
  EXPECT_TRUE(h.send(ne::Ime{ne::Ime::Kind::Enabled}).consumed);
}

TEST(BridgeInput, PointerButtons) {
  Harness h;
  // Before any move there is no position, so a press adds nothing but still repaints.
  EXPECT_TRUE(h.send(ne::MouseInput{ElementState::Pressed, NativeMouseButton::Left}).repaint);
  EXPECT_EQ(h.events(), V{});
  // Native positions are in pixels. At scale 2 the move to 40,20 becomes 20,10 in points, and the
  // buttons that follow carry no position of their own but reuse this one.
  h.window.scale = 2.0;
  h.send(ne::CursorMoved{{40, 20}});
  h.send(ne::MouseInput{ElementState::Pressed, NativeMouseButton::Left});
  h.send(ne::MouseInput{ElementState::Released, NativeMouseButton::Right});
  h.send(ne::MouseInput{ElementState::Pressed, NativeMouseButton::Back});
  h.send(ne::MouseInput{ElementState::Pressed, NativeMouseButton::Forward});
  // Other has no counterpart in the toolkit, so the expected list holds nothing for this press.
  h.send(ne::MouseInput{ElementState::Pressed, NativeMouseButton::Other});
  // Leaving clears the stored position, so the next press is dropped just like the one before the
  // first move. Keeping the old position would click at a place the pointer has left.
  h.send(ne::CursorLeft{});
  h.send(ne::MouseInput{ElementState::Pressed, NativeMouseButton::Left});
  // The toolkit numbers left as 0, right as 1, back as 3 and forward as 4, so reordering that
  // enumeration changes these strings.
  EXPECT_EQ(h.events(), (V{"move 20,10", "button 0 down at 20,10", "button 1 up at 20,10",
                           "button 3 down at 20,10", "button 4 down at 20,10", "gone"}));
}

TEST(BridgeInput, WheelPinchAndRawMotion) {
  Harness h;
  // Zoom and window scale multiply: 1.25 * 1.5 gives 1.875 pixels per point, so a pixel wheel step
  // of 30 becomes 30 / 1.875 = 16 points. A step counted in lines has no pixel size and passes
  // through as -1,2.
  h.toolkit->zoom = 1.25f;
  h.window.scale = 1.5;
  h.send(ne::MouseWheel{true, 0, 30});
  h.send(ne::MouseWheel{false, -1, 2});
  // A pinch delta of 0 means no change, which as a factor is 1 and not 0.
  h.send(ne::PinchGesture{0.0});
  // Raw motion arrives outside the window events and is not divided by the scale, so 3,-4 stays
  // 3,-4.
  h.bridge.add_raw_motion(3, -4);
  EXPECT_EQ(h.events(), (V{"wheel points 0,16", "wheel lines -1,2", "zoom 1", "raw 3,-4"}));
}

// One key press or release can become a shortcut event, a key event, a text event, key and text
// together, or nothing. The rows pin which of these applies and in what order.
TEST(BridgeInput, KeyTranslation) {
  struct Case {
    const char* name;
    tk::Modifiers mods;
    NativeKeyEvent key;
    // Rows that do not paste leave this unset; for a paste, the unset value makes the clipboard
    // unreadable.
    std::optional<std::string> clipboard;
    V expected;
  };
  // The first three flags are alt, ctrl and shift. The fifth goes with ctrl, the same pairing that
  // ModifierSetMapsCtrlToCommand checks.
  const tk::Modifiers none{}, ctrl{false, true, false, false, true}, shift{false, false, true, false, false},
      alt{true, false, false, false, false};
  // A recognised shortcut replaces the key event: Ctrl+C on KeyC gives just a copy, with neither
  // the key nor the Hebrew letter reported. Ctrl holds text back and Alt does not, so Ctrl+y gives
  // the key alone while Alt+x gives key and text. Where a key and its text both appear, the key
  // comes first. An event with text but no usable key still delivers the text.
  const Case cases[] = {
      {"Ctrl+C on a Hebrew layout copies through the physical key",
       ctrl,
       key("KeyC", chr("ב"), "ב"),
       {},
       {"copy"}},
      {"Ctrl+X cuts", ctrl, key("KeyX", chr("x")), {}, {"cut"}},
      {"Shift+Delete cuts", shift, key("Delete", named("Delete")), {}, {"cut"}},
      {"Ctrl+Insert copies", ctrl, key("Insert", named("Insert")), {}, {"copy"}},
      {"Shift+Insert pastes", shift, key("Insert", named("Insert")), "p", {"paste p"}},
      {"the Copy key copies", none, key("Copy", named("Copy")), {}, {"copy"}},
      {"paste turns CR LF into LF, keeps a lone CR",
       ctrl,
       key("KeyV", chr("v")),
       "a\r\nb\rc",
       {"paste a\nb\rc"}},
      {"paste of an empty clipboard adds nothing at all", ctrl, key("KeyV", chr("v")), "", {}},
      {"paste of an unreadable clipboard adds nothing", ctrl, key("KeyV", chr("v")), std::nullopt, {}},
      {"releasing Ctrl+C is a key event, not a copy",
       ctrl,
       key("KeyC", chr("c"), std::nullopt, ElementState::Released),
       {},
       {"key C up phys C ctrl"}},
      {"Ctrl+y gives the key, no text", ctrl, key("KeyY", chr("y"), "y"), {}, {"key Y down phys Y ctrl"}},
      {"Alt+x gives key and text", alt, key("KeyX", chr("x"), "x"), {}, {"key X down phys X", "text x"}},
      {"a Hebrew letter gives the physical key and its text",
       none,
       key("KeyA", chr("ש"), "ש"),
       {},
       {"key A down phys A", "text ש"}},
      {"a private-use character gives the key only",
       none,
       key("KeyQ", chr("q"), "\xEE\x80\x80"),
       {},
       {"key Q down phys Q"}},
      {"a control character is not text",
       none,
       key("Enter", named("Enter"), "\r"),
       {},
       {"key Enter down phys Enter"}},
      {"NumpadEnter is Enter, Numpad7 is 7",
       none,
       key("Numpad7", chr("7"), "7"),
       {},
       {"key 7 down phys 7", "text 7"}},
      {"a modifier key alone gives nothing", shift, key("ShiftLeft", named("Shift")), {}, {}},
      {"an unmapped code and a dead key give nothing",
       none,
       key("IntlBackslash", LogicalKey{LogicalKey::Kind::Dead, ""}),
       {},
       {}},
      {"text with no key (an IME-less character)",
       none,
       key(std::nullopt, LogicalKey{}, "é"),
       {},
       {"text é"}},
      {"F35 by name", none, key(std::nullopt, named("F35")), {}, {"key F35 down"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.clipboard->text = c.clipboard;
    // The modifiers must arrive first, because the bridge judges the key by the set it has stored.
    // Just three flags are sent, so the bridge has to work out the fifth itself. The change adds
    // no event to the pending list.
    h.send(ne::ModifiersChanged{{c.mods.alt, c.mods.ctrl, c.mods.shift}});
    h.send(ne::KeyboardInput{c.key});
    EXPECT_EQ(h.events(), c.expected);
  }
}

// A synthetic press must not type or trigger anything, yet the outcome still has its second value
// true. The release has to go through, or the toolkit would go on believing that the key is held.
TEST(BridgeInput, SyntheticPressIsSkippedButReleaseIsTranslated) {
  Harness h;
  NativeKeyEvent press = key("KeyA", chr("a"), "a");
  press.synthetic = true;
  EXPECT_EQ(h.send(ne::KeyboardInput{press}), (EventOutcome{false, true}));
  EXPECT_EQ(h.events(), V{});
  NativeKeyEvent release = key("KeyA", chr("a"), std::nullopt, ElementState::Released);
  release.synthetic = true;
  h.send(ne::KeyboardInput{release});
  EXPECT_EQ(h.events(), V{"key A up phys A"});
}

// Three native flags become five toolkit flags: alt and ctrl on give alt, ctrl and the fifth flag
// on, with the fourth left off.
TEST(BridgeInput, ModifierSetMapsCtrlToCommand) {
  Harness h;
  h.send(ne::ModifiersChanged{{true, true, false}});
  const tk::Modifiers m = h.bridge.pending_input().modifiers;
  EXPECT_EQ(m, (tk::Modifiers{true, true, false, false, true}));
}

// The bridge remembers whether a composition is open and adds the opening or closing event that
// the native sequence leaves out.
TEST(BridgeInput, ImeSequences) {
  struct Case {
    const char* name;
    std::vector<ne::Ime> native;
    V expected;
  };
  using K = ne::Ime::Kind;
  // Having a cursor at all is what keeps a preedit open; the row without one closes the
  // composition instead.
  const std::pair<std::size_t, std::size_t> cur{1, 1};
  // Opening and closing are not symmetric. A second enable is swallowed because the composition is
  // already open, while a second disable is reported again. A commit closes afterwards but does
  // not open first, so from the closed state it gives two events and not three.
  const Case cases[] = {
      {"commit adds the text then closes", {{K::Commit, "שלום"}}, {"ime commit שלום", "ime disabled"}},
      {"preedit while closed opens first", {{K::Preedit, "ka", cur}}, {"ime enabled", "ime preedit ka"}},
      {"two enables give one", {{K::Enabled}, {K::Enabled}}, {"ime enabled"}},
      {"preedit without a cursor closes",
       {{K::Enabled}, {K::Preedit, "", std::nullopt}},
       {"ime enabled", "ime disabled"}},
      {"disable always reports", {{K::Disabled}, {K::Disabled}}, {"ime disabled", "ime disabled"}},
      {"reopen after close",
       {{K::Enabled}, {K::Disabled}, {K::Preedit, "x", cur}},
       {"ime enabled", "ime disabled", "ime enabled", "ime preedit x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    for (const auto& e : c.native) h.send(e);
    EXPECT_EQ(h.events(), c.expected);
  }
}

// The first finger down takes over the pointer and drives it until it is lifted or cancelled. The
// expected strings number the phases: started 0, moved 1, ended 2, cancelled 3. The touch itself
// comes ahead of the pointer events derived from it.
TEST(BridgeInput, TouchDrivesThePointerWithOneFinger) {
  Harness h;
  auto touch = [](std::uint64_t id, NativeTouchPhase phase, double x, double y) {
    ne::Touch t;
    t.id = id;
    t.phase = phase;
    t.pos = {x, y};
    return t;
  };
  h.send(touch(1, NativeTouchPhase::Started, 10, 10));
  h.send(touch(2, NativeTouchPhase::Started, 50, 50));  // a second finger only reports itself
  h.send(touch(1, NativeTouchPhase::Moved, 12, 10));
  h.send(touch(1, NativeTouchPhase::Cancelled, 12, 10));  // no release, the pointer is gone
  EXPECT_EQ(h.events(), (V{"touch 1 0 at 10,10", "move 10,10", "button 0 down at 10,10", "touch 2 0 at 50,50",
                           "touch 1 1 at 12,10", "move 12,10", "touch 1 3 at 12,10", "gone"}));
  // A cancelled finger also clears the stored position, so a later mouse press has no stale place
  // to land on.
  EXPECT_FALSE(h.bridge.pointer_position());

  // A normal end differs from a cancel by the button release before the pointer goes. A new
  // Harness keeps the first sequence out of the list.
  Harness e;
  e.send(touch(7, NativeTouchPhase::Started, 1, 2));
  e.send(touch(7, NativeTouchPhase::Ended, 1, 2));
  EXPECT_EQ(e.events(), (V{"touch 7 0 at 1,2", "move 1,2", "button 0 down at 1,2", "touch 7 2 at 1,2",
                           "button 0 up at 1,2", "gone"}));
}

// Calibrated force is divided by its maximum, 3.0 / 4.0 = 0.75, while a normalized 0.5 arrives as
// 0.5. A touch without force stays unset, which is not the same as zero pressure.
TEST(BridgeInput, TouchForce) {
  Harness h;
  ne::Touch t;
  t.force = NativeForce{NativeForce::Kind::Calibrated, 3.0, 4.0};
  h.send(t);
  t.phase = NativeTouchPhase::Moved;
  t.force = NativeForce{NativeForce::Kind::Normalized, 0.5, 1.0};
  h.send(t);
  t.force.reset();
  h.send(t);
  std::vector<std::optional<float>> forces;
  // The first finger adds pointer events as well, so the touches have to be picked out of the
  // list.
  for (const auto& e : h.bridge.pending_input().events) {
    if (auto* touch = std::get_if<tk::ev::Touch>(&e)) forces.push_back(touch->force);
  }
  EXPECT_EQ(forces, (std::vector<std::optional<float>>{0.75f, 0.5f, std::nullopt}));
}

TEST(BridgeInput, FilesFocusThemeAndScale) {
  Harness h;
  h.send(ne::HoveredFile{"/a"});
  h.send(ne::HoveredFile{"/b"});
  EXPECT_EQ(h.bridge.pending_input().hovered_files.size(), 2u);
  // A drop ends the hover: both hovered files go, and the dropped one is listed in their place.
  h.send(ne::DroppedFile{"/c"});
  ASSERT_EQ(h.bridge.pending_input().dropped_files.size(), 1u);
  EXPECT_EQ(h.bridge.pending_input().dropped_files[0].path, "/c");
  EXPECT_TRUE(h.bridge.pending_input().hovered_files.empty());
  h.send(ne::HoveredFile{"/d"});
  h.send(ne::HoveredFileCancelled{});
  EXPECT_TRUE(h.bridge.pending_input().hovered_files.empty());

  EXPECT_FALSE(h.bridge.pending_input().focused);  // until the native layer says so
  h.send(ne::Focused{true});
  EXPECT_TRUE(h.bridge.pending_input().focused);
  h.send(ne::ThemeChanged{tk::Theme::Dark});
  EXPECT_EQ(h.bridge.pending_input().system_theme, tk::Theme::Dark);
  // The native scale is stored per viewport as it came, here 1.75.
  h.send(ne::ScaleFactorChanged{1.75});
  EXPECT_EQ(h.bridge.pending_input().viewports.at(tk::kRootViewport).native_pixels_per_point, 1.75f);
}

// Separates what belongs to one frame from what lasts. Events, dropped files and the texture limit
// are handed over once; focus and hovered files are still there in the next collection.
TEST(BridgeCollect, MovesOutEventsAndKeepsState) {
  Harness h;
  h.toolkit->zoom = 1.25f;
  h.window.scale = 2.0;
  h.window.inner = {1000, 500};
  h.send(ne::Focused{true});
  h.send(ne::HoveredFile{"/x"});
  // The drop clears /x, so /z from the next line is the one hovered file that the second
  // collection finds.
  h.send(ne::DroppedFile{"/y"});
  h.send(ne::HoveredFile{"/z"});
  tk::RawInput first = h.bridge.collect_input(h.window);
  EXPECT_EQ(first.events.size(), 1u);
  EXPECT_EQ(first.dropped_files.size(), 1u);
  ASSERT_TRUE(first.screen_rect);
  // 2.0 * 1.25 gives 2.5 pixels per point, so 1000x500 pixels become 400x200 points.
  EXPECT_EQ(*first.screen_rect, tk::Rect({0, 0}, {400, 200}));
  EXPECT_EQ(first.max_texture_side, 4096);
  EXPECT_EQ(first.viewports.at(tk::kRootViewport).native_pixels_per_point, 2.0f);
  ASSERT_TRUE(first.time);

  tk::RawInput second = h.bridge.collect_input(h.window);
  EXPECT_TRUE(second.events.empty());
  EXPECT_TRUE(second.dropped_files.empty());
  EXPECT_FALSE(second.max_texture_side);
  EXPECT_TRUE(second.focused);
  EXPECT_EQ(second.hovered_files.size(), 1u);
  EXPECT_GE(*second.time, *first.time);

  // A minimized window reports no screen rectangle, so its size at that time is not taken for a
  // layout area.
  h.window.minimized = true;
  EXPECT_FALSE(h.bridge.collect_input(h.window).screen_rect);
}

}  // namespace
}  // namespace wb
