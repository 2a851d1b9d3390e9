// The user card through the application's real frame: which buttons and group entries each
// viewer sees, what they start, and the person block's presence and guest tag.

#include <gmock/gmock.h>

#include <optional>
#include <ranges>
#include <string>
#include <vector>

#include "dialogs/user_card.hpp"
#include "tests/support/screen_harness.hpp"
#include "theme/palette.hpp"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Opens the user card as a popup over a group of four and checks which entries are painted for a
// viewer, what a click on each one starts, and how the person block is drawn. Each case builds an
// application with app_with_group, adjusts the roles, the selection or the person, and then calls
// open, after which shown and has_text read the last frame. The list here names the entries in the
// order shown reports them, so expected lists must follow it. The worker spy records the requests,
// so nothing goes out to a server.
const std::vector<std::string> kEntries = {"uc-msg", "uc-owner", "uc-kick", "uc-ban"};

class UserCardTest : public screentest::ScreenTest {
 protected:
  static constexpr std::int64_t kMe = 1;
  static constexpr std::int64_t kGroup = 10;

  // Me, Noa (2), Dan (3) and Lior (4) in group 10, which is selected.
  app::ChatApp& app_with_group(std::int64_t owner, std::vector<std::int64_t> admins = {}) {
    auto& a = signed_in_app(kMe);
    auto g = group(kGroup, {channel(100)}, "Chess club");
    g.owner_id = owner;
    g.admins = std::move(admins);
    g.members = {kMe, 2, 3, 4};
    a.servers = {g};
    a.users[2] = user(2, "Noa");
    a.users[3] = user(3, "Dan");
    a.users[4] = user(4, "Lior");
    // Known to the application but not among the members, for the case of someone outside the
    // group.
    a.users[9] = user(9, "Gal");
    // The member entries depend on the selected group, so a case that needs another place replaces
    // this afterwards.
    a.selection = {app::Selection::Kind::Group, kGroup};
    a.live_connected = true;  // no "Reconnecting" pill with its own dot
    return a;
  }

  // Sets the popup directly, without the click that would normally bring it up. The second frame
  // means that the tests read a card that has already been drawn once.
  void open(app::ChatApp& a, std::int64_t user_id) {
    a.popup = ui::Popup{ui::Popup::UserCard{user_id}, 200, 120};
    run(a);
    run(a);
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const auto& id : kEntries) {
      // The Message button has a key of its own, while the other entries are menu rows whose keys
      // begin with "menu". Asking for the wrong form would report an entry as absent.
      const ui::WidgetKey key = id == "uc-msg" ? ui::WidgetKey(id) : ui::WidgetKey("menu", id);
      if (frames.rect_of(key)) out.push_back(id);
    }
    return out;
  }
  bool has_text(std::string_view text) const { return frames.record().text(text).has_value(); }
};

// The creator is owner_id; the people in admins are the ones the labels call owners. The creator
// may do everything to another member. An admin may do the same to a plain member but can only
// take the role from a fellow admin. Nobody gets member entries for the creator, for themselves or
// for someone outside the group, and a plain member gets only Message.
TEST_F(UserCardTest, ButtonsAndEntriesByViewer) {
  struct Case {
    const char* name;
    std::int64_t owner;
    std::vector<std::int64_t> admins;
    std::optional<app::Selection> selection;  // none: the group
    std::int64_t viewed;
    std::vector<std::string> expected;
    const char* owner_label;  // for "uc-owner"
  };
  const app::Selection dm{app::Selection::Kind::Dm, 500};
  const app::Selection home{app::Selection::Kind::Home, 0};
  // Group 77 is not in the loaded list, so the selection points at nothing and the card must
  // manage without a group.
  const app::Selection gone{app::Selection::Kind::Group, 77};
  const Case cases[] = {
      {"my own card", kMe, {}, {}, kMe, {}, nullptr},
      {"my own card as an admin", 2, {kMe}, {}, kMe, {}, nullptr},
      {"a direct conversation: only Message", kMe, {}, dm, 2, {"uc-msg"}, nullptr},
      {"home: only Message", kMe, {}, home, 2, {"uc-msg"}, nullptr},
      {"a group no longer loaded: only Message", kMe, {}, gone, 2, {"uc-msg"}, nullptr},
      {"the creator's card to an admin", 2, {kMe}, {}, 2, {"uc-msg"}, nullptr},
      {"the creator's card to a member", 2, {}, {}, 2, {"uc-msg"}, nullptr},
      {"an admin's card to an admin: only Remove as owner",
       2,
       {kMe, 3},
       {},
       3,
       {"uc-msg", "uc-owner"},
       "Remove as owner"},
      {"an admin's card to the creator",
       kMe,
       {3},
       {},
       3,
       {"uc-msg", "uc-owner", "uc-kick", "uc-ban"},
       "Remove as owner"},
      {"a member's card to the creator",
       kMe,
       {},
       {},
       3,
       {"uc-msg", "uc-owner", "uc-kick", "uc-ban"},
       "Make owner"},
      {"a member's card to an admin",
       2,
       {kMe},
       {},
       4,
       {"uc-msg", "uc-owner", "uc-kick", "uc-ban"},
       "Make owner"},
      {"a member's card to a member", 2, {}, {}, 4, {"uc-msg"}, nullptr},
      {"someone outside the group, to the creator", kMe, {}, {}, 9, {"uc-msg"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = app_with_group(c.owner, c.admins);
    if (c.selection) a.selection = *c.selection;
    open(a, c.viewed);
    EXPECT_THAT(shown(), ElementsAreArray(c.expected));
    if (c.owner_label) {
      EXPECT_TRUE(has_text(c.owner_label));
    }
    // Asks the function behind the card directly as well, so that its answer and the painted entry
    // can't drift apart.
    const auto actions = dialogs::card_actions(a, c.viewed);
    EXPECT_EQ(actions.owner, c.owner_label != nullptr);
  }
}

TEST_F(UserCardTest, EachEntryClosesTheCardAndStartsItsAction) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> admins;
    const char* entry;
    std::function<void(app::ChatApp&, const apptest::SpyWorkers&)> check;
  };
  // Builds the check shared by kick and ban, which open a confirmation and differ only in its
  // title and the ban flag. The values are captured by copy because the returned check runs after
  // this call has ended.
  const auto remove_member = [](bool ban, const char* title) {
    return [ban, title](app::ChatApp& a, const apptest::SpyWorkers&) {
      ASSERT_TRUE(a.dialog && a.dialog->as<ui::Dialog::Confirm>());
      const auto* c = a.dialog->as<ui::Dialog::Confirm>();
      EXPECT_EQ(c->title, title);
      const auto* act = std::get_if<ui::ConfirmAction::RemoveMember>(&c->action.kind);
      ASSERT_TRUE(act);
      EXPECT_EQ(act->ban, ban);
      EXPECT_EQ(act->group, kGroup);
      EXPECT_EQ(act->user, 2);
    };
  };
  // The viewer is the creator in each case, so all the entries are there for Noa whether or not
  // she is an admin.
  const Case cases[] = {
      {"message",
       {},
       "uc-msg",
       [](app::ChatApp& a, const apptest::SpyWorkers& w) {
         ASSERT_EQ(w.named("open_dm").size(), 1u);
         EXPECT_THAT(w.named("open_dm")[0].args, ElementsAre("2"));
         EXPECT_FALSE(a.dialog);
       }},
      {"make owner",
       {},
       "uc-owner",
       [](app::ChatApp&, const apptest::SpyWorkers& w) {
         ASSERT_EQ(w.named("api_action").size(), 1u);
         // The body holds the state wanted, not the present one: Noa is no admin here, so it asks
         // for true, and in the next case, where she is one, for false.
         EXPECT_THAT(w.named("api_action")[0].args,
                     ElementsAre("POST", "/api/servers/10/admins/2", R"({"admin":true})",
                                 "Noa is now an owner", "false"));
       }},
      {"remove as owner",
       {2},
       "uc-owner",
       [](app::ChatApp&, const apptest::SpyWorkers& w) {
         ASSERT_EQ(w.named("api_action").size(), 1u);
         EXPECT_THAT(w.named("api_action")[0].args,
                     ElementsAre("POST", "/api/servers/10/admins/2", R"({"admin":false})",
                                 "Noa is no longer an owner", "false"));
       }},
      {"kick", {}, "uc-kick", remove_member(false, "Kick Noa?")},
      {"ban", {2}, "uc-ban", remove_member(true, "Ban Noa?")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = app_with_group(kMe, c.admins);
    open(a, 2);
    const ui::WidgetKey key =
        std::string_view(c.entry) == "uc-msg" ? ui::WidgetKey(c.entry) : ui::WidgetKey("menu", c.entry);
    ASSERT_TRUE(click(a, key));
    // Checked for each entry alike, before the check of what that entry started.
    EXPECT_FALSE(a.popup);
    c.check(a, *workers);
  }
}

// Unknown presence is drawn as offline, so the third case expects the same label and dot colours
// as the second and differs in the guest tag.
TEST_F(UserCardTest, PresenceAndGuestTagFollowThePerson) {
  struct Case {
    const char* name;
    std::optional<bool> online;
    bool guest;
  };
  const Case cases[] = {
      {"online", true, false},
      {"offline", false, false},
      {"presence unknown", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = app_with_group(kMe);
    a.users[2].online = c.online;
    a.users[2].guest = c.guest;
    open(a, 2);
    // Taken from the theme in use, so the expected colours follow it, dark or light.
    const auto p = theme::Palette::of(a.dark_theme);
    const bool online = c.online.value_or(false);
    const auto label = frames.record().text(online ? "Online" : "Offline");
    ASSERT_TRUE(label);
    EXPECT_FALSE(has_text(online ? "Offline" : "Online"));
    const auto handle = frames.record().text("@Noa");
    ASSERT_TRUE(handle);
    // Relative to the block: the handle at (10, 108), the presence line centred at y 138.
    const tk::Vec2 block = handle->rect.min - tk::Vec2{10, 108};
    // The positions are measured from the block's corner, worked out from the handle, so the test
    // holds wherever the popup is placed. The dot is centred 14 in and the label starts at 24.
    EXPECT_NEAR(label->rect.left(), block.x + 24, 0.5f);
    EXPECT_NEAR(label->rect.center().y, block.y + 138, 0.5f);
    const auto circles = frames.record().all<tk::CircleShape>();
    // The card is painted over the home screen, which has dots of that size too: the last one.
    const auto painted_last = circles | std::views::reverse;
    const auto dot = std::ranges::find_if(painted_last, [&](const auto& s) { return s.radius == 4.0f; });
    ASSERT_NE(dot, painted_last.end());
    EXPECT_EQ(dot->center, (block + tk::Vec2{14, 138}));
    EXPECT_EQ(dot->fill, online ? p.online : p.offline);
    // The avatar's dot: radius 6.6 on a ring of 9.6 in the popup's fill, 7.2 in from its corner.
    const auto avatar_dot =
        std::ranges::find_if(circles, [](const auto& s) { return std::abs(s.radius - 6.6f) < 0.01f; });
    ASSERT_NE(avatar_dot, circles.end());
    EXPECT_EQ(avatar_dot->fill, online ? p.online : p.offline);
    // The avatar's corner is at 74, so the dot's centre lies at 74 - 7.2 = 66.8 from the block's
    // corner both across and down.
    EXPECT_NEAR(avatar_dot->center.x, block.x + 74 - 7.2f, 0.01f);
    EXPECT_NEAR(avatar_dot->center.y, block.y + 74 - 7.2f, 0.01f);
    const auto ring =
        std::ranges::find_if(circles, [](const auto& s) { return std::abs(s.radius - 9.6f) < 0.01f; });
    ASSERT_NE(ring, circles.end());
    EXPECT_EQ(ring->fill, p.raised);

    const auto tag = frames.record().text("guest");
    // Compared in both directions, so a tag on someone who is not a guest fails too.
    EXPECT_EQ(tag.has_value(), c.guest);
    if (tag) {
      const auto name = frames.record().text("Noa");
      ASSERT_TRUE(name);
      EXPECT_NEAR(tag->rect.left(), name->rect.right() + 8 + 5, 0.5f);
    }
  }
}

// The card is opened once and then only redrawn, so each change has to be read from the
// application's state in the frame that follows, not from a copy made on opening.
TEST_F(UserCardTest, FollowsChangesWhileOpenAndNamesAnUnknownPersonSomeone) {
  auto& a = app_with_group(kMe);
  open(a, 2);
  EXPECT_TRUE(has_text("Offline"));
  a.users[2].online = true;
  run(a);
  EXPECT_TRUE(has_text("Online"));
  // Noa leaves the group: the entries go, the Message button stays.
  std::erase(a.servers[0].members, 2);
  run(a);
  EXPECT_THAT(shown(), ElementsAre("uc-msg"));

  // Nobody has the id 404, so the name falls back to "someone"; the Message button is still
  // offered.
  open(a, 404);
  EXPECT_TRUE(has_text("someone"));
  EXPECT_THAT(shown(), ElementsAre("uc-msg"));
}

}  // namespace
