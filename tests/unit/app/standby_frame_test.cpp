// The pre-started standby call window over frames: when one is launched, and when it is retired.
// The launching thread is recorded; a sleeping child stands in for a started window.

#include <sys/wait.h>
#include <unistd.h>

#include "chat_app_fixture.hpp"
#include "toolkit/context.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class HiddenWindow : public app::WindowHooks {
 public:
  bool main_window_hidden() override { return hidden; }
  bool hidden = false;
};

class StandbyFrames : public apptest::ChatAppTest {
 protected:
  app::ChatApp& ready_app() {
    auto& a = signed_in_app();
    a.steady_now = [this] { return now; };
    a.window_hooks = window;
    a.handle_event(svc::AppEvent::LiveStatus{true}, true);
    return a;
  }
  void frame(app::ChatApp& a) {
    tk::RawInput in;
    in.screen_rect = tk::Rect({0, 0}, {1120, 760});
    in.time = time_ += 0.1;
    ctx_.run(std::move(in), [&](tk::Context& c) { a.run_frame(c); });
  }
  std::size_t standby_launches() const {
    std::size_t n = 0;
    for (const auto& l : workers->launches) n += l.channel ? 0 : 1;
    return n;
  }
  // The launched standby's window arrives.
  pid_t start_window(app::ChatApp& a) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    a.handle_event(svc::AppEvent::CallHelperStarted{svc::ChildProcess{pid, {}, {}, {}}, std::nullopt,
                                                    a.standby_call_window->launch},
                   true);
    return pid;
  }
  static bool gone(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD; }

  Clock::time_point now = Clock::time_point(100h);
  std::shared_ptr<HiddenWindow> window = std::make_shared<HiddenWindow>();
  tk::Context ctx_;
  double time_ = 1.0;
};

TEST_F(StandbyFrames, LaunchedOnceAndAgainOnlyAfterTwentySeconds) {
  auto& a = ready_app();
  frame(a);
  ASSERT_EQ(standby_launches(), 1u);
  const auto& l = workers->launches.back();
  EXPECT_EQ(l.title, "QUORB Chat");
  EXPECT_EQ(l.route, "");
  ASSERT_TRUE(a.standby_call_window.has_value());
  EXPECT_EQ(a.standby_call_window->launch, l.launch);

  // It fails (silently); the next one waits for the spacing.
  a.handle_event(svc::AppEvent::CallHelperFailed{"no display", std::nullopt, l.launch}, true);
  EXPECT_FALSE(a.standby_call_window.has_value());
  EXPECT_FALSE(a.flash.has_value());
  now += 20s;
  frame(a);
  EXPECT_EQ(standby_launches(), 1u);
  now += 1s;
  frame(a);
  EXPECT_EQ(standby_launches(), 2u);

  // Not without the live connection.
  a.stop_standby_call_window();
  a.handle_event(svc::AppEvent::LiveStatus{false}, true);
  now += 21s;
  frame(a);
  EXPECT_EQ(standby_launches(), 2u);
}

TEST_F(StandbyFrames, RetiredWhenItNoLongerFits) {
  struct Case {
    const char* name;
    bool ready;
    Clock::duration later;
    bool hebrew;
    bool retired;
  };
  const Case cases[] = {
      {"ready, a minute on", true, 61s, false, false},
      {"not ready after a minute", false, 61s, false, true},
      {"older than half an hour", true, 1801s, false, true},
      {"the interface language changed", true, 0s, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    i18n::set_ui_hebrew(false);
    auto& a = ready_app();
    frame(a);
    ASSERT_TRUE(a.standby_call_window.has_value());
    const pid_t pid = start_window(a);
    a.standby_call_window->ready = c.ready;
    now += c.later;
    i18n::set_ui_hebrew(c.hebrew);
    frame(a);
    // A retired standby's process is gone; a fresh one may already be on its way.
    EXPECT_EQ(gone(pid), c.retired);
    if (!c.retired) a.stop_standby_call_window();
  }
  i18n::set_ui_hebrew(false);
}

TEST_F(StandbyFrames, HiddenForTenMinutesWithNothingRinging) {
  auto& a = ready_app();
  frame(a);
  const pid_t pid = start_window(a);
  a.standby_call_window->ready = true;
  window->hidden = true;
  frame(a);
  now += 300s;
  frame(a);
  // A ring restarts the hidden time.
  a.ring = app::Ring{5, 2, now};
  frame(a);
  a.ring.reset();
  now += 301s;
  frame(a);  // the hidden time starts anew here
  now += 600s;
  frame(a);
  EXPECT_FALSE(gone(pid));
  now += 1s;
  frame(a);
  EXPECT_TRUE(gone(pid));
  EXPECT_FALSE(a.standby_call_window.has_value());
  // And none is launched while it stays hidden.
  now += 30s;
  frame(a);
  EXPECT_FALSE(a.standby_call_window.has_value());
}

}  // namespace
