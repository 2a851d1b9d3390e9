/*
 * Drives the sidebar through whole frames of the main window and checks what was painted, where
 * widgets lie and how clicks change the app. Tests put a group or conversations into the signed-in
 * app, show it, then read the paint record or look widgets up by key. Group tests go through
 * with_group, which adds the group before selecting it, and text checks go through list_texts,
 * which keeps only what lies inside the list. After a pointer or wheel event a further frame is
 * run before the result is read.
 */
#include "chat/sidebar.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/unit/chat/main_window_fixture.hpp"

namespace {

using chattest::MainWindowTest;
using ui::WidgetKey;

// The column spans x from 100 to 348 and the user bar starts at y 674. These are written out as
// sums rather than taken from the drawing code, so a layout change there must be repeated here.
constexpr float kSidebarLeft = 26 + 64 + 10;
constexpr float kSidebarRight = kSidebarLeft + 248;
constexpr float kUserBarTop = 760 - 26 - 60;

class Sidebar : public MainWindowTest {
 protected:
  // Adds the group, then selects it and returns the app for further changes. The id is copied
  // before the move because g must not be read afterwards, and the group has to be in servers
  // before select_server is asked for it.
  app::ChatApp& with_group(svc::Server g, std::int64_t my_id = 1) {
    auto& a = signed_in(my_id);
    const auto id = g.id;
    a.servers.push_back(std::move(g));
    a.select_server(id, false, 0);
    a.selection = app::Selection::group(id);
    return a;
  }
  // The texts painted in the sidebar list, top to bottom: below the header, above the user bar.
  std::vector<std::string> list_texts() const {
    std::vector<tk::PaintedText> in;
    // A text counts only if it lies wholly between the side edges and its top is strictly between
    // 123 and 674. This keeps the server header, the user bar and the rest of the window out of
    // the comparison.
    for (const auto& t : frames.record().texts()) {
      if (t.rect.left() >= kSidebarLeft && t.rect.right() <= kSidebarRight && t.rect.top() > 70 + 53 &&
          t.rect.top() < kUserBarTop)
        in.push_back(t);
    }
    // Paint order need not be reading order, so the texts are sorted by their top edge. The sort
    // is stable, so texts on the same line stay in the order they were painted.
    std::ranges::stable_sort(in, {}, [](const tk::PaintedText& t) { return t.rect.top(); });
    std::vector<std::string> out;
    for (const auto& t : in) out.push_back(t.text);
    return out;
  }
};

// Pins which headings appear and in what order the rows follow. In the first case c11 leads with
// position 0, c12 and c13 share position 1 and fall back to their ids, and the stage channel is
// absent. A group marked "call" loses the text heading only while it has no text channel. The
// notice about having no channels comes after whatever headings remain.
TEST_F(Sidebar, SectionsOfAGroup) {
  const auto call = std::optional<std::string>("call");
  struct Case {
    const char* about;
    std::vector<svc::Channel> channels;
    std::optional<std::string> special;
    std::vector<std::string> shown;
  } cases[] = {
      {"text and voice, by position then id, other kinds left out",
       {channel(13, "text", 1), channel(12, "text", 1), channel(11, "text", 0), channel(20, "voice"),
        channel(30, "stage")},
       std::nullopt,
       {"TEXT CHANNELS", "c11", "c12", "c13", "VOICE CHANNELS", "c20"}},
      {"a calls-only group without text channels", {channel(20, "voice")}, call, {"VOICE CHANNELS", "c20"}},
      {"a calls-only group that has a text channel",
       {channel(11), channel(20, "voice")},
       call,
       {"TEXT CHANNELS", "c11", "VOICE CHANNELS", "c20"}},
      {"no channels at all", {}, std::nullopt, {"TEXT CHANNELS", "VOICE CHANNELS", "No channels yet."}},
      {"a calls-only group with no channels", {}, call, {"VOICE CHANNELS", "No channels yet."}},
      {"only voice channels, not a calls group",
       {channel(20, "voice")},
       std::nullopt,
       {"TEXT CHANNELS", "VOICE CHANNELS", "c20"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.about);
    auto g = group(5, c.channels);
    g.special = c.special;
    auto& a = with_group(g);
    show(a);
    EXPECT_EQ(list_texts(), c.shown);
  }
}

TEST_F(Sidebar, ManagersGetAddButtonsAndGears) {
  struct Case {
    const char* about;
    std::int64_t me;
    bool manager;
  } cases[] = {{"owner", 1, true}, {"admin", 2, true}, {"member", 3, false}};
  // The group has owner 1 and admin 2, so user 3 is a plain member. Channel 50 is selected and 51
  // gets the pointer, which leaves 60 with neither. A gear therefore needs both a manager and a
  // hovered or selected row, while the two add buttons need only a manager.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.about);
    auto g = group(5, {channel(50), channel(51), channel(60, "voice")});
    g.owner_id = 1;
    g.admins = {2};
    auto& a = with_group(g, c.me);
    show(a);
    ASSERT_TRUE(hover(a, WidgetKey("side", "ch", 51)));
    run(a);
    EXPECT_EQ(drawn(WidgetKey("sec-plus", 0)), c.manager);
    EXPECT_EQ(drawn(WidgetKey("sec-plus", 1)), c.manager);
    EXPECT_EQ(drawn(WidgetKey("ch-gear", 51)), c.manager) << "the hovered row";
    EXPECT_EQ(drawn(WidgetKey("ch-gear", 50)), c.manager) << "the selected row";
    EXPECT_FALSE(drawn(WidgetKey("ch-gear", 60))) << "neither hovered nor selected";
  }
}

TEST_F(Sidebar, TheGearOpensTheChannelMenuAndNotTheChannel) {
  auto g = group(5, {channel(50), channel(51)});
  g.owner_id = 1;
  auto& a = with_group(g);
  show(a);
  ASSERT_TRUE(hover(a, WidgetKey("side", "ch", 51)));
  run(a);
  // The gear appears only after the hover, so its rectangle can't be looked up earlier. It lies
  // inside the row, centred 16 points from the right edge, so both widgets cover the clicked
  // point.
  const auto gear = frames.rect_of(WidgetKey("ch-gear", 51));
  ASSERT_TRUE(gear.has_value());
  const auto row = frames.rect_of(WidgetKey("side", "ch", 51));
  EXPECT_FLOAT_EQ(gear->center().x, row->right() - 16);
  ASSERT_TRUE(click(a, WidgetKey("ch-gear", 51)));
  // Still the channel selected at the start: had the click also reached the row beneath, this
  // would be 51.
  EXPECT_EQ(a.open_channel, 50);
  ASSERT_TRUE(a.popup.has_value());
  ASSERT_NE(a.popup->as<ui::Popup::ChannelMenu>(), nullptr);
  EXPECT_EQ(a.popup->as<ui::Popup::ChannelMenu>()->channel_id, 51);
  EXPECT_FLOAT_EQ(a.popup->anchor_x, gear->left());
  EXPECT_FLOAT_EQ(a.popup->anchor_y, gear->bottom() + 4);
}

TEST_F(Sidebar, RowClicksOpenChannelsAndJoinCalls) {
  auto g = group(5, {channel(50), channel(51), channel(60, "voice")});
  auto& a = with_group(g);
  // Unread messages on the voice channel, so that the missing count checked at the end means
  // something.
  a.unread[60] = 3;
  show(a);
  ASSERT_TRUE(click(a, WidgetKey("side", "ch", 51)));
  EXPECT_EQ(a.open_channel, 51);
  // Keyed by the group's id, 5. The later click on the voice channel must leave this entry alone.
  EXPECT_EQ(a.last_channel[5], 51);
  EXPECT_FALSE(a.call_session.has_value());

  ASSERT_TRUE(click(a, WidgetKey("side", "ch", 60)));
  ASSERT_TRUE(a.call_session.has_value());
  EXPECT_EQ(a.call_session->channel_id, 60);
  EXPECT_EQ(a.last_channel[5], 51) << "a voice channel is never remembered as the last one";
  EXPECT_EQ(std::ranges::count(list_texts(), "3"), 0) << "voice rows show no count";
}

TEST_F(Sidebar, ConversationsAtHome) {
  auto& a = signed_in();
  show(a);
  EXPECT_EQ(list_texts(),
            (std::vector<std::string>{"Home", "CONVERSATIONS",
                                      "No conversations yet. Press + to message someone by their name."}));

  // Names are looked up in users, so the signed-in user is added as well for the conversation that
  // has no one else in it.
  a.users[1] = *a.me;
  a.users[2] = person(2, std::string(120, 'x'));
  a.users[3] = person(3, "Noa", true);
  // Each case settles one ordering rule: 91 has the smaller last value than 90 but its partner is
  // online, and 90 beats 92 by 5 to 0. The members of 91 are listed with the other person first,
  // so the partner can't be taken by position.
  a.dms = {dm(90, {1, 2}, 5), dm(91, {3, 1}, 1), dm(92, {1}, 0)};
  a.unread[90] = 120;
  show(a);
  auto top = [&](std::int64_t id) { return frames.rect_of(WidgetKey("side", "dmrow", id))->top(); };
  EXPECT_LT(top(91), top(90)) << "online first";
  EXPECT_LT(top(90), top(92)) << "then the newer";
  EXPECT_EQ(std::ranges::count(list_texts(), "me"), 1) << "a conversation with only me shows me";
  // Looks only right of the sidebar's left edge, so the same count painted further left is not
  // picked up by mistake.
  const auto in_list = std::ranges::find_if(frames.record().texts(), [](const tk::PaintedText& t) {
    return t.text == "99+" && t.rect.left() > kSidebarLeft;
  });
  ASSERT_NE(in_list, frames.record().texts().end());
  const auto badge = std::optional(in_list->rect);
  const auto row = frames.rect_of(WidgetKey("side", "dmrow", 90));
  ASSERT_TRUE(row.has_value());
  // Offsets are measured from 8 points beyond the row's right edge. The pill is the text's width
  // plus 10, at least 18, and ends 16 points before xr. A text 20 wide gives a pill of 30, centred
  // at xr - 31.
  const float xr = row->right() + 8;
  EXPECT_NEAR(badge->center().x, xr - 16 - std::max(badge->width() + 10, 18.0f) / 2, 0.5);
  const auto label = std::ranges::find_if(frames.record().texts(),
                                          [](const tk::PaintedText& t) { return t.text.starts_with("xxx"); });
  ASSERT_NE(label, frames.record().texts().end());
  EXPECT_LE(label->rect.right(), xr - 8 - 34 + 0.5f) << "34 points are kept for the pill";
  // Together with the check before it, this puts the end of the cut name between xr - 54 and xr -
  // 42: clear of the pill, yet not cut much earlier than needed.
  EXPECT_GT(label->rect.right(), xr - 8 - 34 - 12);

  ASSERT_TRUE(click(a, WidgetKey("side", "dmrow", 91)));
  EXPECT_EQ(a.selection, app::Selection::dm(91));
  EXPECT_EQ(a.open_channel, 91);
  ASSERT_TRUE(click(a, WidgetKey("side", "home-row")));
  EXPECT_EQ(a.selection, app::Selection::home());
  EXPECT_FALSE(a.open_channel.has_value());
}

TEST_F(Sidebar, AddButtonOpensTheChannelDialogForItsGroup) {
  auto g = group(5, {channel(50)});
  g.owner_id = 1;
  auto& a = with_group(g);
  show(a);
  // Index 1 is the voice section's button, hence the voice flag in the form. The group comes from
  // the current selection.
  ASSERT_TRUE(click(a, WidgetKey("sec-plus", 1)));
  ASSERT_TRUE(a.dialog.has_value());
  const auto* form = a.dialog->as<ui::Dialog::CreateChannel>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->group, 5);
  EXPECT_TRUE(form->voice);
}

TEST_F(Sidebar, ManyChannelsScrollAndHostileRecordsDrawn) {
  std::vector<svc::Channel> channels;
  // Positions fall as ids rise, so the list runs from high ids to low. Even offsets are text
  // channels, and the largest of them is 4998 with position 2, which makes 14998 the first text
  // row.
  for (int i = 0; i < 5000; ++i) channels.push_back(channel(10000 + i, i % 2 ? "voice" : "text", 5000 - i));
  auto& a = with_group(group(5, channels));
  a.dms.push_back(dm(90, {1, 777}));  // a deleted user
  show(a);
  const auto first = frames.rect_of(WidgetKey("side", "ch", 14998));
  ASSERT_TRUE(first.has_value());
  // The lowest row drawn; 400 points down it is still in view, 400 points higher.
  const auto lowest = lowest_drawn(10000, 15000, [](std::int64_t id) { return WidgetKey("side", "ch", id); });
  ASSERT_TRUE(lowest.has_value());
  // Guards the scroll check: a row less than 400 points below the first could leave the view, and
  // then its new position could not be read.
  ASSERT_GT(lowest->second.top(), first->top() + 400);
  // The wheel acts on what lies under the pointer, so the pointer has to be over the list first.
  frames.move(first->center());
  frames.event(tk::ev::MouseWheel{tk::WheelUnit::Point, {0, -400}, {}});
  run(a);
  run(a);
  EXPECT_FALSE(frames.rect_of(WidgetKey("side", "ch", 14998)).has_value()) << "scrolled out of view";
  const auto moved = frames.rect_of(WidgetKey("side", "ch", lowest->first));
  ASSERT_TRUE(moved.has_value());
  EXPECT_NEAR(moved->top(), lowest->second.top() - 400, 0.5f);
  a.selection = app::Selection::dm(90);
  show(a);
  // User 777 is not among the known users, so the conversation is painted with a placeholder name.
  EXPECT_TRUE(painted("someone"));
}

TEST_F(Sidebar, ARowScrolledOutOfViewPlacesNoGear) {
  struct Case {
    const char* about;
    int selected;  // index of the selected text channel
    float wheel;   // points scrolled before looking
    bool gear_drawn;
  } cases[] = {
      {"selected row in view", 0, 0, true},
      {"selected row below the view", 199, 0, false},
      {"selected row scrolled out above", 0, -3000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.about);
    std::vector<svc::Channel> channels;
    for (int i = 0; i < 200; ++i) channels.push_back(channel(10000 + i, "text", i));
    auto g = group(5, channels);
    g.owner_id = 1;
    auto& a = with_group(g);
    // Set directly instead of by a click, since the row at index 199 is out of view and can't be
    // clicked.
    a.open_channel = 10000 + c.selected;
    show(a);
    if (c.wheel != 0) {
      // Only the case with the first row selected scrolls, so that row is still in view here and
      // gives a point inside the list.
      frames.move(frames.rect_of(WidgetKey("side", "ch", 10000))->center());
      frames.event(tk::ev::MouseWheel{tk::WheelUnit::Point, {0, c.wheel}, {}});
      run(a);
      frames.move({700, 400});  // off the sidebar, so that only the selection could bring a gear
      run(a);
    }
    // The key is built for the selected row even when that row is not drawn, so its focus can be
    // asked about as well.
    const WidgetKey gear("ch-gear", static_cast<std::uint64_t>(10000 + c.selected));
    EXPECT_EQ(drawn(gear), c.gear_drawn);
    if (!c.gear_drawn) {
      // Tab walks every focusable widget of the window once and never lands on it.
      for (int i = 0; i < 60; ++i) {
        frames.key(tk::Key::Tab);
        run(a);
        EXPECT_FALSE(frames.ctx().memory().has_focus(gear.id()));
      }
    }
  }
}

}  // namespace
