// The five menus through the application's real frame: which entries each role sees, and what
// each entry does when clicked with the popup open.

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "dialogs/menus.hpp"
#include "i18n/ui_language.hpp"
#include "service/base_url.hpp"
#include "tests/support/screen_harness.hpp"
#include "theme/palette.hpp"
#include "ui/dialog_host.hpp"

namespace {

using ::testing::ElementsAreArray;

// Every entry id a menu can show, in drawing order.
const std::vector<std::string> kGroupEntries = {"s-invite", "s-pin", "s-link", "s-settings",
                                                "s-chan",   "s-del", "s-leave"};
// In the same order the channel menu draws them. c-topic is the one that depends on the channel: a
// voice channel's menu leaves it out.
const std::vector<std::string> kChannelEntries = {"c-rename", "c-topic", "c-del"};
const std::vector<std::string> kAccountEntries = {"a-settings", "a-theme",  "a-web",
                                                  "a-check",    "a-update", "a-out"};
// m-edit and m-del depend on who wrote the message and on the user's role in the group, and m-copy
// on the message having text.
const std::vector<std::string> kMessageEntries = {"m-react", "m-reply", "m-edit", "m-copy", "m-del"};

// Builds on ScreenTest, which supplies the app, the frame recorder, the log and the workers. The
// additions are a group whose roles a test can choose, a way to open a popup at its final size,
// and two queries on what was drawn.
class MenusTest : public screentest::ScreenTest {
 protected:
  // The signed-in user's id. Passing it as owner, admin or author makes the case about the user's
  // own rights; the ids 2 and 3 stand for other people.
  static constexpr std::int64_t kMe = 1;

  // Signs in as kMe and gives the app a single group, 10, with channel 100 and the voice channel
  // 101. The defaults describe a plain group without admins, so a test names only the role it is
  // about. The returned reference is to the harness's app, which later steps change in place.
  app::ChatApp& app_with_group(std::int64_t owner, std::vector<std::int64_t> admins = {},
                               std::optional<std::string> special = std::nullopt) {
    auto& a = signed_in_app(kMe);
    auto g = group(10, {channel(100), channel(101, "voice")}, "Chess club");
    g.owner_id = owner;
    g.admins = std::move(admins);
    g.special = std::move(special);
    // Six characters, so the copied form "123456" differs from the spaced form in the menu's label
    // and a test can tell which of the two it got.
    g.pin = "123456";
    g.invite = "abc";
    // Replaces the whole list, so the group is at servers[0] and its first channel is 100. Tests
    // that edit the group after this call reach it by those indexes.
    a.servers = {g};
    a.users[2] = user(2, "Noa");
    return a;
  }

  // Opens the popup and draws two frames, so it sits at its real size before anything is clicked.
  void open(app::ChatApp& a, ui::Popup::Kind kind) {
    // Replaces a popup that is still open. The kind carries the ids the menu works on, and the two
    // numbers are the anchor point. A menu whose group or channel doesn't exist may close itself
    // in the frames below, so a caller can find no popup afterwards.
    a.popup = ui::Popup{std::move(kind), 200, 120};
    run(a);
    run(a);
  }

  // Keeps those ids that have a rectangle in the recorded frame. The result follows the order of
  // the list passed in, not the order on screen, so the comparisons made with it check which
  // entries are present.
  std::vector<std::string> shown(const std::vector<std::string>& ids) const {
    std::vector<std::string> out;
    for (const auto& id : ids) {
      if (frames.rect_of(ui::WidgetKey("menu", id))) out.push_back(id);
    }
    return out;
  }
  // Looks in the recorded frame, so after a change to the app's state a new frame must be drawn
  // before this can see its effect.
  bool has_text(std::string_view text) const { return frames.record().text(text).has_value(); }
};

// Gives null both when no dialog is open and when the open one is of another kind, so a single
// ASSERT_TRUE covers both. The pointer leads into a.dialog: fetch it again after the dialog is
// replaced or reset.
const ui::Dialog::Confirm* confirm(app::ChatApp& a) {
  return a.dialog ? a.dialog->as<ui::Dialog::Confirm>() : nullptr;
}

// The owner is offered s-del where others get s-leave, and a group marked "class" offers neither.
// Owner and admins also get s-settings and s-chan, while s-pin needs a number to copy. An admin
// who isn't the owner therefore sees the managing entries together with s-leave.
TEST_F(MenusTest, GroupMenuEntriesByRole) {
  struct Case {
    const char* name;
    std::int64_t owner;
    std::vector<std::int64_t> admins;
    std::optional<std::string> special;
    bool empty_pin;
    std::vector<std::string> expected;
    // True in exactly the rows whose expected list ends in s-del or s-leave. The two "class" rows
    // have neither entry and so no line above it.
    bool separator;
  };
  const Case cases[] = {
      {"owner", kMe, {}, {}, false, {"s-invite", "s-pin", "s-link", "s-settings", "s-chan", "s-del"}, true},
      {"admin",
       2,
       {kMe},
       {},
       false,
       {"s-invite", "s-pin", "s-link", "s-settings", "s-chan", "s-leave"},
       true},
      {"member", 2, {3}, {}, false, {"s-invite", "s-pin", "s-link", "s-leave"}, true},
      {"member, no number", 2, {}, {}, true, {"s-invite", "s-link", "s-leave"}, true},
      {"owner of a class",
       kMe,
       {},
       "class",
       false,
       {"s-invite", "s-pin", "s-link", "s-settings", "s-chan"},
       false},
      {"member of a class", 2, {}, "class", false, {"s-invite", "s-pin", "s-link"}, false},
  };
  // The app is set up again for each row, so owner, admins and kind come from that row alone.
  // SCOPED_TRACE adds the row's name to a failure, which would otherwise point at the same line
  // for each of them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = app_with_group(c.owner, c.admins, c.special);
    // app_with_group sets a number each time, so the case without one has to remove it afterwards
    // and before the first frame is drawn.
    if (c.empty_pin) a.servers[0].pin.clear();
    open(a, ui::Popup::GroupMenu{10});
    EXPECT_THAT(shown(kGroupEntries), ElementsAreArray(c.expected));
    // The separator is the only line segment in the border colour.
    const auto border = theme::Palette::of(a.dark_theme).border;
    const auto lines = frames.record().all<tk::LineShape>();
    const bool separator =
        std::ranges::any_of(lines, [&](const auto& l) { return l.stroke.color == border; });
    EXPECT_EQ(separator, c.separator);
  }
}

// A table of entries, each with its own check, run against a newly opened menu. Copying entries
// are checked through the platform output and a flash, the others through the dialog they open.
TEST_F(MenusTest, GroupMenuActions) {
  struct Case {
    const char* entry;
    std::int64_t owner;
    // Takes the output and the app as arguments because the table is built before the loop has an
    // app to capture.
    std::function<void(const tk::PlatformOutput&, app::ChatApp&)> check;
  };
  const Case cases[] = {
      {"s-invite", kMe,
       [](const tk::PlatformOutput&, app::ChatApp& a) {
         // A failed ASSERT returns from this lambda only, so the loop still goes on to the next
         // entry. It has to come first here, since the line below dereferences the dialog.
         ASSERT_TRUE(a.dialog && a.dialog->as<ui::Dialog::Invite>());
         EXPECT_EQ(a.dialog->as<ui::Dialog::Invite>()->group, 10);
       }},
      {"s-pin", kMe,
       [](const tk::PlatformOutput& out, app::ChatApp& a) {
         // The clipboard gets the number without the space that the menu's label puts in it.
         EXPECT_EQ(out.copied_text, "123456");
         ASSERT_TRUE(a.flash);
         EXPECT_EQ(a.flash->text, "Group invite number copied");
       }},
      {"s-link", kMe,
       [](const tk::PlatformOutput& out, app::ChatApp& a) {
         // The expected link is built from base_url() at run time, so the test holds for whichever
         // server is configured. The "abc" is the invite set in app_with_group.
         EXPECT_EQ(out.copied_text, svc::base_url() + "/invite/abc");
         ASSERT_TRUE(a.flash);
         EXPECT_EQ(a.flash->text, "Invite link copied");
       }},
      {"s-settings", kMe,
       [](const tk::PlatformOutput&, app::ChatApp& a) {
         ASSERT_TRUE(a.dialog && a.dialog->as<ui::Dialog::GroupSettings>());
         EXPECT_EQ(a.dialog->as<ui::Dialog::GroupSettings>()->group, 10);
       }},
      {"s-chan", kMe,
       [](const tk::PlatformOutput&, app::ChatApp& a) {
         ASSERT_TRUE(a.dialog && a.dialog->as<ui::Dialog::CreateChannel>());
         EXPECT_EQ(a.dialog->as<ui::Dialog::CreateChannel>()->group, 10);
       }},
      {"s-del", kMe,
       [](const tk::PlatformOutput&, app::ChatApp& a) {
         // The click opens a question, and what is to be done travels inside it as an action. The
         // test checks both the wording and the group id in that action, because the id decides
         // which group a confirmation affects.
         const auto* c = confirm(a);
         ASSERT_TRUE(c);
         EXPECT_EQ(c->title, "Delete “Chess club”?");
         EXPECT_EQ(c->button, "Delete group");
         // Asked before std::get, which would throw on another alternative and end the test before
         // the remaining entries are tried.
         ASSERT_TRUE(std::holds_alternative<ui::ConfirmAction::DeleteGroup>(c->action.kind));
         EXPECT_EQ(std::get<ui::ConfirmAction::DeleteGroup>(c->action.kind).group, 10);
       }},
      {"s-leave", 2,
       [](const tk::PlatformOutput&, app::ChatApp& a) {
         // This case makes user 2 the owner, because the owner's menu has s-del in place of
         // s-leave and there would be nothing to click.
         const auto* c = confirm(a);
         ASSERT_TRUE(c);
         EXPECT_EQ(c->title, "Leave “Chess club”?");
         EXPECT_EQ(c->text, "You can come back with an invite link.");
         EXPECT_EQ(c->button, "Leave group");
         ASSERT_TRUE(std::holds_alternative<ui::ConfirmAction::LeaveGroup>(c->action.kind));
         EXPECT_EQ(std::get<ui::ConfirmAction::LeaveGroup>(c->action.kind).group, 10);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    auto& a = app_with_group(c.owner);
    open(a, ui::Popup::GroupMenu{10});
    ASSERT_TRUE(click(a, ui::WidgetKey("menu", c.entry)));
    EXPECT_FALSE(a.popup) << "every group entry closes the menu";
    // Runs after the click, so the copied text and the dialog it looks at are the results of that
    // one entry.
    c.check(frames.output().platform_output, a);
  }
}

// The popup stores only the group's id, so the menu has to look the group up again when it is
// drawn.
TEST_F(MenusTest, GroupMenuShowsTheNumberSpacedAndClosesWhenTheGroupIsGone) {
  auto& a = app_with_group(2);
  open(a, ui::Popup::GroupMenu{10});
  EXPECT_TRUE(has_text("Copy group invite number · 123 456"));

  // Simulates losing the group while its menu is open. The next frame finds no group 10 and must
  // close the popup instead of drawing entries for it.
  a.servers.clear();
  run(a);
  EXPECT_FALSE(a.popup);
}

// The space appears only when something follows the third character: "1234" becomes "123 4", while
// "123" and the empty text come back unchanged.
TEST(InviteNumber, TheMenuSpacesItAfterTheThirdCharacter) {
  EXPECT_EQ(ui::format_invite_number("123456"), "123 456");
  EXPECT_EQ(ui::format_invite_number("1234"), "123 4");
  EXPECT_EQ(ui::format_invite_number("123"), "123");
  EXPECT_EQ(ui::format_invite_number(""), "");
  // Characters are counted, not bytes. Each of these Hebrew letters takes two bytes in UTF-8, so a
  // split after three bytes would cut the second letter in half.
  EXPECT_EQ(ui::format_invite_number("\u05d0\u05d1\u05d2\u05d3"), "\u05d0\u05d1\u05d2 \u05d3");
  // A name holding "{}" is inserted as it is.
  EXPECT_EQ(dialogs::fill_in("Leave “{}”?", "a{}b"), "Leave “a{}b”?");
}

// Channel 100 has a topic entry and is written with a # in the question, while the voice channel
// 101 has neither.
TEST_F(MenusTest, ChannelMenuByKind) {
  struct Case {
    std::int64_t channel;
    std::vector<std::string> expected;
    const char* delete_title;
  };
  const Case cases[] = {{100, {"c-rename", "c-topic", "c-del"}, "Delete #c100?"},
                        {101, {"c-rename", "c-del"}, "Delete c101?"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    auto& a = app_with_group(kMe);
    open(a, ui::Popup::ChannelMenu{c.channel});
    EXPECT_THAT(shown(kChannelEntries), ElementsAreArray(c.expected));
    // Clicked for both kinds, since the title differs between them while the button and the action
    // are the same.
    ASSERT_TRUE(click(a, ui::WidgetKey("menu", "c-del")));
    EXPECT_FALSE(a.popup);
    const auto* d = confirm(a);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title, c.delete_title);
    EXPECT_EQ(d->button, "Delete channel");
    // std::get throws if the action is of another kind, so a wrong action fails the test here as
    // well.
    EXPECT_EQ(std::get<ui::ConfirmAction::DeleteChannel>(d->action.kind).channel, c.channel);
  }
}

// Rename and topic dialogs must start from the present text, so that a user edits it instead of
// typing it anew.
TEST_F(MenusTest, ChannelMenuOpensItsDialogsWithTheCurrentTextAndClosesForAChannelThatIsGone) {
  auto& a = app_with_group(kMe);
  // channels[0] is channel 100. It gets a topic of its own, so that the topic dialog's text can't
  // be mistaken for the channel's name, "c100".
  a.servers[0].channels[0].topic = "Openings and endgames";
  open(a, ui::Popup::ChannelMenu{100});
  ASSERT_TRUE(click(a, ui::WidgetKey("menu", "c-rename")));
  ASSERT_TRUE(a.dialog && a.dialog->as<ui::Dialog::RenameChannel>());
  EXPECT_EQ(a.dialog->as<ui::Dialog::RenameChannel>()->channel, 100);
  EXPECT_EQ(a.dialog->as<ui::Dialog::RenameChannel>()->text, "c100");
  EXPECT_FALSE(a.popup);

  // Without the rename dialog in place, the dialog examined next can only have come from the click
  // on c-topic.
  a.dialog.reset();
  open(a, ui::Popup::ChannelMenu{100});
  ASSERT_TRUE(click(a, ui::WidgetKey("menu", "c-topic")));
  ASSERT_TRUE(a.dialog && a.dialog->as<ui::Dialog::ChannelTopic>());
  EXPECT_EQ(a.dialog->as<ui::Dialog::ChannelTopic>()->channel, 100);
  EXPECT_EQ(a.dialog->as<ui::Dialog::ChannelTopic>()->text, "Openings and endgames");

  a.dialog.reset();
  // No group has a channel 999, so the popup closes during the frames that open() draws, with no
  // click involved.
  open(a, ui::Popup::ChannelMenu{999});
  EXPECT_FALSE(a.popup);
}

// The line under the name is the mail address if there is one and otherwise the handle, with
// "guest ·" in front for a guest. A guest has no a-out entry, and a staged update puts a-update
// where a-check was.
TEST_F(MenusTest, AccountMenuEntriesByAccount) {
  struct Case {
    const char* name;
    bool guest;
    std::optional<std::string> mail;
    bool staged;
    std::vector<std::string> expected;
    const char* below_name;
  };
  const Case cases[] = {
      {"account with mail",
       false,
       "me@example.org",
       false,
       {"a-settings", "a-theme", "a-web", "a-check", "a-out"},
       "me@example.org"},
      {"account without mail",
       false,
       {},
       false,
       {"a-settings", "a-theme", "a-web", "a-check", "a-out"},
       "@me"},
      {"guest", true, {}, false, {"a-settings", "a-theme", "a-web", "a-check"}, "guest · @me"},
      {"staged update", false, {}, true, {"a-settings", "a-theme", "a-web", "a-update", "a-out"}, "@me"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = signed_in_app(kMe);
    // Guest mark and mail are set in each round, also when they are false or empty, so the account
    // is described by the table and not by the harness's defaults.
    a.me->guest = c.guest;
    a.me->mail = c.mail;
    if (c.staged) a.staged_update = svc::StagedUpdate{"2026.11.02-0800", "/tmp/x"};
    open(a, ui::Popup::AccountMenu{});
    EXPECT_THAT(shown(kAccountEntries), ElementsAreArray(c.expected));
    EXPECT_TRUE(has_text(c.below_name));
    EXPECT_TRUE(has_text("Version 2026.10.27-1019"));
    EXPECT_TRUE(has_text("Open quorb.chat"));
    // Compares with the flag instead of expecting true, so the label must also be absent in the
    // rows without a staged update.
    EXPECT_EQ(has_text("Restart to update (2026.11.02-0800)"), c.staged);
  }
}

// One app goes through the entries in turn. Signing out comes last because it removes the account
// that the earlier steps need.
TEST_F(MenusTest, AccountMenuActions) {
  auto& a = signed_in_app(kMe);

  open(a, ui::Popup::AccountMenu{});
  ASSERT_TRUE(click(a, ui::WidgetKey("menu", "a-check")));
  EXPECT_FALSE(a.popup);
  // Counted over the log as it stands, not since the click, so a check started merely by opening
  // the menu would make this 2.
  EXPECT_EQ(std::ranges::count(*log, "update-check"), 1);

  open(a, ui::Popup::AccountMenu{});
  ASSERT_TRUE(click(a, ui::WidgetKey("menu", "a-web")));
  EXPECT_FALSE(a.popup);
  const auto& url = frames.output().platform_output.open_url;
  ASSERT_TRUE(url);
  EXPECT_EQ(url->url, svc::base_url());
  EXPECT_TRUE(url->new_tab);

  open(a, ui::Popup::AccountMenu{});
  ASSERT_TRUE(click(a, ui::WidgetKey("menu", "a-settings")));
  EXPECT_FALSE(a.popup);
  EXPECT_TRUE(a.dialog && a.dialog->as<ui::Dialog::Settings>());

  a.dialog.reset();
  // The a-update entry exists only while an update is staged, so one has to be put in place before
  // the menu opens.
  a.staged_update = svc::StagedUpdate{"2026.11.02-0800", "/tmp/x"};
  open(a, ui::Popup::AccountMenu{});
  // Cleared after the menu is open and before the click, so the install line looked for below
  // can't come from an earlier step.
  log->clear();
  ASSERT_TRUE(click(a, ui::WidgetKey("menu", "a-update")));
  EXPECT_THAT(*log, ::testing::Contains("install 2026.11.02-0800 hidden=false"));

  a.staged_update.reset();
  a.dialog.reset();
  open(a, ui::Popup::AccountMenu{});
  ASSERT_TRUE(click(a, ui::WidgetKey("menu", "a-out")));
  EXPECT_FALSE(a.popup);
  // The account is gone as soon as the click is handled, and exactly one worker named "logout" was
  // started.
  EXPECT_FALSE(a.me);
  EXPECT_EQ(workers->named("logout").size(), 1u);
}

// Unlike the other account entries clicked in these tests, this one leaves its menu open, so the
// user sees the change and can switch back.
TEST_F(MenusTest, ThemeEntryKeepsTheMenuOpenInTheOtherTheme) {
  auto& a = signed_in_app(kMe);
  // Fixes the starting theme, because the label names the theme a click leads to: a dark app
  // offers light mode.
  a.dark_theme = true;
  open(a, ui::Popup::AccountMenu{});
  EXPECT_TRUE(has_text("Switch to light mode"));
  ASSERT_TRUE(click(a, ui::WidgetKey("menu", "a-theme")));
  EXPECT_TRUE(a.popup && a.popup->as<ui::Popup::AccountMenu>());
  EXPECT_FALSE(a.dark_theme);
  // The choice is recorded as "dark or not", so false means light. The same click changes the
  // theme in use, the remembered choice, the saved setting and the log, and each is checked.
  EXPECT_EQ(a.theme_choice, false);
  EXPECT_EQ(app::read_setting("theme"), "light");
  EXPECT_THAT(*log, ::testing::Contains("theme light"));

  // Draws a frame that starts in the new theme. Label and colours are read from this one, as the
  // click itself was handled by a menu that began in the dark theme.
  run(a);
  EXPECT_TRUE(has_text("Switch to dark mode"));
  const auto raised = theme::Palette::light().raised;
  const auto rects = frames.record().all<tk::RectShape>();
  EXPECT_TRUE(std::ranges::any_of(rects, [&](const auto& r) { return r.fill == raised; }))
      << "the menu's frame is drawn in the light palette";
}

// The third row picks the language already in use. That must still close the menu, save the
// setting and mark the language as chosen, so the entry can't return early just because nothing
// changes on screen.
TEST_F(MenusTest, LanguageMenu) {
  struct Case {
    bool hebrew_before;
    const char* entry;
    bool hebrew_after;
    const char* setting;
  };
  const Case cases[] = {
      {false, "l-he", true, "he"}, {true, "l-en", false, "en"}, {false, "l-en", false, "en"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    auto& a = signed_in_app(kMe);
    // Removes the saved language first, so the value read at the end must have been written by
    // this round's click.
    app::write_setting("lang", std::nullopt);
    // The interface language belongs to the process and not to the app object, so each round sets
    // it instead of relying on what the previous one left.
    i18n::set_ui_hebrew(c.hebrew_before);
    a.language_chosen = false;
    open(a, ui::Popup::LanguageMenu{});
    EXPECT_THAT(shown({"l-en", "l-he"}), ElementsAreArray({"l-en", "l-he"}));
    ASSERT_TRUE(click(a, ui::WidgetKey("menu", c.entry)));
    EXPECT_FALSE(a.popup);
    EXPECT_TRUE(a.language_chosen);
    EXPECT_EQ(i18n::ui_is_hebrew(), c.hebrew_after);
    EXPECT_EQ(app::read_setting("lang"), c.setting);
  }
}

// make_app() starts without an account, so the menu must not depend on a.me being set.
TEST_F(MenusTest, LanguageMenuWorksSignedOut) {
  auto& a = make_app();
  open(a, ui::Popup::LanguageMenu{});
  ASSERT_TRUE(click(a, ui::WidgetKey("menu", "l-he")));
  EXPECT_TRUE(i18n::ui_is_hebrew());
  EXPECT_FALSE(a.popup);
}

// m-edit is for the author alone. m-del is for the author and, in a group channel, also for the
// group's owner and admins. m-copy needs text to copy. In a direct conversation the other person's
// message can be neither edited nor deleted.
TEST_F(MenusTest, MessageMenuEntriesByRights) {
  struct Case {
    const char* name;
    std::int64_t author;
    std::int64_t channel;  // 100: a group channel, 500: a direct conversation
    std::int64_t owner;
    std::vector<std::int64_t> admins;
    bool empty;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"mine", kMe, 500, 2, {}, false, {"m-react", "m-reply", "m-edit", "m-copy", "m-del"}},
      {"someone's in a DM", 2, 500, 2, {}, false, {"m-react", "m-reply", "m-copy"}},
      {"someone's, I own the group", 2, 100, kMe, {}, false, {"m-react", "m-reply", "m-copy", "m-del"}},
      {"someone's, I am an admin", 2, 100, 3, {kMe}, false, {"m-react", "m-reply", "m-copy", "m-del"}},
      {"someone's, I am a member", 2, 100, 3, {}, false, {"m-react", "m-reply", "m-copy"}},
      {"attachments only", 2, 100, 3, {}, true, {"m-react", "m-reply"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = app_with_group(c.owner, c.admins);
    // The group and the conversation both exist in each round, so the message's channel id alone
    // decides whose rules apply: 100 leads to the group, 500 to the conversation.
    a.dms = {dm(500, {kMe, 2})};
    auto m = message(7, c.channel, c.author);
    // The menu judges by the text alone here: with the content empty, m-copy disappears while
    // m-react and m-reply stay.
    if (c.empty) m.content.clear();
    // The popup carries the message itself. The test doesn't put it in a channel's history, so the
    // menu has to work from that copy.
    open(a, ui::Popup::MessageMenu{m});
    EXPECT_THAT(shown(kMessageEntries), ElementsAreArray(c.expected));
  }
}

// The group belongs to user 2 and the message to kMe, so m-edit and m-del are offered because of
// authorship and not because of a role.
TEST_F(MenusTest, MessageMenuActions) {
  auto& a = app_with_group(2);
  const auto m = message(7, 100, kMe);

  open(a, ui::Popup::MessageMenu{m});
  ASSERT_TRUE(click(a, ui::WidgetKey("menu", "m-reply")));
  EXPECT_FALSE(a.popup);
  EXPECT_EQ(a.reply_to, m);
  EXPECT_TRUE(a.composer_focus);

  open(a, ui::Popup::MessageMenu{m});
  ASSERT_TRUE(click(a, ui::WidgetKey("menu", "m-edit")));
  EXPECT_FALSE(a.popup);
  // Editing starts with the message's id and its present text, "m7", which is what message() gives
  // for id 7.
  EXPECT_EQ(a.editing, (std::pair<std::int64_t, std::string>{7, "m7"}));
  EXPECT_TRUE(a.edit_focus);

  open(a, ui::Popup::MessageMenu{m});
  ASSERT_TRUE(click(a, ui::WidgetKey("menu", "m-copy")));
  EXPECT_FALSE(a.popup);
  EXPECT_EQ(frames.output().platform_output.copied_text, "m7");
  EXPECT_EQ(a.flash->text, "Message copied");

  open(a, ui::Popup::MessageMenu{m});
  ASSERT_TRUE(click(a, ui::WidgetKey("menu", "m-del")));
  EXPECT_FALSE(a.popup);
  const auto* d = confirm(a);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->title, "Delete message for everyone?");
  EXPECT_EQ(d->button, "Delete for everyone");
  EXPECT_EQ(std::get<ui::ConfirmAction::DeleteMessage>(d->action.kind).message, 7);

  a.dialog.reset();
  open(a, ui::Popup::MessageMenu{m});
  // Measured before the click, since the menu and this entry's rectangle are gone once the picker
  // has taken its place.
  const auto react = frames.rect_of(ui::WidgetKey("menu", "m-react"));
  ASSERT_TRUE(react);
  ASSERT_TRUE(click(a, ui::WidgetKey("menu", "m-react")));
  // The popup is replaced and not closed: the emoji picker takes over, anchored at the middle of
  // the entry that was clicked, so it opens where the pointer is.
  ASSERT_TRUE(a.popup);
  const auto* picker = a.popup->as<ui::Popup::EmojiPicker>();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->message_id, 7);
  EXPECT_FLOAT_EQ(a.popup->anchor_x, react->center().x);
  EXPECT_FLOAT_EQ(a.popup->anchor_y, react->center().y);
}

// Calls the opener directly, as no menu entry is involved. Kick and ban share one action type and
// differ in its ban flag and in the wording.
TEST_F(MenusTest, RemoveMemberAndSettingsOpeners) {
  auto& a = app_with_group(kMe);
  // Starts with another dialog open, to show that the question replaces it.
  a.dialog = ui::Dialog{ui::Dialog::AddGroup{}};
  dialogs::confirm_remove_member(a, 10, user(2, "Noa"), false);
  auto* d = confirm(a);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->title, "Kick Noa?");
  EXPECT_EQ(d->text, "They're removed but can join again with an invite.");
  EXPECT_EQ(d->button, "Kick");
  auto action = std::get<ui::ConfirmAction::RemoveMember>(d->action.kind);
  EXPECT_FALSE(action.ban);
  EXPECT_EQ(action.group, 10);
  EXPECT_EQ(action.user, 2);

  dialogs::confirm_remove_member(a, 10, user(2, "Noa"), true);
  // The second call replaced the dialog, so the pointer from the first question must not be used
  // any more.
  d = confirm(a);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->title, "Ban Noa?");
  EXPECT_EQ(d->text, "They're removed and can't join again, even with an invite.");
  EXPECT_TRUE(std::get<ui::ConfirmAction::RemoveMember>(d->action.kind).ban);
}

}  // namespace
