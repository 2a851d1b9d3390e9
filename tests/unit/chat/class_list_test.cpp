/*
 * Checks the class section of the main window, first its plain functions (grid arithmetic and the
 * lookup of people by id) and then the painted result. The fixture signs in, adds a group whose
 * special kind is "class" and sets a screen of known width. A test then registers users, calls
 * show, and reads back rectangles, texts and started workers. Card positions are worked out from
 * the rectangle recorded under each person's "mate" key.
 */
#include "chat/class_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/unit/chat/main_window_fixture.hpp"

namespace {

using chattest::MainWindowTest;
using ui::WidgetKey;

// Adds up to 358. in_class puts 26 more on the right of the centre, so its screen is 358 + 1228 +
// 26 = 1612 wide.
constexpr float kCentreLeft = 26 + 64 + 10 + 248 + 10;

class ClassList : public MainWindowTest {
 protected:
  // A centre of 1228 points: an inset of 48 and a content width of 1132.
  static constexpr float kCentre = 1228;
  // 358 + 48 = 406, where both the header and the first card begin.
  static constexpr float kX = kCentreLeft + 48;

  // Members without a matching add() call have no user record and are drawn as placeholders. Call
  // show only after the users are in place.
  app::ChatApp& in_class(std::vector<std::int64_t> members, std::string name = "Physics 11B") {
    auto& a = signed_in();
    a.me->verified = true;
    auto g = group(40, {channel(400)}, std::move(name));
    g.special = "class";
    g.members = std::move(members);
    a.servers.push_back(g);
    frames.set_screen({kCentreLeft + kCentre + 26, 1600});
    return a;
  }
  void add(app::ChatApp& a, std::int64_t id, std::string name, std::optional<bool> online = std::nullopt) {
    a.users[id] = person(id, std::move(name), online);
  }
  // The people's ids in the order their cards are laid out: row by row, left to right.
  std::vector<std::int64_t> card_order(const std::vector<std::int64_t>& ids) const {
    std::vector<std::pair<tk::Vec2, std::int64_t>> at;
    for (const auto id : ids) {
      // An id whose card was not drawn is left out, so the result comes back shorter and the
      // comparison in the test fails.
      if (const auto r = frames.rect_of(WidgetKey("mate", static_cast<std::uint64_t>(id))))
        at.push_back({r->center(), id});
    }
    std::ranges::sort(at, [](const auto& l, const auto& r) {
      return std::pair(l.first.y, l.first.x) < std::pair(r.first.y, r.first.x);
    });
    std::vector<std::int64_t> out;
    for (const auto& [_, id] : at) out.push_back(id);
    return out;
  }
};

TEST_F(ClassList, GridHasAsManyColumnsAsFit) {
  // The expected values fit floor((content + 8) / 228) columns with a minimum of one: 448 gives
  // 456 / 228 = 2, while 447 falls just short and leaves one card stretched to 447. Each row adds
  // 60, so 6 people in 5 columns need 120 and nobody needs 0.
  struct Case {
    float content;
    std::size_t people;
    int columns;
    float card, height;
  } cases[] = {
      {1132, 5, 5, 220, 60},
      {1132, 6, 5, 220, 120},
      {1132, 0, 5, 220, 0},
      {227, 3, 1, 227, 180},
      {448, 3, 2, 220, 120},
      {447, 1, 1, 447, 60},
      {4000, 1, 17, (4000 - 16 * 8) / 17.0f, 60},
      {0, 2, 1, 0, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.content << " for " << c.people);
    const auto g = chat::class_grid(c.content, c.people);
    EXPECT_EQ(g.columns, c.columns);
    EXPECT_FLOAT_EQ(g.card_width, c.card);
    EXPECT_FLOAT_EQ(g.height, c.height);
  }
  // NaN has no integer value, so the width must end in the one-column minimum and not in a cast.
  EXPECT_EQ(chat::class_grid(std::nanf(""), 2).columns, 1);
}

TEST_F(ClassList, PeopleExceptMeInListOrderWithPlaceholders) {
  auto& a = signed_in();
  add(a, 2, "Noa");
  add(a, 3, "Dan");
  // Id 1 is left out and the rest stay in the order given. A sort by name would have put Noa
  // before "someone".
  const auto people = chat::collect_users_except({3, 1, 99, 2}, 1, a);
  ASSERT_EQ(people.size(), 3u);
  EXPECT_EQ(people[0].name, "Dan");
  EXPECT_EQ(people[1].id, 99);
  EXPECT_EQ(people[1].name, "someone");
  EXPECT_EQ(people[1].handle, "");
  EXPECT_FALSE(people[1].online.has_value());
  EXPECT_EQ(people[2].name, "Noa");
}

TEST_F(ClassList, CardsSitOnTheGridAtAContentWidthOf1132) {
  // Without me six cards remain. The names differ only in their digit and nobody is online, so the
  // sorted order is the id order.
  auto& a = in_class({1, 2, 3, 4, 5, 6, 7});
  for (std::int64_t id = 2; id <= 7; ++id) add(a, id, fmt::format("Noa{}", id));
  show(a);
  // Five cards of 220 in the first row, the sixth alone below; the button 24 in from the right.
  const struct {
    std::int64_t id;
    int column, row;
  } at[] = {{2, 0, 0}, {3, 1, 0}, {6, 4, 0}, {7, 0, 1}};
  const auto first = frames.rect_of(WidgetKey("mate", 2));
  ASSERT_TRUE(first.has_value());
  // Works the grid's top back from card 2, whose button centre lies 26 below it. The vertical
  // checks are therefore relative to that card.
  const float top = first->center().y - 26;
  for (const auto& c : at) {
    SCOPED_TRACE(c.id);
    const auto r = frames.rect_of(WidgetKey("mate", static_cast<std::uint64_t>(c.id)));
    ASSERT_TRUE(r.has_value());
    // 228 is a card of 220 plus the gap of 8.
    const float x = kX + c.column * 228;
    EXPECT_FLOAT_EQ(r->center().x, x + 220 - 24);
    EXPECT_FLOAT_EQ(r->center().y, top + c.row * 60 + 26);
    EXPECT_FLOAT_EQ(r->width(), 32);
    const auto name = text_rect(fmt::format("Noa{}", c.id));
    ASSERT_TRUE(name.has_value());
    EXPECT_FLOAT_EQ(name->left(), x + 52);
  }
  // The presence dot of a 30-point avatar: scaled by 30 / 38.
  bool dot = false;
  // Circles carry no key, so the dot is found by centre, radius and colour. The users were added
  // without presence, hence the offline fill.
  for (const auto& s : frames.record().all<tk::CircleShape>()) {
    if (std::abs(s.center.x - (kX + 37.26f)) < 0.01 && std::abs(s.center.y - (top + 36.26f)) < 0.01 &&
        std::abs(s.radius - 4.342f) < 0.01 && s.fill == frames.palette().offline)
      dot = true;
  }
  EXPECT_TRUE(dot);
}

TEST_F(ClassList, OnlineFirstThenNameBytesKeepingMemberOrderOnTies) {
  auto& a = in_class({11, 1, 12, 13, 14, 15, 16, 17, 18});
  add(a, 11, "bob", false);
  add(a, 12, "Zed", true);
  add(a, 13, "anna");  // presence absent counts as offline
  add(a, 14, "Anna", false);
  add(a, 15, "Sam", false);
  add(a, 16, "Sam");
  add(a, 17, "An", false);
  add(a, 18, "\xd7\x90\xd7\x91", true);  // Hebrew sorts after ASCII by its bytes
  show(a);
  // Online come "Zed" and then the Hebrew name, whose first byte 0xD7 must compare as unsigned.
  // Offline, "An" precedes "Anna" as its prefix, capitals precede small letters, and the two Sams
  // stay in member order, 15 before 16.
  EXPECT_EQ(card_order({11, 12, 13, 14, 15, 16, 17, 18}),
            (std::vector<std::int64_t>{12, 18, 17, 14, 15, 16, 13, 11}));
}

TEST_F(ClassList, HeaderNamesTheFirstClassGroupOnly) {
  auto& a = in_class({1, 2}, "Physics 11B");
  auto second = group(41, {}, "Chemistry 12A");
  second.special = "class";
  second.members = {1, 3};
  // A group of another kind in front shows that the class is found by its kind and not by its
  // position.
  a.servers.insert(a.servers.begin(), group(39, {}, "Not a class"));
  a.servers.push_back(second);
  add(a, 2, "Noa");
  add(a, 3, "Dan");
  show(a);
  const auto header = text_rect("YOUR CLASS");
  ASSERT_TRUE(header.has_value());
  EXPECT_FLOAT_EQ(header->left(), kX);
  const auto name = text_rect("Physics 11B");
  ASSERT_TRUE(name.has_value());
  EXPECT_FLOAT_EQ(name->left(), header->right() + 10);
  EXPECT_FALSE(painted("Chemistry 12A"));
  EXPECT_TRUE(drawn(WidgetKey("mate", 2)));
  EXPECT_FALSE(drawn(WidgetKey("mate", 3)));
}

TEST_F(ClassList, NoClassGroupNoSection) {
  auto& a = signed_in();
  auto g = group(40, {channel(400)}, "Physics 11B");
  // The group has the class's usual name but another kind, so the name alone must not bring up the
  // section.
  g.special = "call";
  a.servers.push_back(g);
  frames.set_screen({1400, 1400});
  show(a);
  EXPECT_FALSE(painted("YOUR CLASS"));
  EXPECT_FALSE(painted("Everyone in the class \u2014 press a name to send a message."));
}

TEST_F(ClassList, AClassOfOnlyMeShowsTheHeaderAndAnEmptyGrid) {
  auto& a = in_class({1});
  a.me->guest = true;  // the note below shows where the section ends
  show(a);
  EXPECT_TRUE(painted("YOUR CLASS"));
  EXPECT_TRUE(painted("Physics 11B"));
  const auto line = frames.record().text("Everyone in the class \u2014 press a name to send a message.");
  ASSERT_TRUE(line.has_value());
  EXPECT_FALSE(drawn(WidgetKey("mate", 1)));
  const auto note = frames.rect_of(WidgetKey("guest-note"));
  ASSERT_TRUE(note.has_value());
  // The empty grid adds no height: the note follows the line of text by 10 + 18 points.
  EXPECT_NEAR(note->top(), line->rect.top() + line->rect.height() + 10 + 18, 0.5);
}

TEST_F(ClassList, AnUnknownMemberIsSomeoneWithAnEmptyHandle) {
  auto& a = in_class({1, 77});
  show(a);
  EXPECT_TRUE(drawn(WidgetKey("mate", 77)));
  EXPECT_TRUE(painted("someone"));
  // The sign is painted in front of the handle, so an empty handle leaves it bare.
  EXPECT_TRUE(painted("@"));
}

TEST_F(ClassList, TheMessageButtonOpensADirectConversation) {
  auto& a = in_class({1, 2, 3});
  add(a, 2, "Noa", true);
  add(a, 3, "Dan");
  show(a);
  EXPECT_TRUE(painted("@Noa"));
  ASSERT_TRUE(click(a, WidgetKey("mate", 3)));
  const auto opened = workers->named("open_dm");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].args, (std::vector<std::string>{"3"}));
  EXPECT_FALSE(a.dialog.has_value());
}

}  // namespace
