// The frame step: what the window shows after a batch of input is the state as it is, with no
// further input, and every event of the batch reaches the widget it was meant for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_driver.hpp"
#include "toolkit/text_edit.hpp"

namespace {

using tktest::FrameDriver;

const tk::Rect kLabel({0, 0}, {200, 30});
const tk::Rect kToggle({0, 100}, {200, 130});
const tk::Rect kOther({0, 200}, {200, 230});
const tk::Rect kField({0, 300}, {400, 330});

tk::Response button(tk::Ui& ui, const tk::Rect& r, const char* key) {
  return ui.interact(r, tk::Id(key), tk::Sense::click_only());
}

// A toggle whose state is shown by a widget drawn before it, so a click changes the frame's
// earlier part only in the frame after.
struct LateToggle {
  bool on = false;
  std::string shown_in_last_frame;
  int clicks = 0;

  void draw(tk::Ui& ui) {
    shown_in_last_frame = on ? "on" : "off";
    ui.painter().rect_filled(kLabel, 0, on ? tk::Color32::kWhite : tk::Color32::kBlack);
    if (button(ui, kToggle, "toggle").clicked()) {
      on = !on;
      ++clicks;
    }
  }
};

TEST(FrameStep, AClickThatChangesAnEarlierPartEndsInAFrameThatShowsIt) {
  FrameDriver d;
  LateToggle t;
  auto draw = [&](tk::Ui& ui) { t.draw(ui); };
  d.step_ui(draw);
  d.move(kToggle.center());
  d.step_ui(draw);
  d.press();
  d.step_ui(draw);
  d.release();
  const tk::FrameStep step = d.step_ui(draw);
  EXPECT_EQ(t.clicks, 1);
  EXPECT_EQ(t.shown_in_last_frame, "on") << "the shown frame still held the old state";
  EXPECT_TRUE(step.settled);
  EXPECT_EQ(step.frames, 3) << "the click's frame, the one that shows it, the one that confirms it";
}

TEST(FrameStep, AFrameThatKeepsChangingStopsAtTheBound) {
  FrameDriver d;
  int n = 0;
  const tk::FrameStep step = d.step_ui([&](tk::Ui& ui) {
    ++n;
    ui.painter().rect_filled(tk::Rect({0, 0}, {float(n), 10}), 0, tk::Color32::kWhite);
  });
  EXPECT_FALSE(step.settled);
  EXPECT_EQ(step.frames, 1 + tk::kMaxSettleFrames);
}

TEST(FrameStep, AStillPictureCostsOneFrameToConfirm) {
  FrameDriver d;
  const tk::FrameStep step = d.step_ui([&](tk::Ui& ui) { button(ui, kToggle, "toggle"); });
  EXPECT_TRUE(step.settled);
  EXPECT_EQ(step.frames, 2);
}

TEST(FrameStep, OutputOfEveryFrameIsKept) {
  FrameDriver d;
  int frame = 0;
  const tk::FrameStep step = d.step([&](tk::Context& c) {
    ++frame;
    if (frame == 1) {
      c.open_url(tk::OpenUrl{"https://quorb.chat/", false});
      c.copy_text("copied");
      c.send_viewport_cmd(tk::cmd::Focus{});
      c.request_repaint_after(std::chrono::milliseconds(400));
    }
  });
  ASSERT_TRUE(step.output.platform_output.open_url);
  EXPECT_EQ(step.output.platform_output.open_url->url, "https://quorb.chat/");
  EXPECT_EQ(step.output.platform_output.copied_text, "copied");
  EXPECT_EQ(step.output.viewport_commands.size(), 1u);
  ASSERT_TRUE(step.output.repaint_after) << "a request for later outlives the frames after it";
  EXPECT_GT(*step.output.repaint_after, 0.3);
}

// Move, press and release in one batch, as scripted input and slow links deliver them: the
// click lands on the widget under the new position, even where widgets may overlap.
TEST(FrameStep, ABurstOfMovePressAndReleaseIsOneClickWhereItLands) {
  struct Case {
    const char* name;
    std::vector<tk::Event> burst;
    int on_toggle, on_other;
  };
  const tk::Vec2 at = kToggle.center();
  const Case cases[] = {
      {"move, press, release",
       {tk::ev::PointerMoved{at}, tk::ev::PointerButton{at, {}, true, {}},
        tk::ev::PointerButton{at, {}, false, {}}},
       1,
       0},
      {"two clicks",
       {tk::ev::PointerMoved{at}, tk::ev::PointerButton{at, {}, true, {}},
        tk::ev::PointerButton{at, {}, false, {}}, tk::ev::PointerButton{at, {}, true, {}},
        tk::ev::PointerButton{at, {}, false, {}}},
       2,
       0},
      {"press and release without a move first",
       {tk::ev::PointerButton{at, {}, true, {}}, tk::ev::PointerButton{at, {}, false, {}}},
       1,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameDriver d;
    int toggle = 0, other = 0;
    auto draw = [&](tk::Ui& ui) {
      if (button(ui, kOther, "other").clicked()) ++other;
      if (button(ui, kToggle, "toggle").clicked()) ++toggle;
    };
    d.move(kOther.center());  // hovering another widget first
    d.step_ui(draw);
    for (const auto& e : c.burst) d.event(e);
    const tk::FrameStep step = d.step_ui(draw);
    EXPECT_EQ(toggle, c.on_toggle);
    EXPECT_EQ(other, c.on_other);
    EXPECT_TRUE(step.settled);
  }
}

TEST(FrameStep, HoverShowsAtTheFirstMove) {
  FrameDriver d;
  bool hovered_toggle = false, hovered_label = false;
  auto draw = [&](tk::Ui& ui) {
    hovered_label = ui.interact(kLabel, tk::Id("label"), tk::Sense::hover()).hovered;
    hovered_toggle = button(ui, kToggle, "toggle").hovered;
  };
  d.move(kLabel.center());
  d.step_ui(draw);
  ASSERT_TRUE(hovered_label);
  d.move(kToggle.center());
  d.step_ui(draw);
  EXPECT_TRUE(hovered_toggle) << "an overlap-allowing widget judged by the last frame's hover";
  EXPECT_FALSE(hovered_label);
}

// A button that hands the focus to a field drawn before it, the way Reply focuses the composer.
struct FocusingButton {
  std::string text;
  bool ask = false;

  void draw(tk::Ui& ui) {
    tk::Ui row = ui.child_ui(kField, tk::Direction::TopDown);
    tk::TextEdit::singleline(text).id(tk::Id("field")).desired_width(kField.width()).show(row);
    if (button(ui, kToggle, "reply").clicked()) ui.memory().request_focus(tk::Id("field"));
  }
};

TEST(FrameStep, KeysTypedRightAfterAClickReachTheFieldItFocused) {
  FrameDriver d;
  FocusingButton f;
  auto draw = [&](tk::Ui& ui) { f.draw(ui); };
  d.step_ui(draw);
  d.move(kToggle.center());
  d.press();
  d.release();
  for (const char* c : {"x", "y", "z"}) {
    d.key(tk::Key::X);  // the key that typed it; which one does not matter here
    d.text(c);
    d.key(tk::Key::X, false);
  }
  d.step_ui(draw);
  EXPECT_EQ(f.text, "xyz");
}

TEST(FrameStep, TabThenTypingGoesToTheNextField) {
  FrameDriver d;
  std::string a, b;
  auto draw = [&](tk::Ui& ui) {
    tk::Ui top = ui.child_ui(tk::Rect({0, 0}, {300, 30}), tk::Direction::TopDown);
    tk::TextEdit::singleline(a).id(tk::Id("a")).desired_width(300).show(top);
    tk::Ui below = ui.child_ui(tk::Rect({0, 40}, {300, 70}), tk::Direction::TopDown);
    tk::TextEdit::singleline(b).id(tk::Id("b")).desired_width(300).show(below);
  };
  d.step_ui(draw);
  d.ctx().memory().request_focus(tk::Id("a"));
  d.text("1");
  d.key(tk::Key::Tab);
  d.key(tk::Key::Tab, false);
  d.text("2");
  d.step_ui(draw);
  EXPECT_EQ(a, "1");
  EXPECT_EQ(b, "2");
}

// A new screen whose field asks for the focus after a widget of the old screen held it: what was
// typed in the frame the screen changed goes to the new field, not to nothing.
TEST(FrameStep, TextTypedWhileTheApplicationMovesTheFocusIsNotLost) {
  FrameDriver d;
  bool second_screen = false;
  std::string code;
  auto draw = [&](tk::Ui& ui) {
    if (!second_screen) {
      ui.interact(kToggle, tk::Id("go"), tk::Sense::click_focusable());
      return;
    }
    tk::Ui row = ui.child_ui(kField, tk::Direction::TopDown);
    tk::TextEdit::singleline(code).id(tk::Id("code")).desired_width(kField.width()).show(row);
    if (!ui.memory().focused()) ui.memory().request_focus(tk::Id("code"));
  };
  d.step_ui(draw);
  d.ctx().memory().request_focus(tk::Id("go"));
  d.step_ui(draw);
  second_screen = true;  // a worker's answer, applied at the start of the next frame
  d.text("1");
  d.text("2");
  d.step_ui(draw);
  EXPECT_EQ(code, "12");
}

TEST(FrameStep, TheClickThatFocusesTheWindowAlsoActs) {
  FrameDriver d;
  int clicks = 0;
  auto draw = [&](tk::Ui& ui) {
    if (button(ui, kToggle, "toggle").clicked()) ++clicks;
  };
  d.set_window_focused(false);
  d.step_ui(draw);
  // X11 delivers the press before the focus.
  d.move(kToggle.center());
  d.press();
  d.event(tk::ev::WindowFocused{true});
  d.set_window_focused(true);
  d.release();
  d.step_ui(draw);
  EXPECT_EQ(clicks, 1);
}

TEST(FrameStep, LosingTheWindowFocusReleasesTheButtons) {
  FrameDriver d;
  bool down = true;
  auto draw = [&](tk::Ui& ui) { down = ui.input().pointer().down[0]; };
  d.move(kToggle.center());
  d.press();
  d.step_ui(draw);
  ASSERT_TRUE(down);
  d.event(tk::ev::WindowFocused{false});
  d.set_window_focused(false);
  d.step_ui(draw);
  EXPECT_FALSE(down);
}

}  // namespace
