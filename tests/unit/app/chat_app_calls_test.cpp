// Joining, adopting, launching and ending calls on the application object, with the launching
// thread recorded and real child processes standing in for call windows where their end or
// their standard input must be observed.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "chat_app_fixture.hpp"

namespace {

using apptest::ChatAppTest;
using Event = svc::AppEvent;

// A child that sleeps with its standard input on a pipe whose other end the test reads.
struct FakeWindow {
  // Once a test moves this into the app, the app owns the child and the write end of the pipe;
  // whatever the test still needs, such as the pid, has to be copied out before that.
  svc::ChildProcess process;
  svc::UniqueFd stdin_seen;  // what the "page" receives
};

// Builds a process the app can own and end like a call window. The write end of the pipe goes into
// the ChildProcess, the read end stays with the test. Both ends are close-on-exec, so the sleeping
// program holds neither, and what the app writes waits in the pipe until received() takes it out.
FakeWindow fake_window() {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  const pid_t pid = ::fork();
  // In the child, exec replaces the copied test process. If exec fails, _exit leaves at once,
  // without running the exit handlers or flushing the output buffers copied from the parent.
  if (pid == 0) {
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return {svc::ChildProcess{pid, svc::UniqueFd(fds[1]), {}, {}}, svc::UniqueFd(fds[0])};
}

// With WNOHANG, waitpid gives 0 for a child still running, its pid for one that ended but was not
// yet collected, and -1 with ECHILD when no such child is left. So true means that the app has
// both ended the process and waited for it; a zombie counts as not gone.
bool gone(pid_t pid) {
  return ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// Takes out what is in the pipe at this moment. Non-blocking mode makes read return -1 on an empty
// pipe whose write end is open, and 0 once that end is closed; both stop the loop, so the test
// can't hang. The bytes are consumed, so a second call shows just what was written since the
// first.
std::string received(const svc::UniqueFd& fd) {
  std::string out;
  char buf[4096];
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
  for (ssize_t n; (n = ::read(fd.get(), buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

// Launch requests are recorded in workers->launches and start no process, so a joined call stays
// in its starting state until the test itself sends CallHelperStarted with a fake window.
class CallsTest : public ChatAppTest {
 protected:
  app::ChatApp& app_with_places() {
    auto& a = signed_in_app(1);
    a.servers = {group(7, {channel(40), channel(42, "voice")}, "Home"),
                 group(8, {channel(50, "voice")}, "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d")};
    a.servers[1].channels[0].name = "\xd7\x97\xd7\x93\xd7\xa8";
    a.servers[0].channels[1].name = "General";
    // Conversation 5 has user 2 as the partner of the signed-in user 1. Conversation 6 lists user
    // 1 alone, which leads to the fallback on the user's own name.
    a.dms = {svc::Dm{5, {1, 2}, 0}, svc::Dm{6, {1}, 0}};
    a.upsert_user(user(2, "Dana"));
    a.upsert_user(user(1, "Me Myself"));
    return a;
  }
  // A standby window that has started (and, when asked, reported ready).
  FakeWindow give_standby(app::ChatApp& a, bool ready, bool hebrew = false) {
    auto w = fake_window();
    a.standby_call_window = calls::StandbyCallWindow{};
    a.standby_call_window->hebrew = hebrew;
    a.standby_call_window->ready = ready;
    a.standby_call_window->launch = 3;
    a.standby_call_window->process = std::move(w.process);
    // The app owns the child from here on. Clearing the moved-from member makes sure w no longer
    // names that process, so tests read the pid from standby_call_window and use w just for its
    // stdin_seen.
    w.process = {};
    return w;
  }
};

// A channel found in a group gives "channel · group" and a route with both ids, as 42 in group 7
// gives #/s/7/42. Any other id is routed as a conversation: 99 is in neither list, so it still
// launches, with an empty title.
TEST_F(CallsTest, TitleAndRouteOfTheLaunch) {
  struct Case {
    std::int64_t channel;
    const char* title;
    const char* route;
  };
  const Case cases[] = {
      {42, "General \u00b7 Home", "#/s/7/42"},
      // Right-to-left names go in as they are, not reordered.
      {50, "\xd7\x97\xd7\x93\xd7\xa8 \u00b7 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", "#/s/8/50"},
      {5, "Dana", "#/dm/5"},
      {6, "Me Myself", "#/dm/6"},  // a conversation with oneself
      {99, "", "#/dm/99"},
  };
  auto& a = app_with_places();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    // Each case joins a different channel on the same app and so replaces the call left starting
    // by the case before. Clearing the record leaves just this case's launch to count.
    workers->launches.clear();
    a.join_call(c.channel);
    ASSERT_EQ(workers->launches.size(), 1u);
    const auto& l = workers->launches[0];
    EXPECT_EQ(l.channel, std::optional<std::int64_t>(c.channel));
    EXPECT_EQ(l.title, c.title);
    EXPECT_EQ(l.route, c.route);
    ASSERT_TRUE(a.call_session.has_value());
    EXPECT_TRUE(a.call_session->starting());
    // The session keeps the number of the launch it waits for. Later results are compared with it,
    // so the two must agree from the start.
    EXPECT_EQ(a.call_session->launch, l.launch);
  }
}

TEST_F(CallsTest, TheLaunchCarriesLookLanguageAndPreferences) {
  auto& a = app_with_places();
  a.voice_prefs.mic = R"(USB Mic "1")";
  a.voice_prefs.vol = 0.85f;
  a.dark_theme = false;
  // The interface language is global state of i18n and not a field of the app, so it has to be set
  // before join_call reads it.
  i18n::set_ui_hebrew(true);
  a.join_call(42);
  ASSERT_EQ(workers->launches.size(), 1u);
  const auto& l = workers->launches[0];
  // The values are form-encoded: a space becomes + and a quote %22. An empty speaker name still
  // sends its key, and 0.85f is written as 0.85, without the extra digits that the JSON for an
  // adopted window shows.
  EXPECT_EQ(l.prefs_query,
            "&appmuted=false&appdeaf=false&appmic=USB+Mic+%221%22&appspk=&appnoise=true&appvol=0.85");
  EXPECT_EQ(l.theme, "light");
  EXPECT_EQ(l.background, "f6f6f4");
  EXPECT_EQ(l.lang, "he");
  EXPECT_EQ(l.main_window, "0");  // no window in this test
}

TEST_F(CallsTest, JoiningTheSameChannelOnlyShowsItsConversation) {
  auto& a = app_with_places();
  a.join_call(42);
  a.open_dm(5);
  // The selection is put on the conversation by hand, so that group 7 below can come from nothing
  // but the second join_call. That join opens 40, the first channel of the group, and not the
  // voice channel 42 itself.
  a.selection = app::Selection::dm(5);
  a.join_call(42);
  EXPECT_EQ(workers->launches.size(), 1u);
  EXPECT_EQ(a.selection, app::Selection::group(7));
  EXPECT_EQ(a.open_channel, std::optional<std::int64_t>(40));
  EXPECT_TRUE(a.call_place_shown());
  a.open_dm(5);  // opening any conversation forgets the call's place
  EXPECT_FALSE(a.call_place_shown());
}

TEST_F(CallsTest, JoiningAnotherChannelEndsTheFirstProcessFirst) {
  auto& a = app_with_places();
  a.join_call(42);
  auto w = fake_window();
  const pid_t first = w.process.pid;
  // Passing the session's own launch number makes the app accept the process, which ends the
  // starting state.
  a.handle_event(Event::CallHelperStarted{std::move(w.process), 42, a.call_session->launch}, true);
  ASSERT_FALSE(a.call_session->starting());
  a.join_call(5);
  // Checked without any waiting, so the old window must have been ended and collected before
  // join_call returned.
  EXPECT_TRUE(gone(first));
  EXPECT_EQ(a.call_session->channel_id, 5);
  EXPECT_EQ(workers->launches.size(), 2u);

  // Leaving and joining again launches anew.
  a.end_call();
  EXPECT_FALSE(a.call_session.has_value());
  a.join_call(5);
  EXPECT_EQ(workers->launches.size(), 3u);
}

// Adoption moves the standby's process into the new session and writes one join line to its
// standard input, in place of a launch. It needs a window that is ready and was started under the
// current interface language.
TEST_F(CallsTest, AReadyStandbyOfTheSameLanguageIsAdopted) {
  auto& a = app_with_places();
  a.voice_prefs.vol = 0.8f;
  a.voice_prefs.mic = R"(USB Mic "1")";
  auto w = give_standby(a, true);
  // Set so that the check below sees it being cleared; an empty value would pass without proving
  // anything.
  a.last_prewarm = std::chrono::steady_clock::now();
  a.join_call(42);
  EXPECT_TRUE(workers->launches.empty());
  EXPECT_FALSE(a.standby_call_window.has_value());
  EXPECT_FALSE(a.last_prewarm.has_value());
  ASSERT_TRUE(a.call_session.has_value());
  EXPECT_FALSE(a.call_session->starting());
  EXPECT_EQ(a.call_session->title, "General \u00b7 Home");
  // The preferences travel as JSON with their keys in alphabetical order. The quotes in the
  // microphone name are escaped, and 0.8f widened to double prints as 0.800000011920929. The
  // newline ends the command.
  EXPECT_EQ(received(w.stdin_seen),
            R"(QUORBCtl.join(42,"#/s/7/42",{"deaf":false,"mic":"USB Mic \"1\"","muted":false,"noise":true,)"
            R"("speaker":"","theme":"dark","vol":0.800000011920929}))"
            "\n");

  // From now on commands reach it, one line each.
  a.send_call_command(calls::mute_command(true));
  a.send_call_command(calls::volume_command(1.0f));
  EXPECT_EQ(received(w.stdin_seen), "QUORBCtl.mute(true)\nQUORBCtl.volume(1.00)\n");
  // Copied now because end_call drops the session that holds the process.
  const pid_t pid = a.call_session->process->pid;
  a.end_call();
  EXPECT_TRUE(gone(pid));
}

TEST_F(CallsTest, AStandbyThatCannotBeAdoptedIsEndedAndANewWindowLaunched) {
  struct Case {
    const char* name;
    bool ready;
    bool hebrew;
  };
  const Case cases[] = {
      {"still loading", false, false},
      {"started under the other language", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = app_with_places();
    workers->launches.clear();
    auto w = give_standby(a, c.ready, c.hebrew);
    const pid_t pid = a.standby_call_window->process->pid;
    a.join_call(42);
    EXPECT_TRUE(gone(pid));
    // The read end outlives the child, so a join line sent before its end would still be found
    // here.
    EXPECT_EQ(received(w.stdin_seen), "");
    EXPECT_FALSE(a.standby_call_window.has_value());
    EXPECT_EQ(workers->launches.size(), 1u);
    EXPECT_TRUE(a.call_session->starting());
  }
  // A standby still being launched is simply dropped.
  auto& a = app_with_places();
  workers->launches.clear();
  // A default standby has no process yet, so there is nothing to end and dropping the record is
  // enough.
  a.standby_call_window = calls::StandbyCallWindow{};
  a.join_call(42);
  EXPECT_FALSE(a.standby_call_window.has_value());
  EXPECT_EQ(workers->launches.size(), 1u);
}

// Commands are not queued for later: neither mute shows up once the window has started, and the
// first line it receives is the deaf command. The standby's pipe stays readable after join_call
// ends that window, so it would still show a stray command.
TEST_F(CallsTest, CommandsWhileStartingAreLostAndTheStandbyGetsNone) {
  auto& a = app_with_places();
  auto standby = give_standby(a, false);
  a.send_call_command(calls::mute_command(true));  // no call
  a.join_call(99);
  a.send_call_command(calls::mute_command(true));  // starting
  auto w = fake_window();
  a.handle_event(Event::CallHelperStarted{std::move(w.process), 99, a.call_session->launch}, true);
  a.send_call_command(calls::deaf_command(true));
  EXPECT_EQ(received(w.stdin_seen), "QUORBCtl.deaf(true)\n");
  EXPECT_EQ(received(standby.stdin_seen), "");
  a.end_call();
}

// Both calls are on channel 42, so the channel can't tell their results apart; the launch number
// does.
TEST_F(CallsTest, ResultsOfAnEarlierLaunchNeverLandOnANewerOne) {
  auto& a = app_with_places();
  a.join_call(42);
  const auto old_launch = a.call_session->launch;
  a.end_call();
  a.join_call(42);  // the same channel again, a new launch
  ASSERT_NE(a.call_session->launch, old_launch);

  // The earlier launch's window arrives late: it is ended, the new call keeps waiting.
  auto late = fake_window();
  const pid_t late_pid = late.process.pid;
  a.handle_event(Event::CallHelperStarted{std::move(late.process), 42, old_launch}, true);
  EXPECT_TRUE(gone(late_pid));
  EXPECT_TRUE(a.call_session->starting());
  // The failure text is still shown, although the newer call is left alone.
  a.handle_event(Event::CallHelperFailed{"couldn't start the call: old", 42, old_launch}, true);
  EXPECT_TRUE(a.call_session.has_value());
  EXPECT_EQ(a.flash->text, "couldn't start the call: old");

  // The same for the standby window.
  a.end_call();
  a.standby_call_window = calls::StandbyCallWindow{};
  // A launch without a channel is for the standby window, whose record was created just before and
  // now takes the launch number.
  a.launch_call_window(std::nullopt, "QUORB Chat", "");
  const auto standby_launch = a.standby_call_window->launch;
  a.handle_event(Event::CallHelperFailed{"old", std::nullopt, standby_launch - 1}, true);
  EXPECT_TRUE(a.standby_call_window.has_value());
  auto w = fake_window();
  a.handle_event(Event::CallHelperStarted{std::move(w.process), std::nullopt, standby_launch}, true);
  ASSERT_TRUE(a.standby_call_window->process.has_value());
  // Ends the child here, which would otherwise sleep on for up to 30 seconds.
  a.stop_standby_call_window();
}

TEST_F(CallsTest, AStartedWindowForACallLeftMeanwhileLeavesNoProcess) {
  auto& a = app_with_places();
  a.join_call(42);
  const auto launch = a.call_session->launch;
  a.end_call();
  auto w = fake_window();
  const pid_t pid = w.process.pid;
  // The channel and launch number are the right ones, but no session waits any more, so the app
  // has to end the process it was handed.
  a.handle_event(Event::CallHelperStarted{std::move(w.process), 42, launch}, true);
  EXPECT_TRUE(gone(pid));
}

TEST_F(CallsTest, AnotherAccountEndsTheCallAndTheStandby) {
  struct Case {
    const char* name;
    std::function<void(app::ChatApp&)> change;
  };
  const Case cases[] = {
      {"signed out by the session check", [](app::ChatApp& a) { a.handle_event(Event::SignedOut{}, true); }},
      {"account switched", [](app::ChatApp& a) { a.handle_event(Event::AccountSwitched{}, true); }},
      {"another user signed in",
       [](app::ChatApp& a) { a.handle_event(Event::SignedIn{user(9, "other")}, true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = app_with_places();
    // The check compares the current account with the one it saw last. This first run records user
    // 1; without it the run after the change would have no earlier account to compare with.
    a.end_calls_of_a_gone_account();  // the frame has seen this account
    a.join_call(42);
    auto w = fake_window();
    const pid_t call_pid = w.process.pid;
    a.handle_event(Event::CallHelperStarted{std::move(w.process), 42, a.call_session->launch}, true);
    auto standby = give_standby(a, true);
    const pid_t standby_pid = a.standby_call_window->process->pid;
    a.last_prewarm = std::chrono::steady_clock::now();

    c.change(a);
    a.end_calls_of_a_gone_account();
    EXPECT_FALSE(a.call_session.has_value());
    EXPECT_FALSE(a.standby_call_window.has_value());
    EXPECT_FALSE(a.last_prewarm.has_value());
    EXPECT_TRUE(gone(call_pid));
    EXPECT_TRUE(gone(standby_pid));
  }
  // The same account staying signed in keeps both.
  auto& a = app_with_places();
  a.end_calls_of_a_gone_account();
  a.join_call(42);
  a.end_calls_of_a_gone_account();
  EXPECT_TRUE(a.call_session.has_value());
}

// The ring is matched by its channel, 5, so joining 42 leaves it ringing.
TEST_F(CallsTest, JoiningTheRingingCallStopsTheRing) {
  auto& a = app_with_places();
  a.ring = app::Ring{5, 2, std::chrono::steady_clock::now()};
  a.join_call(42);
  EXPECT_TRUE(a.ring.has_value());  // another channel rings on
  a.join_call(5);
  EXPECT_FALSE(a.ring.has_value());
}

// The old lists are dropped at once and a new listing is requested, so the panel has no devices
// until DevicesListed arrives. The user card that was open gives way to the panel; false as the
// first argument gives the output kind.
TEST_F(CallsTest, OpeningTheDevicePanelListsAnew) {
  auto& a = app_with_places();
  a.devices = calls::DeviceLists{{"old"}, {}};
  a.popup = ui::Popup{ui::Popup::UserCard{2}, 1, 1};
  a.open_device_menu(false, 30, 700);
  EXPECT_FALSE(a.devices.has_value());
  ASSERT_TRUE(a.popup.has_value());
  ASSERT_TRUE(a.popup->as<ui::Popup::DevicesPanel>());
  EXPECT_EQ(a.popup->as<ui::Popup::DevicesPanel>()->kind, ui::Popup::DeviceKind::Output);
  EXPECT_EQ(a.popup->anchor_y, 700);
  EXPECT_EQ(workers->named("list_devices").size(), 1u);
  a.handle_event(Event::DevicesListed{{"Mic"}, {"Speakers"}}, true);
  EXPECT_EQ(a.devices, (calls::DeviceLists{{"Mic"}, {"Speakers"}}));
}

}  // namespace
