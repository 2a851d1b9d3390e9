// The per-frame work on a headless toolkit context: tray start, closing to the tray, the ring's
// time limit and the statistics line.

#include <fstream>
#include <sstream>

#include "chat_app_fixture.hpp"
#include "toolkit/context.hpp"

namespace {

using apptest::ChatAppTest;
using Clock = std::chrono::steady_clock;

class RecordingWindow : public app::WindowHooks {
 public:
  explicit RecordingWindow(std::shared_ptr<apptest::Log> log) : log_(std::move(log)) {}
  bool main_window_hidden() override { return hidden; }
  void hide_main_window() override {
    hidden = true;
    log_->push_back("hide");
  }
  void stop_sound() override { log_->push_back("stop-sound"); }
  bool hidden = false;

 private:
  std::shared_ptr<apptest::Log> log_;
};

class FrameTest : public ChatAppTest {
 protected:
  // One headless frame; `close` adds a close request of the window.
  tk::FrameOutput frame(app::ChatApp& a, bool close = false) {
    tk::RawInput in;
    in.screen_rect = tk::Rect({0, 0}, {1120, 760});
    in.time = time_ += 0.1;
    if (close) in.viewports[tk::kRootViewport].events.push_back(tk::ViewportEvent::Close);
    return ctx_.run(std::move(in), [&](tk::Context& c) { a.run_frame(c); });
  }
  void use_test_clock(app::ChatApp& a) {
    a.steady_now = [this] { return now; };
    a.window_hooks = window;
  }
  static int count(const apptest::Log& log, const std::string& entry) {
    return static_cast<int>(std::ranges::count(log, entry));
  }
  static bool has_command(const tk::FrameOutput& out, auto pred) {
    return std::ranges::any_of(out.viewport_commands, pred);
  }

  Clock::time_point now = Clock::time_point(std::chrono::hours(100));
  std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>(log);

 private:
  tk::Context ctx_;
  double time_ = 1.0;
};

TEST_F(FrameTest, TrayStartHidesOnTheThirdFrameOnly) {
  auto& a = make_app({"quorb-chat", "--tray"});
  use_test_clock(a);
  log->clear();
  std::vector<int> hidden_at;
  for (int i = 1; i <= 6; ++i) {
    frame(a);
    if (count(*log, "hide") > static_cast<int>(hidden_at.size())) hidden_at.push_back(i);
    window->hidden = false;  // shown again from the tray
  }
  EXPECT_EQ(hidden_at, (std::vector<int>{3}));

  auto& plain = make_app({"quorb-chat"});
  use_test_clock(plain);
  log->clear();
  for (int i = 0; i < 4; ++i) frame(plain);
  EXPECT_EQ(count(*log, "hide"), 0);
}

TEST_F(FrameTest, CloseWhileSignedInHidesAndNotesTheTrayOnce) {
  auto& a = signed_in_app();
  use_test_clock(a);
  const auto cancels = [](const tk::ViewportCommand& c) {
    return std::holds_alternative<tk::cmd::CancelClose>(c);
  };
  EXPECT_TRUE(has_command(frame(a, true), cancels));
  EXPECT_TRUE(a.tray_note_shown);
  EXPECT_TRUE(a.window_hidden);
  EXPECT_TRUE(has_command(frame(a, true), cancels));
  EXPECT_EQ(count(*log, "hide"), 2);
  EXPECT_FALSE(a.notify_state->snapshot().viewed_channel);

  a.sign_out();
  EXPECT_FALSE(has_command(frame(a, true), cancels));
}

TEST_F(FrameTest, RingStopsAfterThirtySeconds) {
  struct Case {
    const char* name;
    Clock::duration age;
    bool still_rings;
  };
  const Case cases[] = {
      {"just started", std::chrono::seconds(0), true},
      {"exactly 30 s", std::chrono::seconds(30), true},
      {"past 30 s", std::chrono::seconds(30) + std::chrono::milliseconds(1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = signed_in_app();
    use_test_clock(a);
    a.ring = app::Ring{20, 2, now - c.age};
    log->clear();
    const auto out = frame(a);
    EXPECT_EQ(a.ring.has_value(), c.still_rings);
    EXPECT_EQ(count(*log, "stop-sound"), c.still_rings ? 0 : 1);
    if (c.still_rings) {
      ASSERT_TRUE(out.repaint_after);
      EXPECT_LE(*out.repaint_after, 1.0);
    }
  }
}

TEST_F(FrameTest, AttentionAndEventsReachTheWindow) {
  auto& a = signed_in_app();
  use_test_clock(a);
  a.dms = {dm(20, {1, 2})};
  nlohmann::json e = {
      {"t", "message"},
      {"message", {{"id", 9}, {"channel_id", 20}, {"author_id", 2}, {"content", "hi"}, {"kind", ""}}}};
  a.events_tx.send(svc::AppEvent::LiveEvent{e});
  window->hidden = true;  // a hidden window is never active
  const auto out = frame(a);
  EXPECT_EQ(a.unread_count(20), 1);
  EXPECT_TRUE(has_command(out, [](const tk::ViewportCommand& c) {
    const auto* r = std::get_if<tk::cmd::RequestUserAttention>(&c);
    return r && r->kind == tk::UserAttention::Informational;
  }));
  const auto state = a.notify_state->snapshot();
  EXPECT_EQ(state.my_id, 1);
  EXPECT_TRUE(state.dm_channel_ids.contains(20));
}

TEST_F(FrameTest, StatisticsLineOnlyWithTheDiagnosticLog) {
  const auto path = root_ / "debug.log";
  for (const bool logging : {false, true}) {
    SCOPED_TRACE(logging ? "with QUORB_DEBUG_LOG" : "without");
    std::filesystem::remove(path);
    if (logging) {
      ::setenv("QUORB_DEBUG_LOG", path.c_str(), 1);
    } else {
      ::unsetenv("QUORB_DEBUG_LOG");
    }
    auto& a = make_app();
    use_test_clock(a);
    a.stats.window_start = now;
    for (int i = 0; i < 3; ++i) {
      frame(a);
      now += std::chrono::milliseconds(400);
    }
    frame(a);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const auto lines = std::ranges::count(text.str(), '\n');
    if (logging) {
      EXPECT_NE(text.str().find("fps 4 avg_cpu_ms 0.00 avg_update_ms "), std::string::npos) << text.str();
      EXPECT_EQ(std::ranges::count_if(std::views::split(text.str(), '\n'),
                                      [](auto r) { return std::string_view(r).starts_with("fps "); }),
                1);
    } else {
      EXPECT_EQ(lines, 0);
    }
  }
  ::unsetenv("QUORB_DEBUG_LOG");
}

}  // namespace
