// The member list: its Online and Offline sections, the rows' crowns, guest tags and cut names,
// and, through the application's real frame, a click on a row opening the member's user card.

#include <gmock/gmock.h>

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "chat/member_list.hpp"
#include "tests/support/screen_harness.hpp"
#include "tests/unit/chat/main_window_fixture.hpp"

namespace {

using ::testing::ElementsAreArray;

// Draws the member list in headless frames and compares the recorded texts, shapes and widget
// rectangles with expected positions. MemberListTest calls member_list directly inside kPanel: a
// test builds users and a group, draws, then reads frames, which answers for the latest drawing. A
// click therefore spans several draws, with the pointer changed between them. MemberPanelTest goes
// through the whole application instead, so a row's click also has to reach the popup and, from
// there, the recorded worker calls.
constexpr tk::Rect kPanel({400, 60}, {636, 700});  // the member panel's 236 points

// The handle repeats the name. An online value of nullopt stands for an unknown state, which the
// list places with the offline people.
svc::User member(std::int64_t id, std::string name, std::optional<bool> online, bool guest = false) {
  svc::User u;
  u.id = id;
  u.name = std::move(name);
  u.handle = u.name;
  u.online = online;
  u.guest = guest;
  return u;
}

class MemberListTest : public ::testing::Test {
 protected:
  // Returns the click the list reported, or nullopt when there was none. The members and group are
  // copied into the callback, while clicked is filled by reference during frame_ui, so the result
  // is ready once that call returns.
  std::optional<chat::ClickedMember> draw(const std::vector<svc::User>& members, const svc::Server& group) {
    std::optional<chat::ClickedMember> clicked;
    last_ = [&, members, group](tk::Ui& ui) {
      tk::Ui list = ui.child_ui(kPanel, tk::Direction::TopDown);
      top_ = list.cursor().y;
      member_list(list, members, group, frames.palette(), clicked);
    };
    frames.frame_ui(last_);
    return clicked;
  }
  // The ids of the rows drawn, top to bottom.
  std::vector<std::int64_t> rows_by_height(const std::vector<std::int64_t>& ids) const {
    std::vector<std::pair<float, std::int64_t>> found;
    for (const auto id : ids) {
      if (const auto r = frames.rect_of(row_key(id))) found.emplace_back(r->top(), id);
    }
    std::ranges::sort(found);
    std::vector<std::int64_t> out;
    for (const auto& [top, id] : found) out.push_back(id);
    return out;
  }
  static ui::WidgetKey row_key(std::int64_t id) {
    return ui::WidgetKey("mem", static_cast<std::uint64_t>(id));
  }
  // Recognises a crown purely by its stroke: the accent colour and a width of exactly 1.4. If the
  // list changes either, the crown tests find none, and another path with the same stroke would be
  // counted as a crown.
  std::vector<tk::PathShape> crowns() const {
    std::vector<tk::PathShape> out;
    for (const auto& s : frames.record().all<tk::PathShape>()) {
      if (s.stroke.color == frames.palette().accent && s.stroke.width == 1.4f) out.push_back(s);
    }
    return out;
  }
  // Midpoint of the leftmost and rightmost points: 10 and 24 give 17. The path needs at least one
  // point, because minmax requires a non-empty range.
  static float centre_x(const tk::PathShape& s) {
    const auto [lo, hi] = std::ranges::minmax(s.points, {}, &tk::Vec2::x);
    return (lo.x + hi.x) / 2;
  }

  screentest::Frames frames;
  std::function<void(tk::Ui&)> last_;
  float top_ = 0;
};

// The mixed case turns 1, 2, 3, 4 into 1, 3 and then 2, 4: the given order is kept inside both
// sections, and Lior's unknown state counts as offline. An empty section paints no header.
TEST_F(MemberListTest, SectionsKeepTheGroupsOrderAndOnlyOnlineHasTheSmallGap) {
  struct Case {
    const char* name;
    std::vector<svc::User> members;
    std::vector<std::string> headers;  // as painted, upper-cased
    std::vector<std::int64_t> order;
    float first_gap;
  };
  const Case cases[] = {
      {"mixed",
       {member(1, "Maya", true), member(2, "Noa", false), member(3, "Dan", true),
        member(4, "Lior", std::nullopt)},
       {"ONLINE \u2014 2", "OFFLINE \u2014 2"},
       {1, 3, 2, 4},
       6},
      {"no one online: only Offline, gap 14",
       {member(5, "Ari", false), member(6, "Tal", std::nullopt)},
       {"OFFLINE \u2014 2"},
       {5, 6},
       14},
      {"everyone online: only Online",
       {member(7, "Omer", true), member(8, "Yael", true)},
       {"ONLINE \u2014 2"},
       {7, 8},
       6},
      {"nobody", {}, {}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    svc::Server g;
    g.id = 10;
    draw(c.members, g);
    std::vector<std::string> headers;
    for (const auto& t : frames.record().texts()) {
      if (t.text.find("\u2014") != std::string::npos) headers.push_back(t.text);
    }
    EXPECT_THAT(headers, ElementsAreArray(c.headers));
    std::vector<std::int64_t> ids;
    for (const auto& m : c.members) ids.push_back(m.id);
    EXPECT_THAT(rows_by_height(ids), ElementsAreArray(c.order));
    if (!c.headers.empty()) {
      // The first header's text starts 8 + gap + 2 below the list's top: 16 when Online leads with
      // its gap of 6, 24 when Offline leads with 14. The nobody case has no header, so its gap of
      // 0 is not used.
      const auto first = frames.record().text(c.headers[0]);
      ASSERT_TRUE(first);
      EXPECT_FLOAT_EQ(first->rect.top(), top_ + 8 + c.first_gap + 2);
    }
    for (const auto& m : c.members) {
      const auto r = frames.rect_of(row_key(m.id));
      ASSERT_TRUE(r);
      // The inner rectangle of a 40-high row across the list, 8 in at the sides and 1 at top and bottom.
      EXPECT_FLOAT_EQ(r->left(), kPanel.left() + 8);
      EXPECT_FLOAT_EQ(r->right(), kPanel.right() - 8);
      EXPECT_FLOAT_EQ(r->height(), 38);
      const auto name = frames.record().text(m.name);
      ASSERT_TRUE(name);
      EXPECT_EQ(name->color, m.online.value_or(false) ? frames.palette().text : frames.palette().text_faint);
      EXPECT_FLOAT_EQ(name->rect.left(), r->left() + 50);
    }
  }
}

TEST_F(MemberListTest, CrownsAndGuestTagsFollowTheName) {
  struct Case {
    const char* name;
    svc::User who;
    std::int64_t owner;
    std::vector<std::int64_t> admins;
    bool crown;
  };
  const Case cases[] = {
      {"the creator", member(1, "Maya", true), 1, {}, true},
      {"an admin", member(2, "Noa", true), 1, {2}, true},
      {"creator and admin: one crown", member(1, "Maya", true), 1, {1}, true},
      {"a member", member(3, "Dan", true), 1, {2}, false},
      {"a guest creator: crown, then the tag", member(4, "Gal", false, true), 4, {}, true},
      {"a guest", member(5, "Tal", false, true), 1, {}, false},
      {"someone unknown who created the group", member(6, "someone", std::nullopt), 6, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    svc::Server g;
    g.id = 10;
    g.owner_id = c.owner;
    g.admins = c.admins;
    draw({c.who}, g);
    const auto name = frames.record().text(c.who.name);
    ASSERT_TRUE(name);
    const auto painted = crowns();
    ASSERT_EQ(painted.size(), c.crown ? 1u : 0u);
    // p walks right from the name. With a crown, the crown's centre is 6 + 7 = 13 past the name
    // and the tag starts at 6 + 18 + 5 = 29; without one the tag starts at 6 + 5 = 11.
    float p = name->rect.right() + 6;
    if (c.crown) {
      EXPECT_NEAR(centre_x(painted[0]), p + 7, 0.5f);
      p += 18;
    }
    const auto tag = frames.record().text("guest");
    EXPECT_EQ(tag.has_value(), c.who.guest);
    if (tag) {
      EXPECT_FLOAT_EQ(tag->rect.left(), p + 5);
      EXPECT_EQ(tag->color, frames.palette().text_dim);
    }
  }
}

TEST_F(MemberListTest, ALongNameIsCutWithAnEllipsisAndTheCrownFollowsIt) {
  svc::Server g;
  g.id = 10;
  g.owner_id = 1;
  draw({member(1, std::string(200, 'w'), true, true)}, g);
  // The recorded text is still the full 200 characters although the row is cut, so the cut has to
  // be checked on the laid-out glyphs.
  const auto cut = frames.record().text(std::string(200, 'w'));
  ASSERT_TRUE(cut);
  // One row ending in the ellipsis.
  const tk::Galley* galley = nullptr;
  for (const auto& s : frames.record().all<tk::GalleyShape>()) {
    if (s.galley && s.galley->job && s.galley->job->text == cut->text) galley = s.galley.get();
  }
  ASSERT_TRUE(galley);
  ASSERT_EQ(galley->rows.size(), 1u);
  ASSERT_FALSE(galley->rows[0].glyphs.empty());
  EXPECT_EQ(galley->rows[0].glyphs.back().chr, U'\u2026');
  EXPECT_LT(galley->rows[0].glyphs.size(), 200u);
  const float x = kPanel.left() + 8, r = kPanel.right() - 8;
  // With x = 408 and r = 628 the name may use 628 - 458 - 56 = 114 points. The upper check allows
  // half a point more; the lower one, above 94, shows that the name fills nearly all the room it
  // has.
  EXPECT_LE(cut->rect.width(), r - (x + 50) - 56 + 0.5f);
  EXPECT_GT(cut->rect.width(), r - (x + 50) - 56 - 20);
  ASSERT_EQ(crowns().size(), 1u);
  EXPECT_NEAR(centre_x(crowns()[0]), cut->rect.right() + 6 + 7, 0.5f);
  const auto tag = frames.record().text("guest");
  ASSERT_TRUE(tag);
  EXPECT_LE(tag->rect.right(), r);
}

TEST_F(MemberListTest, RowsOutOfViewKeepTheirSpaceSoTheListScrollsToTheLast) {
  svc::Server g;
  g.id = 10;
  std::vector<svc::User> people;
  for (int i = 0; i < 300; ++i) people.push_back(member(100 + i, fmt::format("P{}", i), false));
  float height = 0;
  frames.frame_ui([&](tk::Ui& ui) {
    tk::Ui list = ui.child_ui(kPanel, tk::Direction::TopDown);
    // Narrows the visible area to the panel's 640 points, while row 399 starts 44 + 299 * 40 =
    // 12004 below the top. The shared draw helper sets no clip, so this test opens its own frame.
    list.set_clip_rect(kPanel);
    const float top = list.cursor().y;
    std::optional<chat::ClickedMember> clicked;
    member_list(list, people, g, frames.palette(), clicked);
    height = list.min_rect().bottom() - top;
  });
  // The top space, the Offline header with its gap of 14, and 300 rows of 40.
  EXPECT_FLOAT_EQ(height, 8 + 14 + 22 + 300 * 40);
  EXPECT_TRUE(frames.rect_of(row_key(100)));
  EXPECT_FALSE(frames.rect_of(row_key(399)));
  EXPECT_FALSE(frames.record().text("P299"));
}

// A click is complete only on release: hovering and pressing get a frame each and report nothing.
// The first draw is needed to know where to aim.
TEST_F(MemberListTest, AClickReportsTheMemberAndTheRowsInnerTopLeft) {
  svc::Server g;
  g.id = 10;
  const std::vector<svc::User> people = {member(1, "Maya", true), member(2, "Noa", false)};
  draw(people, g);
  const auto r = frames.rect_of(row_key(2));
  ASSERT_TRUE(r);
  frames.move(r->center());
  EXPECT_FALSE(draw(people, g));
  // Hovered, the row is filled and the avatar's ring takes that fill.
  const auto fills = frames.record().all<tk::RectShape>();
  EXPECT_TRUE(std::ranges::any_of(
      fills, [&](const auto& s) { return s.rect == *r && s.fill == frames.palette().button; }));
  frames.press();
  EXPECT_FALSE(draw(people, g));
  frames.release();
  const auto clicked = draw(people, g);
  ASSERT_TRUE(clicked);
  EXPECT_EQ(clicked->user_id, 2);
  EXPECT_EQ(clicked->anchor, r->min);
}

class MemberPanelTest : public chattest::MainWindowTest {};

TEST_F(MemberPanelTest, AClickedRowOpensTheCardToItsLeftAndTheCardMessagesTheMember) {
  auto& a = signed_in(1);
  auto g = group(10, {channel(100)}, "Chess club");
  g.owner_id = 2;
  // There is no user entry for 404, so its online state is unknown and it counts as offline, which
  // gives two online and one offline.
  g.members = {2, 1, 404};
  a.servers = {g};
  a.users[2] = person(2, "Noa", true);
  a.users[1] = person(1, "me", true);
  a.select_server(10, false, 0);
  a.show_members = true;
  show(a);
  // Me listed like anyone; an unknown id as "someone".
  for (const std::int64_t id : {1, 2, 404}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(drawn(ui::WidgetKey("mem", static_cast<std::uint64_t>(id))));
  }
  EXPECT_TRUE(painted("someone"));
  EXPECT_TRUE(painted("ONLINE \u2014 2"));
  EXPECT_TRUE(painted("OFFLINE \u2014 1"));

  // Taken before the click, because the popup's anchor is compared with where the row stood when
  // it was pressed.
  const auto row = frames.rect_of(ui::WidgetKey("mem", 2));
  ASSERT_TRUE(row);
  ASSERT_TRUE(click(a, ui::WidgetKey("mem", 2)));
  ASSERT_TRUE(a.popup && a.popup->as<ui::Popup::UserCard>());
  EXPECT_EQ(a.popup->as<ui::Popup::UserCard>()->user_id, 2);
  EXPECT_FLOAT_EQ(a.popup->anchor_x, row->left() - 270);
  EXPECT_FLOAT_EQ(a.popup->anchor_y, row->top());

  // Draws the card with the popup set, so that its button has a rectangle for the next click to
  // aim at.
  show(a);
  EXPECT_TRUE(painted("@Noa"));
  ASSERT_TRUE(click(a, ui::WidgetKey("uc-msg")));
  EXPECT_FALSE(a.popup);
  ASSERT_EQ(workers->named("open_dm").size(), 1u);
  EXPECT_EQ(workers->named("open_dm")[0].args, std::vector<std::string>{"2"});
}

}  // namespace
