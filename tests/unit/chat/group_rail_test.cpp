/*
 * Draws the rail of groups and direct messages into a recorded frame and checks its badges,
 * selection pills, order, clicks and scrolling. A test fills the app state that signed_in()
 * returns, draws it with show() or run(), then reads the recorded shapes and texts or asks for a
 * widget's rectangle by its key. State is changed in place between draws, so a change must be
 * followed by another draw before the record is read again. A few tests also call the badge text,
 * unread sum and ordering functions directly, for values that the drawing can't tell apart.
 */
#include "chat/group_rail.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <limits>
#include <optional>
#include <string>

#include "tests/unit/chat/main_window_fixture.hpp"

namespace {

using chattest::MainWindowTest;
using ui::WidgetKey;

constexpr float kRailLeft = 26.0f;  // the card's inner left edge in the test window

class GroupRail : public MainWindowTest {
 protected:
  // The rectangles of the selection pills on the rail's left edge, by their height.
  std::vector<tk::Rect> edge_pills() const {
    // A pill is 8 wide and starts 4 left of the rail, and its clip starts at the rail's edge or
    // further right, so at most its right half shows. The list keeps painting order, which the
    // height checks rely on.
    std::vector<tk::Rect> out;
    for (const auto& s : frames.record().shapes()) {
      const auto* r = std::get_if<tk::RectShape>(&s.shape);
      if (r && r->rect.left() == kRailLeft - 4 && r->rect.width() == 8 && s.clip.left() >= kRailLeft) {
        out.push_back(r->rect);
      }
    }
    return out;
  }
  std::size_t separators() const {
    // Separators have no key, so they are known by their size alone; a change of that size in the
    // rail must be made here too.
    std::size_t n = 0;
    for (const auto& r : frames.record().all<tk::RectShape>()) {
      if (r.rect.width() == 28 && r.rect.height() == 1.5f) ++n;
    }
    return n;
  }
  // The badge text painted at the button's lower right, if any.
  std::optional<std::string> badge_of(const WidgetKey& key) const {
    // An empty result stands both for a button that wasn't drawn and for a button with no text in
    // its corner.
    const auto button = frames.rect_of(key);
    if (!button) return std::nullopt;
    // The corner is 34 wide and 23 high and reaches 4 past the button's right edge and 3 below it,
    // as a badge may overhang. A text counts when its centre lies inside.
    const tk::Rect corner({button->right() - 30, button->bottom() - 20},
                          {button->right() + 4, button->bottom() + 3});
    for (const auto& t : frames.record().texts()) {
      if (corner.contains(t.rect.center())) return t.text;
    }
    return std::nullopt;
  }
};

TEST_F(GroupRail, CountText) {
  // 99 is the last count written out; from 100 on the text stays "99+".
  const struct {
    std::int64_t count;
    const char* text;
  } cases[] = {{1, "1"}, {99, "99"}, {100, "99+"}, {120, "99+"}, {100000, "99+"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(chat::unread_text(c.count), c.text);
  }
}

TEST_F(GroupRail, BadgesCountGroupsAndDirectMessagesApart) {
  auto& a = signed_in();
  a.servers.push_back(group(5, {channel(50), channel(51, "voice")}));
  a.servers.push_back(group(6, {channel(60)}));
  a.users[2] = person(2, "Noa");
  a.dms.push_back(dm(90, {1, 2}, 3));
  a.dms.push_back(dm(91, {1, 3}, 2));
  // 60 + 40 = 100 is just enough for "99+". Without the voice channel the badge would read "60",
  // and the home badge would not stay at 2 + 1 = 3 if group channels leaked into it.
  a.unread[50] = 60;
  a.unread[51] = 40;  // voice channels count towards the group too
  a.unread[90] = 2;
  a.unread[91] = 1;
  show(a);
  EXPECT_EQ(badge_of(WidgetKey("rail", "home")), "3") << "the home badge counts direct messages only";
  EXPECT_EQ(badge_of(WidgetKey("rail", "srv", 5)), "99+");
  EXPECT_EQ(badge_of(WidgetKey("rail", "srv", 6)), std::nullopt);
  EXPECT_EQ(badge_of(WidgetKey("rail", "dm", 90)), "2");
}

TEST_F(GroupRail, SumsAtTheEndsOfTheRangeSaturate) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // Both the group's badge and the home badge add first and second, so one expected text serves
  // for the two. If max plus one wrapped round, the sum would be negative and the badge would
  // vanish instead of reading "99+".
  struct Case {
    const char* name;
    std::int64_t first, second;
    std::optional<std::string> badge;
  };
  const Case cases[] = {
      {"max plus one", kMax, 1, "99+"},           {"max plus max", kMax, kMax, "99+"},
      {"min plus min", kMin, kMin, std::nullopt}, {"min plus max", kMin, kMax, std::nullopt},  // -1: no badge
      {"min plus a few", kMin, 5, std::nullopt},
  };
  auto& a = signed_in();
  a.servers = {group(5, {channel(50), channel(51, "voice")})};
  a.dms = {dm(90, {1, 2}), dm(91, {1, 3})};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole map is replaced, so nothing is left over from the case before.
    a.unread = {{50, c.first}, {51, c.second}, {90, c.first}, {91, c.second}};
    show(a);
    EXPECT_EQ(badge_of(WidgetKey("rail", "srv", 5)), c.badge);
    EXPECT_EQ(badge_of(WidgetKey("rail", "home")), c.badge);
  }
  // Checked directly because a badge shows "99+" for 100 and for the largest value alike. Sums of
  // opposite signs can't overflow and stay exact: max plus min is -1.
  EXPECT_EQ(app::add_unread(kMax, 1), kMax);
  EXPECT_EQ(app::add_unread(kMin, -1), kMin);
  EXPECT_EQ(app::add_unread(kMax, kMin), -1);
}

TEST_F(GroupRail, SelectionPillHeights) {
  auto& a = signed_in();
  a.servers.push_back(group(5, {channel(50)}));
  a.servers.push_back(group(6, {channel(60)}));
  a.unread[60] = 4;
  show(a);
  // Home selected (34) and the unread, unhovered group (8).
  auto heights = [&] {
    // Heights come from top to bottom as painted: home, group 5, group 6.
    std::vector<float> h;
    for (const auto& r : edge_pills()) h.push_back(r.height());
    return h;
  };
  // Group 5 is neither selected, hovered nor unread, so it has no pill at all until the pointer is
  // over it, when it gets one of 18 between the other two.
  EXPECT_EQ(heights(), (std::vector<float>{34, 8}));
  ASSERT_TRUE(hover(a, WidgetKey("rail", "srv", 5)));
  EXPECT_EQ(heights(), (std::vector<float>{34, 18, 8}));
  // Home's pill must not depend on the conversation being listed: there is no direct message 99 in
  // the state. Only the front height is compared, since the pointer was left over group 5.
  a.selection = app::Selection::dm(99);
  run(a);
  EXPECT_EQ(heights().front(), 34) << "home looks selected while a direct message is";
}

TEST_F(GroupRail, DirectMessageOrder) {
  auto& a = signed_in();
  a.users[2] = person(2, "Zed", true);
  a.users[3] = person(3, "Ann", false);
  a.users[4] = person(4, "Anna");  // online absent: offline
  a.users[5] = person(5, "Bob", false);
  a.users[6] = person(6, "Cy", true);
  // Conversations 14 and 16 name the other person first, so that person must be found at either
  // place, and 17 has one member only. Zed and Cy are online: 16 (20) comes before 12 (10). The
  // rest follow by 9, 5, 5 and 1, where the tie puts "Ann" before "Anna".
  a.dms = {dm(12, {1, 2}, 10), dm(13, {1, 3}, 5),  dm(14, {4, 1}, 5),
           dm(15, {1, 5}, 9),  dm(16, {6, 1}, 20), dm(17, {1}, 1)};
  std::vector<std::int64_t> order;
  for (const svc::Dm* d : chat::ordered_dms(a)) order.push_back(d->id);
  // Online first (newest first), then newest; equal ids by name bytes, a prefix first.
  EXPECT_EQ(order, (std::vector<std::int64_t>{16, 12, 15, 13, 14, 17}));

  show(a);
  std::vector<float> rows;
  // Reading the rectangle without a check requires all six buttons to be drawn.
  for (const auto id : order) rows.push_back(frames.rect_of(WidgetKey("rail", "dm", id))->top());
  EXPECT_TRUE(std::ranges::is_sorted(rows)) << "the rail draws them in that order";
}

TEST_F(GroupRail, ClicksChangeTheSelection) {
  auto& a = signed_in();
  // Channel 52 is listed first but has position 2, so opening 51 proves that position decides and
  // not the order in the list.
  a.servers.push_back(group(5, {channel(52, "text", 2), channel(51, "text", 1)}));
  a.users[2] = person(2, "Noa");
  a.dms.push_back(dm(90, {1, 2}));
  show(a);

  ASSERT_TRUE(click(a, WidgetKey("rail", "srv", 5)));
  EXPECT_EQ(a.selection, app::Selection::group(5));
  EXPECT_EQ(a.open_channel, 51) << "the group's first text channel by position";

  ASSERT_TRUE(click(a, WidgetKey("rail", "dm", 90)));
  EXPECT_EQ(a.selection, app::Selection::dm(90));
  EXPECT_EQ(a.open_channel, 90);

  // The clicks run on from each other: conversation 90 is still open here, so the empty
  // open_channel shows that home closes it.
  ASSERT_TRUE(click(a, WidgetKey("rail", "home")));
  EXPECT_EQ(a.selection, app::Selection::home());
  EXPECT_FALSE(a.open_channel.has_value());

  ASSERT_TRUE(click(a, WidgetKey("rail", "add")));
  ASSERT_TRUE(a.dialog.has_value());
  EXPECT_NE(a.dialog->as<ui::Dialog::AddGroup>(), nullptr);
}

TEST_F(GroupRail, TheSecondSeparatorOnlyWithDirectMessages) {
  auto& a = signed_in();
  a.servers.push_back(group(5));
  show(a);
  EXPECT_EQ(separators(), 1u);
  const auto add = frames.rect_of(WidgetKey("rail", "add"));
  ASSERT_TRUE(add.has_value());
  a.dms.push_back(dm(90, {1, 2}));
  show(a);
  EXPECT_EQ(separators(), 2u);
}

TEST_F(GroupRail, ManyGroupsAndConversationsScroll) {
  auto& a = signed_in();
  // Far more groups than fit, so that only some have a rectangle; lowest_drawn() looks for the
  // last of them among the ids from 1000.
  for (int i = 0; i < 5000; ++i) a.servers.push_back(group(1000 + i, {channel(100000 + i)}));
  for (int i = 0; i < 200; ++i) a.dms.push_back(dm(900000 + i, {1, 5000 + i}, i));
  show(a);
  const auto first = frames.rect_of(WidgetKey("rail", "srv", 1000));
  ASSERT_TRUE(first.has_value());
  // The lowest group drawn; 400 points down it is still in view, 400 points higher.
  const auto lowest = lowest_drawn(1000, 6000, [](std::int64_t id) { return WidgetKey("rail", "srv", id); });
  ASSERT_TRUE(lowest.has_value());
  // Needed for the check after scrolling: a group that starts more than 400 below the first is
  // still below the first one's old place once moved up by 400.
  ASSERT_GT(lowest->second.top(), first->top() + 400);
  // The wheel acts on what is under the pointer, so the pointer goes over the rail first.
  frames.move(first->center());
  frames.event(tk::ev::MouseWheel{tk::WheelUnit::Point, {0, -400}, {}});
  run(a);
  run(a);
  EXPECT_FALSE(frames.rect_of(WidgetKey("rail", "srv", 1000)).has_value()) << "scrolled out of view";
  const auto moved = frames.rect_of(WidgetKey("rail", "srv", lowest->first));
  ASSERT_TRUE(moved.has_value());
  EXPECT_NEAR(moved->top(), lowest->second.top() - 400, 0.5f);
}

TEST_F(GroupRail, ARailOfManyGroupsShowsNoBarAndEveryButtonAnswersAcrossItsWidth) {
  auto& a = signed_in();
  for (int i = 0; i < 200; ++i) a.servers.push_back(group(1000 + i, {channel(100000 + i)}));
  show(a);
  const auto first = frames.rect_of(WidgetKey("rail", "srv", 1000));
  ASSERT_TRUE(first.has_value());
  const float rail_right = kRailLeft + 64;
  // Every button wholly in view, at its left edge, its middle and its last point on the right.
  int answered = 0;
  for (int i = 0; i < 200; ++i) {
    const WidgetKey key("rail", "srv", 1000 + i);
    const auto button = frames.rect_of(key);
    // 734 is the window's height less the bottom margin. Buttons run downwards, so the first one
    // that is missing or crosses that line ends the walk.
    if (!button || button->bottom() > 760 - 26) break;
    ++answered;
    for (const float x : {button->left() + 1, button->center().x, button->right() - 1}) {
      SCOPED_TRACE(fmt::format("group {} at x {}", i, x));
      // Back to home before each press, or the selection from the previous x would pass for an
      // answer at this one.
      a.selection = app::Selection::home();
      frames.move({x, button->center().y});
      run(a);
      // The pointer over a rail taller than its view is when a bar would show.
      for (const auto& r : frames.record().all<tk::RectShape>()) {
        // Either width counts as a bar if the shape is taller than 40 and lies wholly within the
        // rail; the 8-wide selection pills match neither.
        const bool bar_sized = r.rect.width() == 6.0f || r.rect.width() == 10.0f;
        EXPECT_FALSE(bar_sized && r.rect.left() >= kRailLeft && r.rect.right() <= rail_right &&
                     r.rect.height() > 40)
            << "a scroll bar at x " << r.rect.left();
      }
      // Press and release each get a frame of their own, so the button sees the pointer go down
      // before it comes up.
      frames.press();
      run(a);
      frames.release();
      run(a);
      EXPECT_EQ(a.selection, app::Selection::group(1000 + i));
    }
  }
  // Keeps the test from passing when the loop stops early: at least 8 buttons, so 24 clicks, must
  // have been tried.
  EXPECT_GE(answered, 8);
}

}  // namespace
