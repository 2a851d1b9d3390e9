/*
 * Checks how key presses are consumed and how keyboard focus moves between widgets. Key events and
 * pointer input are queued on the driver, and the next frame draws the widgets, which may use a
 * press up before code drawn later can read it. Focus is kept in the context's memory by widget
 * id, so tests set it there between frames and read it back after one, while the responses tell
 * what the widgets saw. Most focus tests draw a first frame before they ask for focus or press
 * anything.
 */
#include <gtest/gtest.h>

#include "frame_driver.hpp"

namespace {

using tktest::FrameDriver;

TEST(Keys, ConsumedKeyIsNotSeenByALaterWidget) {
  FrameDriver d;
  // The step calls the draw function once per frame it runs, so the flags gather with |= and a
  // later frame without the key cannot erase a result.
  bool first_took = false, later_saw = false, later_saw_other = false;
  d.key(tk::Key::Enter);
  d.key(tk::Key::A);
  // Each keystroke has a frame of its own; over the frames the window runs for them:
  d.step_ui([&](tk::Ui& ui) {
    first_took |= ui.input().consume_key({}, tk::Key::Enter);
    later_saw |= ui.input().key_pressed(tk::Key::Enter);
    later_saw_other |= ui.input().key_pressed(tk::Key::A);
  });
  EXPECT_TRUE(first_took);
  EXPECT_FALSE(later_saw);
  EXPECT_TRUE(later_saw_other);
}

TEST(Keys, ConsumeMatchesModifiersExactly) {
  FrameDriver d;
  d.key(tk::Key::Enter, true, tk::Modifiers{.shift = true});
  // Both start as the opposite of what is expected, so the test fails if the draw function is not
  // run. The plain attempt comes first and must leave the Shift press in place for the second.
  bool plain = true, shifted = false;
  d.frame_ui([&](tk::Ui& ui) {
    plain = ui.input().consume_key({}, tk::Key::Enter);
    shifted = ui.input().consume_key({.shift = true}, tk::Key::Enter);
  });
  EXPECT_FALSE(plain);
  EXPECT_TRUE(shifted);
}

TEST(Keys, ConsumeWithIgnoredModifiersTakesEveryPressTheyAllow) {
  struct Case {
    const char* name;
    tk::Modifiers held;
    bool taken;
  };
  // Alt and Shift are passed as ignored, so they may be held or not. Other modifiers still have to
  // match the empty set, and Ctrl blocks the match even when Shift is held with it.
  const Case cases[] = {
      {"plain", {}, true},
      {"shift", {.shift = true}, true},
      {"alt", {.alt = true}, true},
      {"shift and alt", {.alt = true, .shift = true}, true},
      {"ctrl", {.ctrl = true}, false},
      {"command", {.command = true}, false},
      {"ctrl and shift", {.ctrl = true, .shift = true}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameDriver d;
    d.key(tk::Key::Escape, true, c.held);
    d.key(tk::Key::Escape, true, c.held);  // an auto-repeat goes with it
    bool taken = false, left = false;
    d.frame_ui([&](tk::Ui& ui) {
      taken = ui.input().consume_key({}, tk::Key::Escape, {.alt = true, .shift = true});
      left = ui.input().key_pressed(tk::Key::Escape);
    });
    // A press that is not taken must still be readable afterwards, so the two results are
    // opposites.
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(left, !c.taken);
  }
}

TEST(Keys, HeldKeyRepeatsAndEachRepeatCountsAsAPress) {
  FrameDriver d;
  std::vector<bool> pressed, repeat;
  // The driver queues each key event with its repeat flag off, so a true value here was worked out
  // from the key still being down. The second press has no release before it and counts as a
  // repeat; the fourth follows a release and is a fresh press.
  auto draw = [&](tk::Ui& ui) {
    pressed.push_back(ui.input().key_pressed(tk::Key::Escape));
    bool r = false;
    for (const auto& e : ui.input().events()) {
      if (const auto* k = std::get_if<tk::ev::Key>(&e)) r = r || k->repeat;
    }
    repeat.push_back(r);
  };
  d.key(tk::Key::Escape);
  d.frame_ui(draw);
  d.key(tk::Key::Escape);  // the system's auto-repeat
  d.frame_ui(draw);
  d.key(tk::Key::Escape, false);
  d.frame_ui(draw);
  d.key(tk::Key::Escape);
  d.frame_ui(draw);
  EXPECT_EQ(pressed, (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(repeat, (std::vector<bool>{false, true, false, false}));
}

// Three focusable fields in a row.
struct Fields {
  // Each draw overwrites the responses of the fields it draws. With draw_third off, the last entry
  // keeps its old value.
  tk::Response r[3];
  bool draw_third = true;
  void draw(tk::Ui& ui) {
    // The fields are 30 high and start 40 apart: 10 to 40, 50 to 80 and 90 to 120.
    for (int i = 0; i < (draw_third ? 3 : 2); ++i) {
      r[i] = ui.interact(tk::Rect::from_min_size({10, 10 + 40.0f * i}, {200, 30}), tk::Id("field", i),
                         tk::Sense::click_focusable());
    }
  }
};

TEST(Focus, TabWalksTheFocusRingBothWays) {
  FrameDriver d;
  Fields f;
  auto draw = [&](tk::Ui& ui) { f.draw(ui); };
  d.frame_ui(draw);
  EXPECT_FALSE(d.ctx().memory().focused());
  struct Step {
    tk::Modifiers mods;
    int expected;
  };
  // With nothing focused the first Tab goes to field 0. The fourth wraps from 2 to 0, and
  // Shift+Tab wraps back from 0 to 2 before it steps to 1.
  const Step steps[] = {{{}, 0}, {{}, 1}, {{}, 2}, {{}, 0}, {{.shift = true}, 2}, {{.shift = true}, 1}};
  for (const auto& s : steps) {
    d.key(tk::Key::Tab, true, s.mods);
    d.frame_ui(draw);
    EXPECT_EQ(d.ctx().memory().focused(), tk::Id("field", s.expected));
  }
  // No key is queued here. Focus already moved to field 1 in the frame before, and its response
  // reports the gain in this one.
  d.frame_ui(draw);
  EXPECT_TRUE(f.r[1].gained_focus);
  d.frame_ui(draw);
  EXPECT_TRUE(f.r[1].has_focus);
  EXPECT_FALSE(f.r[1].gained_focus) << "gained is reported on one frame only";
}

TEST(Focus, GainedAndLostAreReportedOnTheNextFrame) {
  FrameDriver d;
  Fields f;
  auto draw = [&](tk::Ui& ui) { f.draw(ui); };
  d.frame_ui(draw);
  d.ctx().memory().request_focus(tk::Id("field", 1));
  d.frame_ui(draw);
  EXPECT_TRUE(f.r[1].gained_focus);
  // The request is made between frames, so the next frame reports both sides of the change: field
  // 1 loses and field 2 gains.
  d.ctx().memory().request_focus(tk::Id("field", 2));
  d.frame_ui(draw);
  EXPECT_TRUE(f.r[1].lost_focus);
  EXPECT_TRUE(f.r[2].gained_focus);
}

TEST(Focus, PressTakesFocusAndAPressElsewhereDropsIt) {
  FrameDriver d;
  Fields f;
  auto draw = [&](tk::Ui& ui) { f.draw(ui); };
  d.move({50, 60});  // field 1
  d.frame_ui(draw);
  d.frame_ui(draw);
  d.press();
  d.frame_ui(draw);
  EXPECT_EQ(d.ctx().memory().focused(), tk::Id("field", 1));
  d.release();
  d.frame_ui(draw);
  // The point is outside all three fields but still inside the screen area, so the press lands on
  // no focusable widget. The move alone has no effect that is checked; focus is read after the
  // press.
  d.move({500, 500});
  d.frame_ui(draw);
  d.press();
  d.frame_ui(draw);
  EXPECT_FALSE(d.ctx().memory().focused());
}

TEST(Focus, FocusedWidgetThatIsNoLongerDrawnLosesFocus) {
  FrameDriver d;
  Fields f;
  auto draw = [&](tk::Ui& ui) { f.draw(ui); };
  d.frame_ui(draw);
  d.ctx().memory().request_focus(tk::Id("field", 2));
  d.frame_ui(draw);
  // Focus is read right after the first frame without the field, so it has to be dropped by the
  // end of that frame.
  f.draw_third = false;
  d.frame_ui(draw);
  EXPECT_FALSE(d.ctx().memory().focused());
}

TEST(Focus, EnterOrSpaceClicksTheFocusedButtonOnly) {
  struct Case {
    tk::Key key;
    tk::Sense sense;
    bool clicks;
  };
  const Case cases[] = {
      {tk::Key::Enter, tk::Sense::click_focusable(), true},
      {tk::Key::Space, tk::Sense::click_focusable(), true},
      {tk::Key::A, tk::Sense::click_focusable(), false},
      {tk::Key::Enter, tk::Sense::text_field(), false},  // a text field handles Enter itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(tk::key_name(c.key)));
    FrameDriver d;
    tk::Response r;
    bool key_left = false;
    auto draw = [&](tk::Ui& ui) {
      // The widget must be drawn before the key is read. If Enter or Space clicks it, the press is
      // used up and the read below finds nothing; otherwise the press is still there for other
      // code.
      r = ui.interact(tk::Rect({0, 0}, {50, 50}), tk::Id("b"), c.sense);
      key_left = ui.input().key_pressed(c.key);
    };
    d.frame_ui(draw);
    d.ctx().memory().request_focus(tk::Id("b"));
    d.key(c.key);
    d.frame_ui(draw);
    EXPECT_EQ(r.clicked(), c.clicks);
    EXPECT_EQ(key_left, !c.clicks) << "a key that clicked is used up";
  }
}

TEST(Focus, APressOnATabOnlyWidgetLeavesTheFocusWhereItWas) {
  FrameDriver d;
  tk::Response field, button;
  auto draw = [&](tk::Ui& ui) {
    field = ui.interact(tk::Rect({0, 0}, {200, 30}), tk::Id("field"), tk::Sense::text_field());
    button = ui.interact(tk::Rect({0, 40}, {50, 70}), tk::Id("chip"), tk::Sense::click_tab_focusable());
  };
  d.frame_ui(draw);
  d.ctx().memory().request_focus(tk::Id("field"));
  // The point is inside the chip, which spans (0, 40) to (50, 70), and below the field, which ends
  // at y 30.
  d.move({25, 55});
  d.frame_ui(draw);
  d.press();
  d.frame_ui(draw);
  d.release();
  d.frame_ui(draw);
  EXPECT_TRUE(button.clicked());
  EXPECT_EQ(d.ctx().memory().focused(), tk::Id("field"));
  d.key(tk::Key::Space);
  d.frame_ui(draw);
  EXPECT_FALSE(button.clicked()) << "Space belongs to the field, not to the widget pressed last";

  // Tab still reaches it, and then Enter clicks it.
  d.key(tk::Key::Tab);
  // The chip is drawn right after the focused field, so one Tab is enough to reach it.
  d.frame_ui(draw);
  EXPECT_EQ(d.ctx().memory().focused(), tk::Id("chip"));
  d.key(tk::Key::Enter);
  d.frame_ui(draw);
  EXPECT_TRUE(button.clicked());
}

}  // namespace
