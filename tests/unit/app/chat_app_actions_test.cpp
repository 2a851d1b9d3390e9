/*
 * Calls the chat app's actions directly and checks the state they leave, the workers they start
 * and the desktop calls they make. A test takes an app from the fixture, fills its public fields,
 * runs an action and reads the outcome from the app, from the launches recorded in workers and
 * from the shared log. Those records pile up across actions, so tests that look at positions or
 * counts clear them just before the step they examine. The final test needs no app and checks the
 * ordering of people alone.
 */
#include <gmock/gmock.h>

#include "chat_app_fixture.hpp"

namespace apptest {
namespace {

using ::testing::ElementsAre;

// Three uploads are pending and twelve files are offered, so seven are taken to reach ten and five
// are turned away.
TEST_F(ChatAppTest, UploadsPastTheLimitAreRefusedWithTheFlash) {
  auto& a = signed_in_app();
  const auto file = root_ / "notes.txt";
  // The temporary stream closes at the end of this statement, so all five bytes are on disk before
  // start_uploads asks for the size.
  std::ofstream(file) << "12345";
  for (std::uint64_t id = 0; id < 3; ++id) a.pending_uploads.push_back(upload(id, "old"));
  a.next_upload_id = 3;
  std::vector<std::filesystem::path> paths(12, file);
  a.start_uploads(paths);
  EXPECT_EQ(a.pending_uploads.size(), 10u);
  EXPECT_EQ(workers->named("upload_file").size(), 7u);
  ASSERT_TRUE(a.flash.has_value());
  EXPECT_EQ(a.flash->text, "Up to 10 files per message");
  // Path, file name, size in bytes and upload id, all as text; the first new upload gets id 3, the
  // value next_upload_id had.
  EXPECT_THAT(workers->named("upload_file")[0].args, ElementsAre(file.string(), "notes.txt", "5", "3"));
  EXPECT_EQ(a.pending_uploads.back().id, 9u);
  // The new uploads took ids 3 to 9. Refused files use up no ids, or this would be 15.
  EXPECT_EQ(a.next_upload_id, 10u);

  // Removing one makes room again.
  a.remove_pending_upload_by_id(4);
  a.flash.reset();
  // Nine are left after the removal, so this one brings the list to exactly ten, which is allowed
  // and shows no message.
  a.start_uploads({file});
  EXPECT_EQ(a.pending_uploads.size(), 10u);
  EXPECT_FALSE(a.flash.has_value());
}

TEST_F(ChatAppTest, PendingUploadNamesPreviewsAndSizes) {
  struct Case {
    std::string path;
    std::string name;
    std::optional<std::string> preview;
  };
  // A preview depends on the extension, whatever its case: .JPG counts, while a file called just
  // "png" has no extension and gets none. A path ending in a slash has no file name, so the name
  // falls back to "file".
  const Case cases[] = {
      {"/pics/HOLIDAY.JPG", "HOLIDAY.JPG", "file:/pics/HOLIDAY.JPG"},
      {"/pics/a.webp", "a.webp", "file:/pics/a.webp"},
      {"/docs/readme.txt", "readme.txt", std::nullopt},
      {"/docs/png", "png", std::nullopt},
      {"/docs/", "file", std::nullopt},
  };
  auto& a = signed_in_app();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    a.pending_uploads.clear();
    a.start_uploads({c.path});
    ASSERT_EQ(a.pending_uploads.size(), 1u);
    EXPECT_EQ(a.pending_uploads[0].name, c.name);
    EXPECT_EQ(a.pending_uploads[0].preview, c.preview);
    // Missing files count as empty.
    EXPECT_EQ(a.pending_uploads[0].size, 0u);
  }
}

// Clearing the local count and telling the server are separate: the count always drops to zero,
// but a worker starts only if the newest message is past the stored read position.
TEST_F(ChatAppTest, MarkReadSendsOnlyWhenTheNewestMessageMoved) {
  auto& a = signed_in_app();
  // No messages are loaded for this channel, so there is no id to send.
  a.unread[5] = 3;
  a.mark_read(5);
  EXPECT_EQ(a.unread_count(5), 0);
  EXPECT_TRUE(workers->named("mark_read").empty());

  a.messages[5] = {message(10, 5), message(11, 5)};
  a.unread[5] = 2;
  a.mark_read(5);
  // The first call stored position 11, so this repeat sends nothing.
  a.mark_read(5);
  ASSERT_EQ(workers->named("mark_read").size(), 1u);
  EXPECT_THAT(workers->named("mark_read")[0].args, ElementsAre("5", "11"));
  EXPECT_EQ(a.read_positions.at(5), 11);

  // Message 12 is past position 11, which makes a second send due.
  a.messages[5].push_back(message(12, 5));
  a.mark_read(5);
  EXPECT_EQ(workers->named("mark_read").size(), 2u);

  // A newest id of 0 names nothing to read up to.
  a.messages[6] = {message(0, 6)};
  a.unread[6] = 1;
  a.mark_read(6);
  EXPECT_EQ(a.unread_count(6), 0);
  EXPECT_EQ(workers->named("mark_read").size(), 2u);
}

// Fills the session's state, signs out and checks what is stopped, cleared and kept. The order
// matters most for the token: the logout worker still needs it after the app itself has forgotten
// it.
TEST_F(ChatAppTest, SignOutTearsTheSessionDownInOrder) {
  // Stored before the app is made, so that it starts with this token; the logout is expected to
  // carry it.
  put_setting("session", "old-token");
  auto& a = make_app();
  a.handle_event(svc::AppEvent::SignedIn{user(1, "me")}, true);
  // Held separately because the next sign-in gives the app a flag that is not set, while this one
  // must stay set for the old session.
  const auto flag = a.stop_flag;
  // The receiving end of the live session's commands, taken out of the launch record so the test
  // can see whether the app dropped its sending end.
  auto commands = std::move(workers->lives.at(0).commands);
  // Everything from here on gets a value other than its default, or the checks for emptiness below
  // would pass without sign_out doing anything.
  a.servers = {group(3, {channel(30)})};
  a.dms = {dm(9, {1, 2})};
  a.users[2] = user(2, "ann");
  a.messages[30] = {message(1, 30)};
  a.history_requested = {30};
  a.unread[30] = 1;
  a.read_positions[30] = 1;
  a.unread_marker[30] = 1;
  a.has_older[30] = true;
  a.selection = app::Selection::group(3);
  a.open_channel = 30;
  a.draft = "half written";
  a.dialog = ui::Dialog(ui::Dialog::Settings{});
  a.creating_account = true;
  a.account_email = "me@example.com";
  a.last_channel[3] = 30;
  a.notify_state->update([](svc::NotifyState& s) { s.my_id = 1; });
  a.live_connected = true;
  a.call_session.emplace();
  a.standby_call_window.emplace();
  log->clear();
  // Drops the launches of the first sign-in, so that index 0 below is the first worker started by
  // signing out.
  workers->spawns.clear();

  a.sign_out();
  // A worker started now carries no session.
  a.start_session_check();

  EXPECT_TRUE(flag->load());
  EXPECT_FALSE(a.call_session.has_value());
  EXPECT_FALSE(a.standby_call_window.has_value());
  ASSERT_EQ(workers->spawns.size(), 2u);
  EXPECT_EQ(workers->spawns[0].worker, "logout");
  EXPECT_EQ(workers->spawns[0].token, "old-token");
  EXPECT_EQ(workers->spawns[1].worker, "fetch_me");
  EXPECT_EQ(workers->spawns[1].token, std::nullopt);
  // The logout's client is its own: clearing the shared one does not reach it.
  ASSERT_TRUE(workers->logout_client.has_value());
  // If both clients shared one session, clearing the app's token would also strip it from the
  // logout request.
  EXPECT_NE(workers->logout_client->session, a.api.session);
  EXPECT_EQ(svc::session_token(*workers->logout_client), "old-token");
  EXPECT_FALSE(svc::session_token(a.api).has_value());
  // The stored token goes as well as the one in memory, so a later start finds no session to
  // resume.
  EXPECT_FALSE(app::read_setting("session").has_value());
  // The live session's command channel stays open until a new session replaces it.
  EXPECT_FALSE(commands.disconnected());

  EXPECT_EQ(a.notify_state->snapshot(), svc::NotifyState{});
  EXPECT_FALSE(a.me.has_value());
  EXPECT_FALSE(a.live_connected);
  EXPECT_FALSE(a.live_started);
  EXPECT_TRUE(a.servers.empty());
  EXPECT_TRUE(a.dms.empty());
  EXPECT_TRUE(a.messages.empty());
  EXPECT_TRUE(a.history_requested.empty());
  EXPECT_TRUE(a.unread.empty());
  EXPECT_TRUE(a.read_positions.empty());
  EXPECT_TRUE(a.unread_marker.empty());
  EXPECT_TRUE(a.has_older.empty());
  EXPECT_EQ(a.selection, app::Selection::home());
  EXPECT_FALSE(a.open_channel.has_value());
  EXPECT_EQ(a.draft, "");
  EXPECT_FALSE(a.dialog.has_value());
  EXPECT_FALSE(a.creating_account);
  // Kept: the people, the remembered channels, the form's texts.
  EXPECT_TRUE(a.users.contains(2));
  EXPECT_EQ(a.last_channel.at(3), 30);
  EXPECT_EQ(a.account_email, "me@example.com");

  // The next sign-in starts a fresh live session.
  a.handle_event(svc::AppEvent::SignedIn{user(5, "next")}, true);
  // One, not two, because the first live session's launch was cleared from the record before
  // signing out.
  EXPECT_EQ(workers->named("live_session").size(), 1u);
  EXPECT_FALSE(a.stop_flag->load());
}

// Channels 7 and 9 share position 1, so the lower id comes first, and 5 follows with position 2.
// Voice channel 3 is left out although its position is the lowest.
TEST_F(ChatAppTest, TextChannelsOrderByPositionThenId) {
  const auto server =
      group(1, {channel(5, "text", 2), channel(9, "text", 1), channel(3, "voice", 0), channel(7, "text", 1)});
  std::vector<std::int64_t> order;
  for (const auto& c : app::sorted_text_channels(server)) order.push_back(c.id);
  EXPECT_THAT(order, ElementsAre(7, 9, 5));
}

// A given channel wins over a remembered one, which wins over the first text channel by position
// and id.
TEST_F(ChatAppTest, SelectingAGroup) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> remembered;
    // When false, the given id is ignored; the zeros in the table are just fillers.
    bool open_given;
    std::int64_t given;
    std::optional<std::int64_t> opened;
  };
  const Case cases[] = {
      {"first by position then id", std::nullopt, false, 0, 7},
      {"remembered text channel", 5, false, 0, 5},
      {"remembered voice channel is ignored", 3, false, 0, 7},
      {"given channel, even of another group", 5, true, 999, 999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new app for each case; the single load_messages expected below relies on the launch record
    // starting empty here too.
    auto& a = signed_in_app();
    a.servers = {group(
        1, {channel(5, "text", 2), channel(9, "text", 1), channel(3, "voice", 0), channel(7, "text", 1)})};
    if (c.remembered) a.last_channel[1] = *c.remembered;
    a.select_server(1, c.open_given, c.given);
    EXPECT_EQ(a.selection, app::Selection::group(1));
    EXPECT_EQ(a.open_channel, c.opened);
    // Whatever was opened becomes the group's remembered channel, even 999, which is not in its
    // list.
    EXPECT_EQ(a.last_channel.at(1), *c.opened);
    ASSERT_EQ(workers->named("load_messages").size(), 1u);
    EXPECT_EQ(workers->named("load_messages")[0].args[1], std::to_string(*c.opened));
  }
}

TEST_F(ChatAppTest, SelectingAGroupWithoutTextChannelsOrAnUnknownOne) {
  auto& a = signed_in_app();
  a.servers = {group(2, {channel(20, "voice")})};
  // An open channel from elsewhere, to show that choosing a group with nothing to open closes it
  // instead of leaving it on screen.
  a.open_channel = 9;
  a.select_server(2, false, 0);
  EXPECT_EQ(a.selection, app::Selection::group(2));
  EXPECT_FALSE(a.open_channel.has_value());
  EXPECT_FALSE(a.last_channel.contains(2));

  // An unknown group changes nothing: the selection stays on group 2. The empty launch record
  // below covers both calls, so the group with just a voice channel loaded nothing either.
  a.select_server(77, false, 0);
  EXPECT_EQ(a.selection, app::Selection::group(2));
  EXPECT_TRUE(workers->spawns.empty());
}

TEST_F(ChatAppTest, OlderHistoryIsAskedForOncePerChannel) {
  auto& a = signed_in_app();
  // With no messages loaded there is no oldest id to ask before, so nothing starts and the channel
  // isn't marked as loading; a mark here would block the real request later.
  a.load_older_messages(4);
  EXPECT_TRUE(workers->spawns.empty());
  EXPECT_FALSE(a.older_loading.contains(4));

  a.messages[4] = {message(40, 4), message(41, 4)};
  a.load_older_messages(4);
  // Held back by the mark the first call left in older_loading. The request asks for what comes
  // before 40, the oldest loaded id.
  a.load_older_messages(4);
  ASSERT_EQ(workers->named("load_messages").size(), 1u);
  EXPECT_THAT(workers->named("load_messages")[0].args,
              ElementsAre("/api/channels/4/messages?before=40", "4", "true"));
  EXPECT_TRUE(a.older_loading.contains(4));
}

TEST_F(ChatAppTest, WorkersGetTheirArguments) {
  auto& a = signed_in_app();
  struct Case {
    const char* name;
    std::function<void(app::ChatApp&)> act;
    std::string worker;
    std::vector<std::string> args;
  };
  // The emoji goes into the path as the percent-encoded bytes of its UTF-8 form. A space becomes
  // "+" and "~" becomes %7E, as in form encoding; plain URL path encoding would give %20 and leave
  // "~" alone.
  const Case cases[] = {
      {"reaction added",
       [](app::ChatApp& x) { x.start_set_reaction(8, "👍 ok", true); },
       "api_call",
       {"PUT", "/api/messages/8/reactions/%F0%9F%91%8D+ok"}},
      {"reaction removed",
       [](app::ChatApp& x) { x.start_set_reaction(8, "a~b", false); },
       "api_call",
       {"DELETE", "/api/messages/8/reactions/a%7Eb"}},
      {"api action",
       [](app::ChatApp& x) {
         // The JSON body reaches the worker as compact text without spaces, and the closing flag
         // as "false".
         x.start_api_action("POST", "/api/servers/1/admins/2", nlohmann::json{{"admin", true}},
                            "Ann is now an owner", false);
       },
       "api_action",
       {"POST", "/api/servers/1/admins/2", R"({"admin":true})", "Ann is now an owner", "false"}},
      {"join by invite",
       [](app::ChatApp& x) { x.start_join_by_invite("123456"); },
       "join_by_invite",
       {"123456"}},
      {"open dm", [](app::ChatApp& x) { x.start_open_dm(12); }, "open_dm", {"12"}},
      {"file picker",
       [](app::ChatApp& x) { x.start_file_picker(svc::PictureTarget::Profile, 0); },
       "file_picker",
       {"1", "0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's launch, so the single entry checked below belongs to this
    // action.
    workers->spawns.clear();
    c.act(a);
    ASSERT_EQ(workers->spawns.size(), 1u);
    EXPECT_EQ(workers->spawns[0].worker, c.worker);
    EXPECT_EQ(workers->spawns[0].args, c.args);
  }
}

TEST_F(ChatAppTest, SignInKindsAndForms) {
  struct Case {
    bool guest;
    bool signup;
    bool hebrew;
    std::vector<std::string> args;
  };
  // Arguments are the kind, email, password, name, colour, whether it is a guest and whether the
  // interface is Hebrew. In the first row the guest sign-in wins although creating_account is set,
  // and it sends the guest's name instead of the account's.
  const Case cases[] = {
      {true, true, false, {"guest", "a@b.c", "pw", "Guesty", "5", "true", "false"}},
      {false, true, true, {"signup", "a@b.c", "pw", "Account", "5", "false", "true"}},
      {false, false, false, {"login", "a@b.c", "pw", "Account", "5", "false", "false"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    workers->spawns.clear();
    auto& a = make_app();
    // The language is set outside the app object, so each case sets it, false included, instead of
    // inheriting the last one.
    i18n::set_ui_hebrew(c.hebrew);
    a.guest_color = 5;
    a.guest_name = "Guesty";
    a.account_name = "Account";
    a.account_email = "a@b.c";
    a.account_password = "pw";
    a.creating_account = c.signup;
    // Both forms start with an old error, since a sign-in from either one has to clear both.
    a.guest_error = "old";
    a.account_error = "old";
    a.start_sign_in(c.guest);
    EXPECT_TRUE(a.signing_in);
    EXPECT_EQ(a.guest_error, "");
    EXPECT_EQ(a.account_error, "");
    ASSERT_EQ(workers->named("sign_in").size(), 1u);
    EXPECT_EQ(workers->named("sign_in")[0].args, c.args);
  }
}

TEST_F(ChatAppTest, InstallingAStagedUpdate) {
  auto& a = signed_in_app();
  // Nothing is staged yet, so the desktop is not asked to install anything.
  a.install_update(true);
  EXPECT_TRUE(log->empty());

  a.staged_update = svc::StagedUpdate{"b2", "/tmp/new"};
  desktop->install_error = "disk full";
  // A failed install forgets the staged update and tells the user why; the log holds no exit, so
  // the app keeps running.
  a.install_update(false);
  EXPECT_THAT(*log, ElementsAre("install b2 hidden=false"));
  EXPECT_FALSE(a.staged_update.has_value());
  EXPECT_EQ(a.flash->text, "Couldn't update: disk full");

  log->clear();
  a.staged_update = svc::StagedUpdate{"b3", "/tmp/new"};
  desktop->install_error.reset();
  a.install_update(true);
  // The order is part of the check: the icon is removed before the exit, since nothing can run
  // after a real one.
  EXPECT_THAT(*log, ElementsAre("install b3 hidden=true", "remove-icon 77", "exit 0"));

  // The update thread is installing already: nothing is shown, ended or forgotten.
  log->clear();
  a.flash.reset();
  // The b3 update is still staged from the install above, as success doesn't clear it; with this
  // outcome it has to stay staged too.
  desktop->install_outcome = app::InstallOutcome::AlreadyUnderWay;
  a.install_update(true);
  EXPECT_THAT(*log, ElementsAre("install b3 hidden=true"));
  EXPECT_EQ(a.staged_update, (svc::StagedUpdate{"b3", "/tmp/new"}));
  EXPECT_FALSE(a.flash.has_value());
}

// People whose online state is unknown sort with those offline, which is why Anna comes last.
// Names compare as unsigned bytes: 0xd7 is above any ASCII letter, so that name follows Zoe, and
// Ann precedes Anna as its prefix.
TEST(PeopleOrder, OnlineFirstThenNameBytes) {
  auto person = [](std::string name, std::optional<bool> online) {
    svc::User u;
    u.name = std::move(name);
    u.online = online;
    return u;
  };
  std::vector<svc::User> people = {person("Adam", false),        person("Zoe", true),
                                   person("Anna", std::nullopt), person("Ann", false),
                                   person("\xd7\x90", true),     person("Bob", true)};
  app::sort_people(people);
  std::vector<std::string> names;
  for (const auto& p : people) names.push_back(p.name);
  EXPECT_THAT(names, ElementsAre("Bob", "Zoe", "\xd7\x90", "Adam", "Ann", "Anna"));
}

}  // namespace
}  // namespace apptest
