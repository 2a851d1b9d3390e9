/*
 * Draws the signed-in window with a group call in place and checks the bar shown for that call:
 * when it appears, where it sits, what its two click targets do and how a long title is cut. Each
 * test builds its state with in_a_group_call and then draws with show, because the rectangles and
 * texts it reads, and the widgets it clicks, come from a drawn frame. Calling a test's state
 * changes after show needs another frame before the drawing is checked again.
 */
#include "chat/voice_bar.hpp"

#include <gtest/gtest.h>

#include "chat/main_layout.hpp"
#include "tests/unit/chat/fake_call_window.hpp"
#include "tests/unit/chat/main_window_fixture.hpp"

namespace {

using chattest::MainWindowTest;
using ui::WidgetKey;

// Window coordinates: kLs is 100 and kRs is 348, so the bar's clickable part runs from 108 to 298
// and the leave button from 304 to 340.
constexpr float kLs = 26 + 64 + 10, kRs = kLs + 248;
constexpr float kInnerBottom = 760 - 26;

class VoiceBar : public MainWindowTest {
 protected:
  // A group with a text and a voice channel, its call starting; the window shows home.
  app::ChatApp& in_a_group_call() {
    auto& a = signed_in();
    a.servers.push_back(group(5, {channel(50), channel(51, "voice")}, "Chess club"));
    a.servers[0].channels[1].name = "Lounge";
    a.call_session = calls::CallSession{};
    a.call_session->channel_id = 51;
    a.call_session->title = "Lounge \u00b7 Chess club";
    return a;
  }
};

TEST_F(VoiceBar, ShowsWhileACallExistsStartingOrRunning) {
  struct Case {
    const char* about;
    bool call;
    bool running;
  } cases[] = {
      {"no call", false, false},
      {"a call whose window is still being started", true, false},
      {"a running call", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.about);
    auto& a = in_a_group_call();
    chattest::FakeCallWindow window;
    if (!c.call) a.call_session.reset();
    if (c.running) window.run_in(a, 51, "Lounge \u00b7 Chess club");
    show(a);
    EXPECT_EQ(drawn(WidgetKey("voice-bar")), c.call);
    EXPECT_EQ(drawn(WidgetKey("voice-bar-leave")), c.call);
    const auto connected = text_rect("Voice connected");
    ASSERT_EQ(connected.has_value(), c.call);
    // Without a call there is no text rectangle, so the position checks below must not dereference
    // it.
    if (!c.call) continue;
    EXPECT_FLOAT_EQ(connected->left(), kLs + 18);
    EXPECT_NEAR(connected->center().y, kInnerBottom - 96, 0.5);
    const auto title = text_rect("Lounge \u00b7 Chess club");
    ASSERT_TRUE(title.has_value());
    EXPECT_FLOAT_EQ(title->left(), kLs + 18);
    EXPECT_FLOAT_EQ(title->top(), kInnerBottom - 87);
    EXPECT_EQ(frames.rect_of(WidgetKey("voice-bar-leave")),
              tk::Rect({kRs - 44, kInnerBottom - 88 - 18}, {kRs - 8, kInnerBottom - 88 + 18}));
    EXPECT_EQ(frames.rect_of(WidgetKey("voice-bar")),
              tk::Rect({kLs + 8, kInnerBottom - 108}, {kRs - 50, kInnerBottom - 68}));
    a.end_call();
  }
}

TEST_F(VoiceBar, LeaveEndsTheCallAndTheBarBringsItsConversationBack) {
  struct Case {
    const char* button;
    bool call_after;
    app::Selection selection_after;
  } cases[] = {
      {"voice-bar-leave", false, app::Selection::home()},
      {"voice-bar", true, app::Selection::group(5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    auto& a = in_a_group_call();
    show(a);
    ASSERT_EQ(chat::centre_view(a), chat::CentreView::Home);
    ASSERT_TRUE(click(a, WidgetKey(c.button)));
    EXPECT_EQ(a.call_session.has_value(), c.call_after);
    EXPECT_EQ(a.selection, c.selection_after);
    EXPECT_EQ(chat::centre_view(a), c.call_after ? chat::CentreView::Call : chat::CentreView::Home);
    // The click has changed the state; this frame makes the drawing follow it.
    run(a);
    EXPECT_EQ(drawn(WidgetKey("voice-bar")), c.call_after);
  }
}

TEST_F(VoiceBar, ALongTitleIsCutBeforeTheLeaveButton) {
  auto& a = in_a_group_call();
  a.call_session->title = std::string(300, 'x');
  show(a);
  // Searches for a fragment, since the drawn title is a shortened one and the full 300 characters
  // would not match.
  const auto cut = frames.record().texts_containing("xxxx");
  ASSERT_FALSE(cut.empty());
  // The limit is 288, ten short of the bar's right edge at 298, with half a pixel for rounding.
  EXPECT_LE(cut.front().rect.right(), kRs - 50 - 10 + 0.5f);
}

}  // namespace
