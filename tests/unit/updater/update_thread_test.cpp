// The update thread's schedule and install rule, on a fake clock, and the manual check's events.

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "updater/update_thread.hpp"

namespace {

using namespace std::chrono_literals;
using updater::Failed;
using updater::Ready;
using updater::UpdateCheckResult;
using updater::UpToDate;
using Clock = std::chrono::steady_clock;

// Only compared and logged in these tests. The fake hooks never open the path, so no file has to
// exist there.
const svc::StagedUpdate kStaged{"2027.01.01-0000", "/tmp/q/quorb-chat-2027.01.01-0000.new"};

// Drives the thread for a number of wakes; records what it did, in order.
struct FakeWorld {
  // Starts at the clock's zero, so the times in the log read as seconds since the thread began.
  Clock::time_point now{};
  // How many more sleeps report that the thread should go on.
  int wakes_left = 0;
  std::deque<UpdateCheckResult> answers;  // one per check; up to date when used up
  bool hidden = true;
  bool call = false;
  std::deque<updater::InstallAttempt> installs;  // one per install; a failure when used up
  std::vector<std::string> log;
  std::vector<Clock::duration> sleeps;
  bool cleanup_waited = false;

  // The hooks hold a pointer to this object, so it must outlive the thread function and must not
  // be moved while that runs. run() meets this by calling the function directly and returning
  // after it.
  updater::UpdateThreadHooks hooks() {
    updater::UpdateThreadHooks h;
    h.check = [this] {
      // Logged before the answer is taken, so the entry stands in front of whatever the answer
      // leads to.
      log.push_back(fmt_time("check"));
      if (answers.empty()) return UpdateCheckResult{UpToDate{}};
      auto a = answers.front();
      answers.pop_front();
      return a;
    };
    h.ready = [this](svc::StagedUpdate u) { log.push_back("ready " + u.build); };
    h.window_hidden = [this] { return hidden; };
    h.call_running = [this] { return call; };
    h.install_hidden = [this](const svc::StagedUpdate& u) {
      log.push_back("install " + u.build);
      // An attempt has three outcomes: nullopt when another install is under way, an error text
      // when it failed, and an empty expected when it succeeded. A used-up queue gives the error.
      if (installs.empty()) return updater::InstallAttempt{std::unexpected(std::string("disk full"))};
      auto a = installs.front();
      installs.pop_front();
      return a;
    };
    h.log = [this](const std::string& line) { log.push_back("log " + line); };
    h.wait_for_cleanup = [this] {
      cleanup_waited = true;
      log.push_back("cleanup waited");
    };
    h.now = [this] { return now; };
    h.sleep = [this](Clock::duration d) {
      sleeps.push_back(d);
      // Time moves only here, so hours of schedule pass at once and the times are exact.
      now += d;
      // The count is tested before it is lowered: with n wakes, n sleeps return true and the next
      // one returns false, which ends the thread. The first sleep of 8 s uses up a wake as well.
      return wakes_left-- > 0;
    };
    return h;
  }

  std::string fmt_time(const char* what) const {
    return std::string(what) + " at " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
  }

  // Runs the thread's function on the test's own thread, so the log is complete and can be read
  // without a lock once this returns.
  void run(int wakes) {
    wakes_left = wakes;
    updater::auto_update_thread(hooks());
  }
};

TEST(UpdateThread, ChecksAfterTheCleanUpThenHourly) {
  FakeWorld w;
  // An hour is 180 wakes of 20 s, so checks fall at 8, 3608 and 7208. The next would be due at
  // 10808, after the run has ended at 8008.
  w.run(400);  // 8 s + 400 wakes of 20 s: a little over two hours
  std::vector<std::string> checks;
  for (const auto& line : w.log)
    if (line.starts_with("check") || line == "cleanup waited") checks.push_back(line);
  EXPECT_EQ(checks,
            (std::vector<std::string>{"cleanup waited", "check at 8", "check at 3608", "check at 7208"}));
  ASSERT_FALSE(w.sleeps.empty());
  EXPECT_EQ(w.sleeps.front(), Clock::duration(8s));
  for (std::size_t i = 1; i < w.sleeps.size(); ++i) ASSERT_EQ(w.sleeps[i], Clock::duration(20s));
}

TEST(UpdateThread, WhatEachCheckLeads) {
  FakeWorld w;
  // A visible window holds the install back, so the log ends with "ready".
  w.hidden = false;
  w.answers = {Failed{"check failed: timeout"}, UpToDate{}, Ready{kStaged}};
  // Of these 540 wakes the first ends at 8 s and the last at 10788 s, just short of a fourth check
  // at 10808. The whole log is compared, which also shows that an "up to date" answer writes no
  // line.
  w.run(3 * 180);
  EXPECT_EQ(w.log,
            (std::vector<std::string>{"cleanup waited", "check at 8", "log update: check failed: timeout",
                                      "check at 3608", "check at 7208", "ready 2027.01.01-0000"}));
}

TEST(UpdateThread, InstallsOnlyWhileHiddenAndWithoutACall) {
  struct Case {
    bool hidden;
    bool call;
    bool installs;
  } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "hidden=" << c.hidden << " call=" << c.call);
    FakeWorld w;
    w.hidden = c.hidden;
    w.call = c.call;
    w.answers = {Ready{kStaged}};
    // An attempt that succeeded: the optional is set and the expected inside it holds no error.
    w.installs = {updater::InstallAttempt{std::expected<void, std::string>{}}};
    // The first wake brings the check at 8 s, the second comes at 28 s. That is enough for a ready
    // update to be installed if the rule allows it.
    w.run(2);
    const bool installed = std::find(w.log.begin(), w.log.end(), "install 2027.01.01-0000") != w.log.end();
    EXPECT_EQ(installed, c.installs);
  }
}

TEST(UpdateThread, AFailedInstallIsLoggedAndForgottenOneUnderWayIsTriedAgain) {
  FakeWorld w;
  w.hidden = true;
  w.answers = {Ready{kStaged}};
  // The window's install is running at first; the thread's own then fails.
  w.installs = {std::nullopt};
  w.run(3);
  EXPECT_EQ(w.log, (std::vector<std::string>{"cleanup waited", "check at 8", "ready 2027.01.01-0000",
                                             "install 2027.01.01-0000", "install 2027.01.01-0000",
                                             "log update install: disk full"}));
}

TEST(ManualCheck, PostsOneEventPerOutcomeAndAsksForARepaint) {
  struct Case {
    const char* name;
    UpdateCheckResult result;
    svc::AppEvent::Payload expected;
  } cases[] = {
      {"ready", Ready{kStaged}, svc::AppEvent::UpdateReady{kStaged}},
      {"up to date", UpToDate{}, svc::AppEvent::UpdateCheckDone{std::nullopt}},
      {"failed", Failed{"check failed: timeout"}, svc::AppEvent::UpdateCheckDone{"check failed: timeout"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [tx, rx] = svc::make_channel<svc::AppEvent>();
    int repaints = 0;
    // The check is replaced by a lambda that returns the case's result at once. The function has
    // finished when the call returns, so try_recv finds the event without waiting.
    updater::update_check_thread([&] { return c.result; }, tx, [&] { ++repaints; });
    auto event = rx.try_recv();
    ASSERT_TRUE(event.has_value());
    // The kind of event is compared first, because the blocks below are skipped when the event is
    // of another kind and would then check nothing.
    EXPECT_EQ(event->payload.index(), c.expected.index());
    if (const auto* ready = std::get_if<svc::AppEvent::UpdateReady>(&event->payload)) {
      EXPECT_EQ(ready->update, kStaged);
    }
    if (const auto* done = std::get_if<svc::AppEvent::UpdateCheckDone>(&event->payload)) {
      // For UpToDate the error is empty, and for Failed it carries the text. This field is all
      // that tells the two apart, as both post the same event.
      EXPECT_EQ(done->error, std::get<svc::AppEvent::UpdateCheckDone>(c.expected).error);
    }
    // An empty channel after the first event shows that exactly one was posted.
    EXPECT_FALSE(rx.try_recv().has_value());
    EXPECT_EQ(repaints, 1);
  }
}

}  // namespace
