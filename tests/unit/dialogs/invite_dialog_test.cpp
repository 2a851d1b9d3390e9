// The invite dialog through the application's real frame: the number and link rows, the friend
// list with its invitations, the link reset, and both group dialogs closing with their group.

#include "dialogs/invite_dialog.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "dialogs/group_settings_dialog.hpp"
#include "i18n/ui_language.hpp"
#include "service/base_url.hpp"
#include "tests/support/screen_harness.hpp"
#include "ui/dialog.hpp"
#include "ui/input_queries.hpp"
#include "ui/translated_text.hpp"

namespace {

using ui::Dialog;
using ui::WidgetKey;
using Event = svc::AppEvent;
using ::testing::ElementsAre;

// Checks the invite dialog in real frames: the number and link it shows and copies, the order of
// the friends, the requests its buttons spawn and when it closes. The fixture puts a group with a
// number and an invite code into the app and opens the dialog on the group's id. Tests then edit
// the group or the users directly, or send an event as the service's answer, and the next run has
// to show the change. The last two tests call the sorting and wording functions without drawing
// anything.
constexpr std::int64_t kMe = 1;
constexpr std::int64_t kGroup = 10;

// The dialog holds the group's id and no copy of its data, which is why tests may change
// a.servers[0] after opening and expect the new values on screen.
class InviteTest : public screentest::ScreenTest {
 protected:
  // Chess club, created by `owner`, with me and Dana (2) as members; Omer (3), noa (4) and
  // Avi (5) are known but not in it.
  app::ChatApp& open_invite(std::int64_t owner = kMe, std::vector<std::int64_t> admins = {}) {
    // An empty frame between cases, so that the interface does not carry over what the previous
    // dialog left, such as keyboard focus.
    frames.frame_ui([](tk::Ui&) {});
    auto& a = signed_in_app(kMe);
    auto g = group(kGroup, {channel(100)}, "Chess club");
    g.owner_id = owner;
    g.admins = std::move(admins);
    // Only members are left out of the friend list, so 3, 4 and 5 are the people who can be
    // invited.
    g.members = {kMe, 2};
    g.pin = "123456";
    g.invite = "k3Xp9";
    a.servers = {g};
    a.users[2] = user(2, "Dana");
    a.users[3] = user(3, "Omer");
    a.users[4] = user(4, "noa");
    a.users[5] = user(5, "Avi");
    // Set directly, without going through a menu; the number, link and friends are looked up from
    // the id when the dialog is drawn.
    a.dialog = Dialog{Dialog::Invite{kGroup}};
    settle(a);
    return a;
  }
  void settle(app::ChatApp& a) {
    run(a);
    run(a);
  }
  bool shown(const WidgetKey& key) const { return frames.rect_of(key).has_value(); }
  // A text painted inside the dialog (the main window's top bar has "Group invite number" too).
  bool has_text(std::string_view text) {
    // Without an open dialog there is no area and the answer is false. Otherwise the text must
    // match exactly and have its centre inside the dialog.
    const auto area = ui::dialog_area_rect(frames.ctx());
    return area && std::ranges::any_of(frames.record().texts(), [&](const tk::PaintedText& t) {
             return t.text == text && area->contains(t.rect.center());
           });
  }
  // The friend rows' people, top to bottom.
  std::vector<std::int64_t> friend_rows(const app::ChatApp& a) const {
    std::vector<std::pair<float, std::int64_t>> rows;
    for (const auto& [id, user] : a.users) {
      if (const auto r = frames.rect_of(WidgetKey("inv", static_cast<std::uint64_t>(id))))
        rows.emplace_back(r->top(), id);
    }
    std::ranges::sort(rows);
    std::vector<std::int64_t> out;
    for (const auto& [top, id] : rows) out.push_back(id);
    return out;
  }
};

// The number row depends on the group having a number, the explanation on whether it is a call
// group. The link row is there in each case.
TEST_F(InviteTest, NumberAndLinkRows) {
  struct Case {
    const char* name;
    std::string pin;
    std::optional<std::string> special;
    bool number_row;
    const char* about;
  };
  const Case cases[] = {
      {"with a number", "123456", std::nullopt, true,
       "Anyone with this link or number can join. Send it in a DM or anywhere."},
      {"without a number", "", std::nullopt, false,
       "Anyone with this link or number can join. Send it in a DM or anywhere."},
      {"a call group", "987654", "call", true,
       "Anyone who opens this link or types this number is asked to join the call."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = open_invite();
    // Edited while the dialog is open. Removing the number takes a row away, so the layout gets
    // two frames to settle.
    a.servers[0].pin = c.pin;
    a.servers[0].special = c.special;
    settle(a);
    EXPECT_TRUE(has_text("Invite people to Chess club"));
    EXPECT_TRUE(has_text(c.about));
    EXPECT_EQ(has_text("Group invite number"), c.number_row);
    EXPECT_EQ(shown(WidgetKey("copy-pin")), c.number_row);
    // The row shows the address the app is configured with, while the message sent to a friend is
    // written with the public one.
    const std::string link = svc::base_url() + "/invite/k3Xp9";
    ASSERT_TRUE(has_text(link)) << "the link row shows without a number too";
    EXPECT_EQ(frames.record().text(link)->font, tk::FontId::monospace(13));
    EXPECT_TRUE(has_text("Type the group invite number in the box at the top left to join."));
    EXPECT_TRUE(shown(WidgetKey("invite-reset"))) << "I created the group";

    if (c.number_row) {
      // "123456" is painted as "123 456"; the space exists only on screen and must not end up in
      // the copied text.
      const auto number = frames.record().text(c.pin.substr(0, 3) + " " + c.pin.substr(3));
      ASSERT_TRUE(number) << "shown with a space after the third digit";
      ASSERT_TRUE(click(a, WidgetKey("copy-pin")));
      // Copied text belongs to the output of the frame that handled the click, so it is read
      // before another frame runs.
      EXPECT_EQ(frames.output().platform_output.copied_text, c.pin) << "copied as stored";
      ASSERT_TRUE(a.flash);
      EXPECT_EQ(a.flash->text, "Group invite number copied");
    }
    ASSERT_TRUE(click(a, WidgetKey("copy-link")));
    EXPECT_EQ(frames.output().platform_output.copied_text, link);
    ASSERT_TRUE(a.flash);
    EXPECT_EQ(a.flash->text, "Invite link copied");
    EXPECT_TRUE(a.dialog) << "copying leaves the dialog open";
  }
}

// Candidates are the known users minus me and the group's members. Comparing lower-case names is
// what puts noa between Avi and Omer; by raw bytes capitals come first and noa would be last.
TEST_F(InviteTest, FriendListOrderAndItsAbsenceWhenEveryoneIsAMember) {
  auto& a = open_invite();
  EXPECT_TRUE(has_text("Invite friends"));
  // Names in lower case: Avi, noa, Omer; the signed-in user and the member Dana are left out.
  EXPECT_THAT(friend_rows(a), ElementsAre(5, 4, 3));
  EXPECT_TRUE(has_text("@Omer"));

  a.users[3].online = true;
  run(a);
  EXPECT_THAT(friend_rows(a), ElementsAre(3, 5, 4)) << "online first";

  // With nobody left to invite, the whole section disappears along with its caption, not just the
  // rows.
  a.servers[0].members = {kMe, 2, 3, 4, 5};
  run(a);
  EXPECT_FALSE(has_text("Invite friends")) << "no caption";
  EXPECT_TRUE(friend_rows(a).empty());
  EXPECT_FALSE(shown(WidgetKey("inv-friends", kGroup)));
}

// Follows one invitation from click to answer. While it is pending the button is still drawn but
// does nothing; success replaces it with a label, and a refusal makes it usable again.
TEST_F(InviteTest, AnInvitationDisablesItsButtonAndReadsInvitedAfterSuccess) {
  struct Case {
    const char* name;
    bool hebrew;
    bool succeeds;
    std::string text;
  };
  const Case cases[] = {
      {"English, sent", false, true, "Join my group \u201cChess club\u201d: https://quorb.chat/invite/k3Xp9"},
      {"Hebrew, sent", true, true, "הצטרפו לקבוצה „Chess club”: https://quorb.chat/invite/k3Xp9"},
      {"refused", false, false, "Join my group \u201cChess club\u201d: https://quorb.chat/invite/k3Xp9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = open_invite();
    // The language is global state that outlives the case, so it is switched back at the end of
    // the loop body.
    i18n::set_ui_hebrew(c.hebrew);
    run(a);
    ASSERT_TRUE(click(a, WidgetKey("inv", 4)));
    const auto sent = workers->named("invite_friend");
    ASSERT_EQ(sent.size(), 1u);
    // The arguments are the finished message, the friend's id and the group's id. The wording is
    // settled at the click, in the language of that moment.
    EXPECT_THAT(sent[0].args, ElementsAre(c.text, "4", "10"));
    EXPECT_TRUE(a.friend_invites_pending.contains({kGroup, 4}));

    // While it runs, a second click sends nothing.
    ASSERT_TRUE(click(a, WidgetKey("inv", 4)));
    EXPECT_EQ(workers->named("invite_friend").size(), 1u);

    if (c.succeeds) {
      // The event holds either the conversation or an error text, followed by the group and friend
      // that identify the pending invitation.
      a.events_tx.send(Event{Event::FriendInvited{dm(70, {kMe, 4}), kGroup, 4}});
    } else {
      a.events_tx.send(
          Event{Event::FriendInvited{std::unexpected(std::string("they don't take messages")), kGroup, 4}});
    }
    run(a);
    run(a);
    // Both outcomes must clear the pending mark; a mark left after a refusal would block the
    // second try below.
    EXPECT_FALSE(a.friend_invites_pending.contains({kGroup, 4}));
    if (c.succeeds) {
      EXPECT_FALSE(shown(WidgetKey("inv", 4))) << "no button any more";
      // Looked up in its translated, painted form, so the same check serves English and Hebrew.
      EXPECT_EQ(frames.record().texts_containing(ui::translated_visual_text("Invited")).size(), 1u);
      // The conversation from the answer has to join the app's own list, here as its only entry.
      ASSERT_EQ(a.dms.size(), 1u);
      EXPECT_EQ(a.dms[0].id, 70);
    } else {
      ASSERT_TRUE(a.flash);
      EXPECT_EQ(a.flash->text, "they don't take messages");
      ASSERT_TRUE(click(a, WidgetKey("inv", 4)));
      EXPECT_EQ(workers->named("invite_friend").size(), 2u) << "it can be tried again";
    }
    EXPECT_TRUE(shown(WidgetKey("inv", 3))) << "the others keep their buttons";
    i18n::set_ui_hebrew(false);
    workers->spawns.clear();
  }
}

// The reset is offered to the creator and to admins. For a plain member both the button and the
// sentence leading to it are missing.
TEST_F(InviteTest, ResetItOnlyForTheCreatorAndTheOtherOwners) {
  struct Case {
    const char* name;
    std::int64_t owner;
    std::vector<std::int64_t> admins;
    bool reset;
  };
  const Case cases[] = {
      {"creator", kMe, {}, true},
      {"another owner", 2, {kMe}, true},
      {"member", 2, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = open_invite(c.owner, c.admins);
    EXPECT_EQ(shown(WidgetKey("invite-reset")), c.reset);
    EXPECT_EQ(has_text("Link got out? "), c.reset);
    if (!c.reset) continue;
    ASSERT_TRUE(click(a, WidgetKey("invite-reset")));
    const auto sent = workers->named("reset_invite");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_THAT(sent[0].args, ElementsAre("10"));
    a.events_tx.send(
        Event{Event::ActionDone{"Made a new link and number \u2014 the old ones stop working", false}});
    // The test stands in for the group update that follows a reset. The event and both new values
    // are in place before one run, after which the dialog must show 555111 as "555 111".
    a.servers[0].pin = "555111";
    a.servers[0].invite = "newcode";
    run(a);
    EXPECT_TRUE(a.dialog && a.dialog->as<Dialog::Invite>()) << "the dialog stays open";
    ASSERT_TRUE(a.flash);
    EXPECT_EQ(a.flash->text, "Made a new link and number \u2014 the old ones stop working");
    EXPECT_TRUE(has_text("555 111")) << "read from the group anew";
    EXPECT_TRUE(has_text(svc::base_url() + "/invite/newcode"));
    workers->spawns.clear();
  }
}

TEST_F(InviteTest, BothGroupDialogsCloseWhenTheirGroupLeavesTheList) {
  struct Case {
    const char* name;
    Dialog dialog;
  };
  const Case cases[] = {
      {"invite", Dialog{Dialog::Invite{kGroup}}},
      {"group settings",
       Dialog{Dialog::GroupSettings{"Chess club", "", std::nullopt, std::nullopt, kGroup, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = open_invite();
    a.dialog = c.dialog;
    settle(a);
    ASSERT_TRUE(a.dialog);
    // Gives the only entry another id, so group 10 is gone while the list is not empty. A dialog
    // that merely checked for an empty list would stay open.
    a.servers[0].id = 11;  // another group remains
    run(a);
    EXPECT_FALSE(a.dialog);
    EXPECT_FALSE(a.flash) << "without a message";
    // The close button is looked for one frame later, when the dialog is no longer there to be
    // drawn.
    run(a);
    EXPECT_FALSE(shown(WidgetKey("dlg-close")));
  }
}

// An unknown online state counts as offline: adam (offline) and Bea (unknown) are ordered by name
// alone. Lower-casing reaches beyond ASCII, as ÉMILE and émile come out equal, but the comparison
// is by UTF-8 bytes, so "zed" (0x7A) precedes "Ölaf" (0xC3).
TEST(FriendOrder, OnlineFirstThenLowerCasedNameBytes) {
  auto person = [](std::string name, std::optional<bool> online) {
    svc::User u;
    u.name = std::move(name);
    u.online = online;
    return u;
  };
  struct Case {
    svc::User a, b;
    // Equal people must give false both ways, as sorting requires of a strict order; true both
    // ways would break it.
    bool before, after;  // a before b, b before a
  } cases[] = {
      {person("Zoe", true), person("adam", std::nullopt), true, false},
      {person("adam", false), person("Bea", std::nullopt), true, false},
      {person("Bea", false), person("bea", std::nullopt), false, false},  // equal
      {person("Ann", false), person("Anna", false), true, false},         // a prefix first
      {person("ÉMILE", false), person("émile", false), false, false},
      {person("zed", false), person("Ölaf", false), true, false},  // bytes, not letters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.name + " / " + c.b.name);
    EXPECT_EQ(dialogs::member_order_by_name(c.a, c.b), c.before);
    EXPECT_EQ(dialogs::member_order_by_name(c.b, c.a), c.after);
  }
}

// A group may have braces in its name. "a{}b" has to appear in the message unchanged and must not
// be read as a format placeholder.
TEST(FriendInvitation, TheLinkIsOnThePublicAddressAndTheNameIsKept) {
  EXPECT_EQ(dialogs::friend_invitation_text("a{}b", "X1", false),
            "Join my group \u201ca{}b\u201d: https://quorb.chat/invite/X1");
  EXPECT_EQ(dialogs::friend_invitation_text("\u05e9\u05d7", "X1", true),
            "הצטרפו לקבוצה „\u05e9\u05d7”: https://quorb.chat/invite/X1");
}

}  // namespace
