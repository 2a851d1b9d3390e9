/*
 * Checks that the main layout keeps a rectangle free for the call window while a call is shown,
 * and that the frame moves the separate window onto it. One test draws the layout alone and reads
 * the rectangle in points; another runs whole frames with hooks that record the placement in
 * pixels; the last one leaves the call by its button. All start from at_the_call, which opens a
 * group and its call on a signed-in application.
 */
#include "chat/call_view.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "chat/main_layout.hpp"
#include "tests/unit/chat/fake_call_window.hpp"
#include "tests/unit/chat/main_window_fixture.hpp"

namespace {

using chattest::MainWindowTest;
using ui::WidgetKey;

// Records where the frame puts the call window.
class PlacingWindow : public app::WindowHooks {
 public:
  // Every lookup succeeds, so the frame can place a window without a real one existing.
  std::optional<unsigned long> find_call_window(const std::string&, pid_t) override { return 7; }
  void place_window(unsigned long, int x, int y, int width, int height) override {
    placed.push_back(fmt::format("{} {} {} {}", x, y, width, height));
  }
  std::vector<std::string> placed;
};

class CallView : public MainWindowTest {
 protected:
  // A group call shown at its place: the group selected with its text channel open.
  app::ChatApp& at_the_call(bool members) {
    auto& a = signed_in();
    auto g = group(5, {channel(50), channel(51, "voice")}, "Chess club");
    g.channels[1].name = "Lounge";
    g.members = {1, 2};
    a.servers.push_back(g);
    a.show_members = members;
    // The session has no process behind it. That is enough for the layout to show the call in its
    // connecting state.
    a.call_session = calls::CallSession{};
    a.call_session->channel_id = 51;
    a.call_session->title = "Lounge \u00b7 Chess club";
    a.show_call_conversation();
    return a;
  }
};

TEST_F(CallView, ItsBodyIsTheCallWindowsRectangle) {
  // The expected right edge follows from the window's width: 1120 - 26 = 1094, and with the member
  // panel 1400 - 26 - 246 = 1128.
  struct Case {
    const char* about;
    tk::Vec2 window;
    bool members;
    float centre_right;  // in points
  } cases[] = {
      {"the usual window", {1120, 760}, false, 1120 - 26},
      {"a wide window with the member panel", {1400, 900}, true, 1400 - 26 - 246},
      {"the smallest window", {820, 520}, false, 820 - 26},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.about);
    auto& a = at_the_call(c.members);
    ASSERT_EQ(chat::centre_view(a), chat::CentreView::Call);
    frames.set_screen(c.window);
    const auto draw = [&](tk::Ui& ui) {
      chat::main_layout(ui, frames.palette(), a, tk::Rect({0, 0}, c.window));
    };
    frames.frame_ui(draw);
    // The columns before the centre add up to 358, so in the usual window the body runs from 359
    // to 1093 across and from 123 to 760 - 26 - 12 = 722 down.
    const float left = 26 + 64 + 10 + 248 + 10;
    const float inner_top = 70, inner_bottom = c.window.y - 26;
    ASSERT_TRUE(a.call_window_rect.has_value());
    EXPECT_FLOAT_EQ(a.call_window_rect->left, left + 1);
    EXPECT_FLOAT_EQ(a.call_window_rect->top, inner_top + 53);
    EXPECT_FLOAT_EQ(a.call_window_rect->right, c.centre_right - 1);
    EXPECT_FLOAT_EQ(a.call_window_rect->bottom, inner_bottom - 12);

    // The header: the title after the speaker icon, "Leave call" at its right end.
    // The voice bar shows the title too; the header's is the one in the centre.
    std::optional<tk::Rect> title;
    for (const auto& t : frames.record().texts_containing("Lounge \u00b7 Chess club")) {
      if (t.rect.left() > left) title = t.rect;
    }
    ASSERT_TRUE(title.has_value());
    EXPECT_FLOAT_EQ(title->left(), left + 43);
    EXPECT_NEAR(title->center().y, inner_top + 26, 0.5);
    const auto leave = frames.rect_of(WidgetKey("call-leave"));
    ASSERT_TRUE(leave.has_value());
    EXPECT_FLOAT_EQ(leave->right(), c.centre_right - 10);
    // Until the call window covers it, the body says it is connecting.
    const auto connecting = text_rect("Connecting\u2026");
    ASSERT_TRUE(connecting.has_value());
    EXPECT_NEAR(connecting->center().x, (left + 1 + c.centre_right - 1) / 2, 0.5);
    // The next pass sets up a call of its own, so this one is ended first.
    a.end_call();
  }
}

TEST_F(CallView, TheFramePlacesTheCallWindowOverTheBodyInPixels) {
  struct Case {
    float pixels_per_point;
    const char* placed;
  } cases[] = {
      // (359, 123)–(1093, 722) in points.
      {1.0f, "359 123 734 599"},
      {1.5f, "539 185 1101 898"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixels_per_point);
    auto& a = at_the_call(false);
    auto hooks = std::make_shared<PlacingWindow>();
    a.window_hooks = hooks;
    chattest::FakeCallWindow window;
    window.run_in(a, 51, "Lounge \u00b7 Chess club");
    a.show_call_conversation();
    frames.set_pixels_per_point(c.pixels_per_point);
    show(a);
    ASSERT_FALSE(hooks->placed.empty());
    // The pixels fit rounding each edge and then subtracting. At 1.5 the left edge 538.5 becomes
    // 539 and the right 1639.5 becomes 1640, a width of 1101; the top 184.5 becomes 185 and the
    // bottom is 1083, a height of 898.
    EXPECT_EQ(hooks->placed.back(), c.placed);
    // The layout only leaves the rectangle for the frame to pick up. The test above can still read
    // it because it draws no whole frame.
    EXPECT_FALSE(a.call_window_rect.has_value()) << "the frame takes the rectangle";

    // Away from the call's place nothing asks for the window: it is parked.
    a.selection = app::Selection::home();
    run(a);
    // Parking moves the window far outside the visible area and gives it a fixed size that does
    // not depend on the scale.
    EXPECT_EQ(hooks->placed.back(), "-32000 -32000 800 500");
    a.end_call();
  }
}

TEST_F(CallView, LeaveCallEndsTheCall) {
  auto& a = at_the_call(false);
  chattest::FakeCallWindow window;
  window.run_in(a, 51, "Lounge \u00b7 Chess club");
  a.show_call_conversation();
  show(a);
  ASSERT_TRUE(click(a, WidgetKey("call-leave")));
  EXPECT_FALSE(a.call_session.has_value());
  // The group stays selected, so the centre falls back to its conversation.
  EXPECT_EQ(chat::centre_view(a), chat::CentreView::Conversation);
  // Another frame is run so that the check looks at what is painted once the call is over.
  run(a);
  EXPECT_FALSE(painted("Connecting\u2026"));
}

}  // namespace
