/*
 * Checks how the main window divides its space and what its centre shows as the selection, window
 * width, connection and call change. Tests either ask chat::main_regions and chat::centre_view
 * about the app state, or draw the window with show() and run() and look for painted texts and
 * widgets. They hold a reference to that state and change it in place. The two query functions see
 * a change at once, while the painted checks need another frame first.
 */
#include "chat/main_layout.hpp"

#include <gtest/gtest.h>

#include "tests/unit/chat/main_window_fixture.hpp"

namespace {

using chattest::MainWindowTest;
using ui::WidgetKey;

class MainLayout : public MainWindowTest {
 protected:
  // A group conversation open with the member panel switched on.
  app::ChatApp& group_open() {
    auto& a = signed_in();
    auto g = group(5, {channel(50), channel(51, "voice")}, "Chess club");
    g.members = {1, 2, 3};
    a.servers.push_back(g);
    a.show_members = true;
    // Channel 51 is a voice channel, so the one text channel, 50, is what opens here.
    a.select_server(5, false, 0);
    return a;
  }
};

TEST_F(MainLayout, MemberPanelNeedsAWideEnoughInnerAreaAndAnOpenGroupConversation) {
  struct Case {
    const char* about;
    // Margins take 26 on either side of the window: 952 leaves exactly 900, which is not enough,
    // and 953 leaves 901, which is.
    float window_width;
    bool members_on;
    bool close_conversation;
    bool go_home;
    bool shown;
  } cases[] = {
      {"inner area exactly 900", 952, true, false, false, false},
      {"inner area 901", 953, true, false, false, true},
      {"panel switched off", 1200, false, false, false, false},
      {"no conversation open", 1200, true, true, false, false},
      {"home selected", 1200, true, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.about);
    auto& a = group_open();
    a.show_members = c.members_on;
    if (c.close_conversation) a.open_channel.reset();
    if (c.go_home) a.selection = app::Selection::home();
    frames.set_screen({c.window_width, 760});
    show(a);
    EXPECT_EQ(painted("Members \u2014 3"), c.shown);
    if (c.shown) {
      // The panel is 236 wide at the inner right edge, and its title starts 16 in: for 953 that is
      // 927 - 236 + 16 = 707.
      const float inner_right = c.window_width - 26;
      EXPECT_FLOAT_EQ(text_rect("Members \u2014 3")->left(), inner_right - 236 + 16);
    }
  }
}

TEST_F(MainLayout, RegionsFollowTheWindowAndTheCall) {
  auto& a = group_open();
  const auto m = chat::main_regions(a, tk::Rect({0, 0}, {1200, 800}));
  EXPECT_EQ(m.inner, tk::Rect({26, 70}, {1174, 774}));
  EXPECT_EQ(m.rail, tk::Rect({26, 70}, {90, 774}));
  EXPECT_EQ(m.sidebar, tk::Rect({100, 70}, {348, 774}));
  ASSERT_TRUE(m.members.has_value());
  // The panel's 236 and a gap of 10 make the 246 taken from the right, so the centre ends at 928.
  EXPECT_EQ(m.centre, tk::Rect({358, 70}, {1174 - 246, 774}));
  EXPECT_FLOAT_EQ(m.sidebar_list.top(), 70 + 53);
  EXPECT_FLOAT_EQ(m.sidebar_list.bottom(), 774 - 60);
  // A call takes 56 more from the bottom of the list, which moves from 714 to 658.
  a.call_session = calls::CallSession{};
  EXPECT_FLOAT_EQ(chat::main_regions(a, tk::Rect({0, 0}, {1200, 800})).sidebar_list.bottom(), 774 - 60 - 56);
}

TEST_F(MainLayout, ASelectedGroupWithoutTextChannelsShowsHome) {
  auto& a = signed_in();
  a.servers.push_back(group(7, {channel(70, "voice")}, "Calls only"));
  a.show_members = true;
  show(a);
  ASSERT_TRUE(click(a, WidgetKey("rail", "srv", 7)));
  EXPECT_EQ(a.selection, app::Selection::group(7));
  EXPECT_FALSE(a.open_channel.has_value());
  EXPECT_EQ(chat::centre_view(a), chat::CentreView::Home);
  run(a);
  const auto home = text_rect("Home");
  ASSERT_TRUE(home.has_value());
  // The centre starts at 358, after the margin, rail, sidebar and two gaps; the title is 43
  // further in, at 401.
  EXPECT_FLOAT_EQ(home->left(), 26 + 64 + 10 + 248 + 10 + 43);
  EXPECT_FALSE(painted("Members \u2014 0"));
}

TEST_F(MainLayout, TheCentreShowsTheCallOnlyAtItsPlace) {
  auto& a = group_open();
  EXPECT_EQ(chat::centre_view(a), chat::CentreView::Conversation);
  a.call_session = calls::CallSession{};
  a.call_session->channel_id = 51;
  // The call runs in channel 51 but its place is conversation 50. The centre shows the call
  // because that place matches the open conversation, not because of the call's own channel.
  a.call_session->place =
      calls::CallPlace{static_cast<int>(app::Selection::Kind::Group), 5, std::optional<std::int64_t>(50)};
  EXPECT_EQ(chat::centre_view(a), chat::CentreView::Call);
  a.selection = app::Selection::home();
  EXPECT_EQ(chat::centre_view(a), chat::CentreView::Home) << "at home the centre is always the home view";
  a.select_server(5, false, 0);
  EXPECT_EQ(chat::centre_view(a), chat::CentreView::Conversation)
      << "opening a conversation clears the place";
}

TEST_F(MainLayout, ReconnectingPillFollowsTheConnection) {
  auto& a = signed_in();
  a.live_connected = false;
  show(a);
  const auto pill = text_rect("Reconnecting\u2026");
  ASSERT_TRUE(pill.has_value());
  const float centre_mid = (26 + 64 + 10 + 248 + 10 + (1120 - 26)) / 2.0f;
  // The pill begins 31 before its text and is 45 wider in all, leaving 14 after it. Its middle
  // must be that of the centre, (358 + 1094) / 2 = 726.
  EXPECT_NEAR((pill->left() - 31 + (pill->left() - 31 + pill->width() + 45)) / 2, centre_mid, 1.0);
  EXPECT_NEAR(pill->center().y, 60 + 14 + 15, 1.0);
  a.live_connected = true;
  run(a);
  EXPECT_FALSE(painted("Reconnecting\u2026"));
}

TEST_F(MainLayout, NewMessageButtonOpensAFreshDialogAndForgetsTheLastSearch) {
  auto& a = signed_in();
  a.last_user_search = "maya";
  show(a);
  EXPECT_TRUE(painted("Direct messages"));
  ASSERT_TRUE(click(a, WidgetKey("new-dm")));
  ASSERT_TRUE(a.dialog.has_value());
  const auto* form = a.dialog->as<ui::Dialog::NewMessage>();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->found.empty());
  EXPECT_TRUE(form->error.empty());
  EXPECT_EQ(a.last_user_search, "");
}

TEST_F(MainLayout, GroupTitleOpensTheGroupMenuAndAGoneGroupFallsBackToDirectMessages) {
  auto& a = group_open();
  show(a);
  EXPECT_TRUE(painted("Chess club"));
  EXPECT_FALSE(drawn(WidgetKey("new-dm")));
  const auto title = frames.rect_of(WidgetKey("srv-title"));
  ASSERT_TRUE(title.has_value());
  ASSERT_TRUE(click(a, WidgetKey("srv-title")));
  ASSERT_TRUE(a.popup.has_value());
  ASSERT_NE(a.popup->as<ui::Popup::GroupMenu>(), nullptr);
  EXPECT_EQ(a.popup->as<ui::Popup::GroupMenu>()->group_id, 5);
  EXPECT_FLOAT_EQ(a.popup->anchor_x, title->left());
  EXPECT_FLOAT_EQ(a.popup->anchor_y, title->bottom() + 6);

  // A later "ready" without the group: the selection stays but names nothing.
  a.popup.reset();
  a.servers.clear();
  show(a);
  EXPECT_TRUE(painted("Direct messages"));
  EXPECT_TRUE(drawn(WidgetKey("new-dm")));
  EXPECT_FALSE(painted("Members \u2014 3"));
}

}  // namespace
