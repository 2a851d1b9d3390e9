/*
 * Hands events to the application object through handle_event, as results from workers would come,
 * and checks the state, the stored settings and the further requests that follow. Workers are
 * recorded and not run, so a request is seen by its name and arguments, and its answer is simply
 * the next event the test sends. Sign-in events lead to a live session with its own stop flag and
 * command channel, while the other events update lists, the open dialog or the flash line. Real
 * child processes are used where the end of a call window must be observed.
 */
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <csignal>

#include "chat_app_fixture.hpp"

namespace apptest {
namespace {

using ::testing::ElementsAre;
using Event = svc::AppEvent;

// A user who must verify is kept in unverified_user and not in me, and no live session starts.
// EmailVerified then moves the verified record into me and starts the session with the token
// already held.
TEST_F(ChatAppTest, MustVerifyWaitsForTheEmailThenSignsIn) {
  auto& a = make_app();
  svc::set_session_token(a.api, "tok-v");
  auto pending = user(5, "new");
  pending.must_verify = true;
  a.signing_in = true;
  // Filled with an old code, an old error and the busy mark, so that the reset by the sign-in can
  // be seen.
  a.email_check = {"123", "old error", true};
  a.handle_event(Event::SignedIn{pending}, true);
  EXPECT_FALSE(a.me.has_value());
  ASSERT_TRUE(a.unverified_user.has_value());
  EXPECT_EQ(a.unverified_user->id, 5);
  EXPECT_FALSE(a.signing_in);
  EXPECT_FALSE(a.checking_session);
  EXPECT_EQ(a.email_check.code, "");
  EXPECT_EQ(a.email_check.error, "");
  // The token is stored before the address is verified, so it is there for the next start too.
  EXPECT_EQ(app::read_setting("session"), "tok-v");
  EXPECT_TRUE(workers->named("live_session").empty());

  auto verified = pending;
  verified.must_verify = false;
  verified.verified = true;
  a.email_check.busy = true;
  a.handle_event(Event::EmailVerified{verified}, true);
  EXPECT_FALSE(a.email_check.busy);
  EXPECT_FALSE(a.unverified_user.has_value());
  ASSERT_TRUE(a.me.has_value());
  EXPECT_TRUE(a.me->verified);
  ASSERT_EQ(workers->named("live_session").size(), 1u);
  EXPECT_THAT(workers->named("live_session")[0].args, ElementsAre("tok-v"));
  ASSERT_TRUE(a.flash.has_value());
  EXPECT_EQ(a.flash->text, "Email verified");
}

// With a user already signed in, the event's record is not taken over: it carries id 99, yet me
// keeps id 1 and just gains the verified mark. The live session is already running, so no second
// one is asked for.
TEST_F(ChatAppTest, LaterEmailConfirmationMarksTheUserAndClosesTheCheck) {
  auto& a = signed_in_app();
  a.dialog = ui::Dialog(ui::Dialog::CheckEmail{});
  a.handle_event(Event::EmailVerified{user(99, "other")}, true);
  EXPECT_TRUE(a.me->verified);
  EXPECT_EQ(a.me->id, 1);
  EXPECT_FALSE(a.dialog.has_value());
  EXPECT_TRUE(workers->named("live_session").empty());
}

// The second SignedIn finds a live session already started and adds none. The typed password is
// wiped from memory once the sign-in has succeeded.
TEST_F(ChatAppTest, TwoSignInsStartOneLiveSession) {
  auto& a = make_app();
  a.account_password = "secret";
  a.handle_event(Event::SignedIn{user(1, "me")}, true);
  a.handle_event(Event::SignedIn{user(1, "me")}, true);
  EXPECT_EQ(workers->named("live_session").size(), 1u);
  EXPECT_EQ(a.account_password, "");
  EXPECT_EQ(a.me->id, 1);
  EXPECT_TRUE(a.users.empty());
  // Without a token the stored session goes away.
  EXPECT_FALSE(app::read_setting("session").has_value());
}

TEST_F(ChatAppTest, EachLiveSessionGetsItsOwnStopFlagAndCommands) {
  auto& a = make_app();
  a.handle_event(Event::SignedIn{user(1, "me")}, true);
  ASSERT_EQ(workers->lives.size(), 1u);
  // Holds the first flag itself, because the app puts another one in its place at the next
  // sign-in.
  auto first = workers->lives[0].stop;
  EXPECT_EQ(first, a.stop_flag);
  EXPECT_EQ(workers->lives[0].notify_state, a.notify_state);

  a.handle_event(Event::SessionRejected{}, true);
  EXPECT_FALSE(a.live_started);
  // The first fetch_me came from the construction, the second from the rejection.
  EXPECT_EQ(workers->named("fetch_me").size(), 2u);
  a.handle_event(Event::SignedIn{user(1, "me")}, true);
  ASSERT_EQ(workers->lives.size(), 2u);
  // The flags must differ: with one shared flag, stopping the old session would stop the new one
  // as well.
  EXPECT_NE(workers->lives[1].stop, first);
  EXPECT_FALSE(workers->lives[1].stop->load());
  // The first session's command channel was closed when its sender was replaced.
  EXPECT_TRUE(workers->lives[0].commands.disconnected());
}

// Signed out with nobody signed in just ends the session check and leaves the flag down. With a
// user, it raises the flag, clears me and resets both live marks, so that a later sign-in can
// start a new session.
TEST_F(ChatAppTest, SignedOutStopsTheLiveSessionOfASignedInUser) {
  auto& a = make_app();
  a.handle_event(Event::SignedOut{}, true);
  EXPECT_FALSE(a.checking_session);
  EXPECT_FALSE(a.stop_flag->load());

  put_setting("session", "kept");
  a.handle_event(Event::SignedIn{user(1, "me")}, true);
  a.live_connected = true;
  // Taken before the event, so that the check below looks at the flag the live session was given,
  // whatever the app holds afterwards.
  const auto flag = a.stop_flag;
  a.handle_event(Event::SignedOut{}, true);
  EXPECT_TRUE(flag->load());
  EXPECT_FALSE(a.me.has_value());
  EXPECT_FALSE(a.live_started);
  EXPECT_FALSE(a.live_connected);
}

// The second value tells the guest form from the account form. Both texts are kept side by side,
// so one failure doesn't erase the other.
TEST_F(ChatAppTest, SignInFailureGoesToTheFormThatAsked) {
  auto& a = make_app();
  a.signing_in = true;
  a.handle_event(Event::SignInFailed{"bad guest", true}, true);
  a.handle_event(Event::SignInFailed{"bad account", false}, true);
  EXPECT_EQ(a.guest_error, "bad guest");
  EXPECT_EQ(a.account_error, "bad account");
  EXPECT_FALSE(a.signing_in);
  EXPECT_FALSE(a.checking_session);
}

TEST_F(ChatAppTest, CountrySwitchesToHebrewOnlyWithoutAChosenLanguage) {
  struct Case {
    const char* country;
    bool chosen;
    bool hebrew;
  };
  const Case cases[] = {{"IL", false, true}, {"IL", true, false}, {"il", false, false}, {"US", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} chosen={}", c.country, c.chosen));
    i18n::set_ui_hebrew(false);
    auto& a = make_app();
    // The previous case stored its country; start each from English.
    i18n::set_ui_hebrew(false);
    // Set after construction, which works out this value from the stored settings and would
    // overwrite an earlier one.
    a.language_chosen = c.chosen;
    a.handle_event(Event::CountryKnown{c.country}, true);
    EXPECT_EQ(i18n::ui_is_hebrew(), c.hebrew);
    // The country is stored in every case, also when it doesn't change the language.
    EXPECT_EQ(app::read_setting("country"), c.country);
  }
}

// A newest page takes the place of the loaded messages it contains, and loaded ones it lacks stay
// behind it: {6, 7, 9} with page {5, 6, 7} gives {5, 6, 7, 9}. An older page puts in front just
// what is not loaded yet: {4, 5, 6} with {2, 3, 4, 5} adds 2 and 3.
TEST_F(ChatAppTest, HistoryPagesMerge) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> loaded;
    std::vector<std::int64_t> page;
    bool older;
    std::vector<std::int64_t> expected;
  };
  const Case cases[] = {
      {"first newest page", {}, {1, 2, 3}, false, {1, 2, 3}},
      {"live arrivals not in the newest page stay at the end", {8, 9}, {5, 6, 7}, false, {5, 6, 7, 8, 9}},
      {"newest page replaces what it holds", {6, 7, 9}, {5, 6, 7}, false, {5, 6, 7, 9}},
      {"older page goes in front without duplicates", {4, 5, 6}, {2, 3, 4, 5}, true, {2, 3, 4, 5, 6}},
      {"older page for an empty channel", {}, {1, 2}, true, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = signed_in_app();
    for (auto id : c.loaded) a.messages[3].push_back(message(id, 3));
    // Marked as loading in each case, also for newest pages, to show that just an older page
    // clears the mark. A newest page arriving in between must not make a running request for older
    // messages look finished.
    a.older_loading.insert(3);
    Event::MessagesLoaded page;
    page.channel_id = 3;
    page.more = true;
    page.older = c.older;
    for (auto id : c.page) page.messages.push_back(message(id, 3));
    a.handle_event(std::move(page), true);
    EXPECT_EQ(ids(a.messages[3]), c.expected);
    EXPECT_TRUE(a.has_older.at(3));
    EXPECT_EQ(a.older_loading.contains(3), !c.older);
  }
}

// The newest page of the channel in view counts as seen: it scrolls down, clears the unread count
// and reports the last message of the page, 11, as read.
TEST_F(ChatAppTest, NewestPageOfTheOpenChannelMarksItRead) {
  auto& a = signed_in_app();
  a.open_channel = 3;
  a.unread[3] = 4;
  a.users[7] = user(7, "ann");
  a.users[7].online = true;
  Event::MessagesLoaded page;
  page.channel_id = 3;
  page.messages = {message(10, 3), message(11, 3)};
  page.users = {user(7, "Ann B")};
  a.handle_event(std::move(page), true);
  EXPECT_TRUE(a.scroll_to_bottom);
  EXPECT_EQ(a.unread_count(3), 0);
  ASSERT_EQ(workers->named("mark_read").size(), 1u);
  EXPECT_THAT(workers->named("mark_read")[0].args, ElementsAre("3", "11"));
  // A record without presence keeps the stored one.
  EXPECT_EQ(a.users.at(7).name, "Ann B");
  EXPECT_EQ(a.users.at(7).online, true);

  // An older page of the open channel neither scrolls nor marks.
  a.scroll_to_bottom = false;
  // The person is reading back in the history here, so a jump to the bottom would lose their
  // place.
  Event::MessagesLoaded older;
  older.channel_id = 3;
  older.older = true;
  older.messages = {message(9, 3)};
  a.handle_event(std::move(older), true);
  EXPECT_FALSE(a.scroll_to_bottom);
  EXPECT_EQ(workers->named("mark_read").size(), 1u);
}

// Text typed after sending must not be overwritten by the failed message, so it comes back just
// into an empty draft. The error is shown in both cases.
TEST_F(ChatAppTest, SendFailedRestoresTheTextOnlyIntoAnEmptyDraft) {
  struct Case {
    std::string draft;
    std::string expected;
  };
  const Case cases[] = {{"", "unsent"}, {"typed again", "typed again"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.draft);
    auto& a = signed_in_app();
    a.draft = c.draft;
    a.handle_event(Event::SendFailed{"unsent", "can't reach the server"}, true);
    EXPECT_EQ(a.draft, c.expected);
    ASSERT_TRUE(a.flash.has_value());
    EXPECT_EQ(a.flash->text, "can't reach the server");
  }
}

// Where an error lands: the open dialog that owns it, else the flash line.
TEST_F(ChatAppTest, ErrorsLandInTheOpenDialogOrTheFlash) {
  auto& a = signed_in_app();
  // The form is prepared in a lambda because the dialog takes a finished form; setting busy lets
  // the test see the wait end when the error arrives.
  a.dialog = ui::Dialog([] {
    ui::Dialog::AddGroup d;
    d.busy = true;
    return d;
  }());
  // DialogError is for the add-group and new-message forms, ActionFailed for settings and renaming
  // a channel. The error stays in the form, so the flash line must remain empty.
  a.handle_event(Event::DialogError{"no such invite"}, true);
  EXPECT_EQ(a.dialog->as<ui::Dialog::AddGroup>()->error, "no such invite");
  EXPECT_FALSE(a.dialog->as<ui::Dialog::AddGroup>()->busy);
  EXPECT_FALSE(a.flash.has_value());

  a.dialog = ui::Dialog(ui::Dialog::NewMessage{});
  a.handle_event(Event::DialogError{"no dm"}, true);
  EXPECT_EQ(a.dialog->as<ui::Dialog::NewMessage>()->error, "no dm");

  a.dialog = ui::Dialog([] {
    ui::Dialog::Settings d;
    d.form.busy = true;
    return d;
  }());
  a.handle_event(Event::ActionFailed{"taken"}, true);
  EXPECT_EQ(a.dialog->as<ui::Dialog::Settings>()->form.error, "taken");
  EXPECT_FALSE(a.dialog->as<ui::Dialog::Settings>()->form.busy);

  a.dialog = ui::Dialog([] {
    ui::Dialog::RenameChannel d;
    d.channel = 4;
    return d;
  }());
  a.handle_event(Event::ActionFailed{"too long"}, true);
  EXPECT_EQ(a.dialog->as<ui::Dialog::RenameChannel>()->error, "too long");
  EXPECT_FALSE(a.flash.has_value());

  // A dialog that does not own the operation leaves it to the flash line.
  a.dialog = ui::Dialog(ui::Dialog::Invite{});
  a.handle_event(Event::ActionFailed{"nope"}, true);
  a.handle_event(Event::DialogError{"also nope"}, true);
  // There is one flash line, so the later text has replaced "nope".
  EXPECT_EQ(a.flash->text, "also nope");
  a.dialog.reset();
  a.handle_event(Event::ActionFailed{"closed"}, true);
  EXPECT_EQ(a.flash->text, "closed");
}

// The second value of ActionDone decides whether the dialog closes. With false the settings stay
// open and just stop waiting; with no text the flash line is left alone.
TEST_F(ChatAppTest, ActionDoneClosesOrEndsTheSettingsWait) {
  auto& a = signed_in_app();
  a.dialog = ui::Dialog([] {
    ui::Dialog::Settings d;
    d.form.busy = true;
    return d;
  }());
  a.handle_event(Event::ActionDone{std::nullopt, false}, true);
  ASSERT_TRUE(a.dialog.has_value());
  EXPECT_FALSE(a.dialog->as<ui::Dialog::Settings>()->form.busy);
  EXPECT_FALSE(a.flash.has_value());
  a.handle_event(Event::ActionDone{"Saved", true}, true);
  EXPECT_FALSE(a.dialog.has_value());
  EXPECT_EQ(a.flash->text, "Saved");
}

// Results arriving with no such dialog open are dropped and open nothing. The signed-in user, id
// 1, is filtered out, and the rest keep the order they came in: 3, then 2.
TEST_F(ChatAppTest, FoundPeopleGoOnlyIntoTheNewMessageDialog) {
  auto& a = signed_in_app(1);
  a.handle_event(Event::UsersFound{"a", {user(2, "ann")}}, true);
  EXPECT_FALSE(a.dialog.has_value());
  a.dialog = ui::Dialog(ui::Dialog::NewMessage{});
  a.handle_event(Event::UsersFound{"an", {user(1, "me"), user(3, "anna"), user(2, "ann")}}, true);
  const auto* form = a.dialog->as<ui::Dialog::NewMessage>();
  ASSERT_EQ(form->found.size(), 2u);
  EXPECT_EQ(form->found[0].id, 3);
  EXPECT_EQ(form->found[1].id, 2);
  // Kept with the results to tell which search text they answer.
  EXPECT_EQ(form->found_for, "an");
}

// A group with a known id is replaced where it stands, so three groups remain and the order holds.
// It is then selected and its first channel, 41, is opened.
TEST_F(ChatAppTest, GroupsAndConversationsFromWorkers) {
  auto& a = signed_in_app();
  auto added = group(4, {channel(41)}, "old");
  a.servers = {group(3), added, group(5)};
  added.name = "new";
  a.dialog = ui::Dialog(ui::Dialog::AddGroup{});
  a.handle_event(Event::ServerAdded{added}, true);
  ASSERT_EQ(a.servers.size(), 3u);
  EXPECT_EQ(a.servers[1].name, "new");
  EXPECT_FALSE(a.dialog.has_value());
  EXPECT_EQ(a.selection, app::Selection::group(4));
  EXPECT_EQ(a.open_channel, 41);

  a.dms = {dm(9, {1, 2}, 50)};
  a.handle_event(Event::DmOpened{dm(9, {1, 2})}, true);
  ASSERT_EQ(a.dms.size(), 1u);
  // The conversation that arrives is built without a last message id. Taking it over as it is
  // would lose the stored 50, so the known value has to survive.
  EXPECT_EQ(a.dms[0].last_id, 50);
  EXPECT_EQ(a.selection, app::Selection::dm(9));
  EXPECT_EQ(a.open_channel, 9);
}

// Uploads are matched by id and not by position: progress for 5 reaches the second entry, and 77
// matches none and is ignored.
TEST_F(ChatAppTest, UploadResultsAndProgress) {
  auto& a = signed_in_app();
  a.pending_uploads = {upload(4, "a"), upload(5, "b")};
  a.handle_event(Event::UploadProgress{5, 0.5f}, true);
  a.handle_event(Event::UploadProgress{77, 0.9f}, true);
  EXPECT_FLOAT_EQ(a.pending_uploads[1].progress, 0.5f);
  EXPECT_FLOAT_EQ(a.pending_uploads[0].progress, 0.0f);

  svc::Attachment attachment;
  attachment.id = "att-4";
  a.handle_event(Event::UploadFinished{4, attachment}, true);
  EXPECT_EQ(a.pending_uploads[0].uploaded->id, "att-4");
  EXPECT_FLOAT_EQ(a.pending_uploads[0].progress, 1.0f);
  a.handle_event(Event::UploadFinished{5, std::unexpected(std::string("too large"))}, true);
  EXPECT_EQ(a.pending_uploads[1].error, "too large");
  // A failure keeps the progress reached so far and sets the error beside it; success sets the
  // progress to 1.
  EXPECT_FLOAT_EQ(a.pending_uploads[1].progress, 0.5f);
  EXPECT_EQ(a.flash->text, "too large");
  a.flash.reset();
  // No pending upload has id 99, so its error concerns nothing on view and isn't flashed.
  a.handle_event(Event::UploadFinished{99, std::unexpected(std::string("gone"))}, true);
  EXPECT_FALSE(a.flash.has_value());
}

// A finished picture must match both the kind of dialog and its group: with settings open for
// group 8, an icon for group 9 changes nothing. On a match the form gets a path to show and the
// bare file id to save later.
TEST_F(ChatAppTest, PictureUploadsReachOnlyTheDialogTheyAreFor) {
  auto& a = signed_in_app();
  ui::Dialog::GroupSettings settings;
  settings.group = 8;
  a.dialog = ui::Dialog(settings);
  a.handle_event(Event::PictureUploaded{std::string("f1"), svc::PictureTarget::GroupIcon, 9}, true);
  EXPECT_EQ(a.dialog->as<ui::Dialog::GroupSettings>()->icon_shown, std::nullopt);
  EXPECT_FALSE(a.dialog->as<ui::Dialog::GroupSettings>()->icon_to_save.has_value());
  a.handle_event(Event::PictureUploaded{std::string("f2"), svc::PictureTarget::GroupIcon, 8}, true);
  EXPECT_EQ(a.dialog->as<ui::Dialog::GroupSettings>()->icon_shown, "/u/f2/picture");
  EXPECT_EQ(a.dialog->as<ui::Dialog::GroupSettings>()->icon_to_save, "f2");
  // A profile picture while a group dialog is open is dropped.
  a.handle_event(Event::PictureUploaded{std::string("f3"), svc::PictureTarget::Profile, 0}, true);
  EXPECT_EQ(a.dialog->as<ui::Dialog::GroupSettings>()->icon_to_save, "f2");

  a.dialog = ui::Dialog(ui::Dialog::Settings{});
  a.handle_event(Event::PictureUploaded{std::string("p1"), svc::PictureTarget::Profile, 0}, true);
  EXPECT_EQ(a.dialog->as<ui::Dialog::Settings>()->form.picture_shown, "/u/p1/picture");
  // A failed upload carries no picture to put in the form, so its text goes to the flash line.
  a.handle_event(
      Event::PictureUploaded{std::unexpected(std::string("bad picture")), svc::PictureTarget::Profile, 0},
      true);
  EXPECT_EQ(a.flash->text, "bad picture");
}

// With a picture target just the first picked file is uploaded, as there is room for one picture.
// Without a target each file becomes a pending upload of its own.
TEST_F(ChatAppTest, FilesPickedStartUploadsOrOnePictureUpload) {
  auto& a = signed_in_app();
  a.handle_event(Event::FilesPicked{svc::PictureTarget::GroupIcon, 6, {"/x/a.png", "/x/b.png"}}, true);
  ASSERT_EQ(workers->named("upload_picture").size(), 1u);
  EXPECT_THAT(workers->named("upload_picture")[0].args, ElementsAre("2", "6", "/x/a.png"));
  a.handle_event(Event::FilesPicked{svc::PictureTarget::None, 0, {"/x/a.txt", "/x/b.txt"}}, true);
  EXPECT_EQ(workers->named("upload_file").size(), 2u);
  EXPECT_EQ(a.pending_uploads.size(), 2u);
}

// The picture waiting to be saved is cleared, since it is now part of the profile and must not be
// sent again with the next save.
TEST_F(ChatAppTest, ProfileSavedTakesTheUser) {
  auto& a = signed_in_app();
  ui::Dialog::Settings settings;
  settings.form.picture_shown = "/u/p/picture";
  settings.form.avatar_to_save = "p";
  settings.form.busy = true;
  a.dialog = ui::Dialog(settings);
  auto saved = user(1, "Renamed");
  a.handle_event(Event::ProfileSaved{saved}, true);
  EXPECT_FALSE(a.dialog->as<ui::Dialog::Settings>()->form.busy);
  EXPECT_FALSE(a.dialog->as<ui::Dialog::Settings>()->form.avatar_to_save.has_value());
  // The saved record carries no presence, yet the user's own entry among the people stays online,
  // while me takes the record unchanged.
  EXPECT_EQ(a.users.at(1).online, true);
  EXPECT_EQ(a.me, saved);
  EXPECT_EQ(a.flash->text, "Profile saved");
}

// The token in the api already belongs to the new account when the event arrives. The handler
// stores it, stops the old live session, clears the user and the view, and asks fetch_me who this
// is. The group list is not emptied by this step.
TEST_F(ChatAppTest, AccountSwitchChecksTheNewSession) {
  auto& a = signed_in_app();
  a.servers = {group(3)};
  a.selection = app::Selection::group(3);
  a.open_channel = 30;
  a.dialog = ui::Dialog(ui::Dialog::Settings{});
  svc::set_session_token(a.api, "new-account");
  const auto flag = a.stop_flag;
  a.handle_event(Event::AccountSwitched{}, true);
  EXPECT_FALSE(a.dialog.has_value());
  EXPECT_EQ(app::read_setting("session"), "new-account");
  EXPECT_TRUE(flag->load());
  EXPECT_FALSE(a.me.has_value());
  EXPECT_FALSE(a.live_started);
  EXPECT_TRUE(a.checking_session);
  EXPECT_EQ(a.selection, app::Selection::home());
  EXPECT_FALSE(a.open_channel.has_value());
  EXPECT_EQ(a.servers.size(), 1u);
  ASSERT_EQ(workers->named("fetch_me").size(), 1u);
  EXPECT_EQ(workers->named("fetch_me")[0].token, "new-account");
}

// The preview is JSON from the server. If its id belongs to a group the user already has, that
// group is selected and nothing else opens; the popup stays. An unknown id closes the popup and
// opens the invitation.
TEST_F(ChatAppTest, InvitePreviewSelectsAKnownGroupOrOpensTheInvitation) {
  auto& a = signed_in_app();
  a.servers = {group(4, {channel(40)})};
  a.popup = ui::Popup{ui::Popup::GroupMenu{4}};
  a.handle_event(Event::InvitePreview{"abc", {{"id", 4}}}, true);
  EXPECT_EQ(a.selection, app::Selection::group(4));
  EXPECT_FALSE(a.dialog.has_value());
  EXPECT_TRUE(a.popup.has_value());

  a.handle_event(
      Event::InvitePreview{
          "xyz", {{"id", 6}, {"name", "Calls"}, {"color", 3}, {"members", 12}, {"special", "call"}}},
      true);
  EXPECT_FALSE(a.popup.has_value());
  const auto* invitation = a.dialog->as<ui::Dialog::Invitation>();
  ASSERT_NE(invitation, nullptr);
  EXPECT_EQ(invitation->code, "xyz");
  EXPECT_EQ(invitation->name, "Calls");
  EXPECT_EQ(invitation->group, 6);
  EXPECT_EQ(invitation->color, 3);
  EXPECT_EQ(invitation->members, 12);
  EXPECT_TRUE(invitation->call);

  // Members of the wrong kind read as empty; an id beyond the signed range as 0.
  a.handle_event(
      Event::InvitePreview{"q", {{"id", 18446744073709551615ull}, {"name", 5}, {"special", "class"}}}, true);
  // The id 18446744073709551615 is the largest unsigned 64-bit number, beyond what a signed one
  // can hold, so it reads as 0 and not as a wrapped -1. Just the word "call" marks a call, so
  // "class" does not.
  invitation = a.dialog->as<ui::Dialog::Invitation>();
  EXPECT_EQ(invitation->group, 0);
  EXPECT_EQ(invitation->name, "");
  EXPECT_FALSE(invitation->call);
  // Even a preview that is null opens the invitation, with the code taken from the event itself.
  a.handle_event(Event::InvitePreview{"n", nullptr}, true);
  EXPECT_EQ(a.dialog->as<ui::Dialog::Invitation>()->code, "n");
}

// Each answer is matched by its two ids as a pair. {4, 7} moves from pending to sent, {5, 7} is
// recorded as sent without having been pending, and the failed {4, 8} just leaves pending.
// Conversation 70 arrives twice and is listed once.
TEST_F(ChatAppTest, FriendInvitations) {
  auto& a = signed_in_app();
  a.friend_invites_pending = {{4, 7}, {4, 8}};
  a.handle_event(Event::FriendInvited{dm(70, {1, 7}), 4, 7}, true);
  a.handle_event(Event::FriendInvited{dm(70, {1, 7}), 5, 7}, true);
  a.handle_event(Event::FriendInvited{std::unexpected(std::string("blocked")), 4, 8}, true);
  EXPECT_TRUE(a.friend_invites_pending.empty());
  EXPECT_EQ(a.friend_invites_sent, (std::set<std::pair<std::int64_t, std::int64_t>>{{4, 7}, {5, 7}}));
  EXPECT_EQ(a.dms.size(), 1u);
  EXPECT_EQ(a.flash->text, "blocked");
}

// UpdateCheckDone without a text means that the check worked and found nothing newer; a text is
// the reason it failed. For CodeSent, true suppresses the message.
TEST_F(ChatAppTest, FlashTexts) {
  struct Case {
    const char* name;
    Event event;
    std::optional<std::string> flash;
  };
  // Not const, because each event is moved out of the table into handle_event.
  Case cases[] = {
      {"newest version", Event::UpdateCheckDone{std::nullopt},
       "You have the newest version (2026.10.27-1019)"},
      {"check failed", Event::UpdateCheckDone{"timeout"}, "Couldn't check for updates: timeout"},
      {"code sent", Event::CodeSent{false}, "Sent a new code"},
      {"code sent quietly", Event::CodeSent{true}, std::nullopt},
      {"notice", Event::Notice{"Joined"}, "Joined"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = signed_in_app();
    a.handle_event(std::move(c.event), true);
    EXPECT_EQ(a.flash ? std::optional(a.flash->text) : std::nullopt, c.flash);
  }
}

TEST_F(ChatAppTest, SmallStateEvents) {
  auto& a = signed_in_app();
  a.handle_event(Event::LiveStatus{true}, true);
  EXPECT_TRUE(a.live_connected);
  a.handle_event(Event::DevicesListed{{"mic"}, {"out1", "out2"}}, true);
  ASSERT_TRUE(a.devices.has_value());
  EXPECT_THAT(a.devices->inputs, ElementsAre("mic"));
  EXPECT_THAT(a.devices->outputs, ElementsAre("out1", "out2"));
  a.handle_event(Event::UpdateReady{{"b1", "/tmp/a"}}, true);
  // A later staged update replaces the earlier one, so just the newest is kept.
  a.handle_event(Event::UpdateReady{{"b2", "/tmp/b"}}, true);
  EXPECT_EQ(a.staged_update->build, "b2");
  a.email_check.busy = true;
  a.handle_event(Event::VerifyFailed{"wrong code"}, true);
  EXPECT_FALSE(a.email_check.busy);
  EXPECT_EQ(a.email_check.error, "wrong code");
}

// The first event repeats the values the preferences already have, so nothing is written. The
// second changes muted, and the whole set of preferences is stored and reads back equal.
TEST_F(ChatAppTest, CallStateIsSavedOnlyWhenItChanged) {
  auto& a = signed_in_app();
  a.handle_event(Event::CallStateChanged{false, false}, true);
  EXPECT_FALSE(app::read_setting("voice").has_value());
  a.handle_event(Event::CallStateChanged{true, false}, true);
  EXPECT_TRUE(a.voice_prefs.muted);
  EXPECT_EQ(app::load_voice_prefs(), a.voice_prefs);
}

// A real child stands in for the call window so that ending it can be observed.
svc::ChildProcess sleeping_child() {
  // No pipes are attached, since these tests look just at whether the process lives; the other
  // members stay empty.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return svc::ChildProcess{pid, {}, {}, {}};
}

// Signal 0 sends nothing and just asks whether the pid exists. A child that has ended but was not
// waited for still exists, so true means that the app has collected it as well.
bool reaped(pid_t pid) {
  return ::kill(pid, 0) != 0;
}

// The sessions and events here leave the launch number at its default, so the numbers agree and
// the channel alone decides what is awaited.
TEST_F(ChatAppTest, StartedCallWindowsAreKeptOnlyWhenAwaited) {
  auto& a = signed_in_app();
  a.call_session.emplace();
  a.call_session->channel_id = 12;

  // The call was left meanwhile: another channel's call waits, so the process ends.
  auto stray = sleeping_child();
  // Read before the move, after which the app owns the process and may already have ended it.
  const pid_t stray_pid = stray.pid;
  a.handle_event(Event::CallHelperStarted{std::move(stray), 13}, true);
  EXPECT_TRUE(reaped(stray_pid));
  EXPECT_TRUE(a.call_session->starting());

  auto kept = sleeping_child();
  const pid_t kept_pid = kept.pid;
  a.handle_event(Event::CallHelperStarted{std::move(kept), 12}, true);
  ASSERT_FALSE(a.call_session->starting());
  EXPECT_EQ(a.call_session->process->pid, kept_pid);

  // No standby window waits.
  auto standby = sleeping_child();
  const pid_t standby_pid = standby.pid;
  a.handle_event(Event::CallHelperStarted{std::move(standby), std::nullopt}, true);
  EXPECT_TRUE(reaped(standby_pid));

  // Now a standby window is awaited, so a process that comes without a channel is kept where the
  // one before it was ended.
  a.standby_call_window.emplace();
  auto ready = sleeping_child();
  const pid_t ready_pid = ready.pid;
  a.handle_event(Event::CallHelperStarted{std::move(ready), std::nullopt}, true);
  // The ready report names its window by process id. One that is off by one belongs to another
  // process and must not mark this standby as ready, or a join could adopt a page still loading.
  a.handle_event(Event::CallHelperReady{static_cast<std::uint32_t>(ready_pid + 1)}, true);
  EXPECT_FALSE(a.standby_call_window->ready);
  a.handle_event(Event::CallHelperReady{static_cast<std::uint32_t>(ready_pid)}, true);
  EXPECT_TRUE(a.standby_call_window->ready);

  // Failures: the standby's is silent, the call's goes to the flash and drops that call only.
  a.handle_event(Event::CallHelperFailed{"no display", std::nullopt}, true);
  EXPECT_FALSE(a.standby_call_window.has_value());
  // Dropping the standby must also end the process it already had.
  EXPECT_TRUE(reaped(ready_pid));
  EXPECT_FALSE(a.flash.has_value());
  // Channel 99 is not the current call's, so the text is shown but the session on 12 stays. The
  // next failure names 12 and takes the session and its process away.
  a.handle_event(Event::CallHelperFailed{"couldn't start the call: x", 99}, true);
  EXPECT_TRUE(a.call_session.has_value());
  EXPECT_EQ(a.flash->text, "couldn't start the call: x");
  a.handle_event(Event::CallHelperFailed{"couldn't start the call: y", 12}, true);
  EXPECT_FALSE(a.call_session.has_value());
  EXPECT_TRUE(reaped(kept_pid));
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

// The end of the mail address is compared without regard to letter case and from the @ on, so
// nothing needs to stand before it. As with the country, a language the user chose is left as it
// is.
TEST_F(ChatAppTest, SigningInWithTheSchoolDomainSwitchesToHebrew) {
  struct Case {
    const char* name;
    std::optional<std::string> mail;
    bool chosen;
    bool hebrew;
  };
  const Case cases[] = {
      {"domain in another letter case", "Dana@Quorb.ORG.il", false, true},
      {"language chosen by the user", "dana@quorb.org.il", true, false},
      {"other domain", "dana@example.org.il", false, false},
      {"exactly the domain", "@quorb.org.il", false, true},
      {"no mail", std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = make_app();
    // Reset after make_app, because construction sets the language itself and the case before may
    // have switched it to Hebrew.
    i18n::set_ui_hebrew(false);
    a.language_chosen = c.chosen;
    auto me = user(1, "dana");
    me.mail = c.mail;
    a.handle_event(svc::AppEvent::SignedIn{me}, true);
    EXPECT_EQ(i18n::ui_is_hebrew(), c.hebrew);
  }
}

}  // namespace
}  // namespace apptest
