// The per-frame work on a headless toolkit context: tray start, closing to the tray, the ring's
// time limit and the statistics line.

#include <fstream>
#include <sstream>

#include <gmock/gmock.h>

#include "chat_app_fixture.hpp"
#include "notify/balloon_queue.hpp"
#include "shell/frame_overlays.hpp"
#include "toolkit/context.hpp"
#include "ui/dialog_host.hpp"
#include "ui/input_queries.hpp"

namespace {

using apptest::ChatAppTest;
using Clock = std::chrono::steady_clock;

// Stands in for the window system. Calls that change something are logged, and the hidden flag is
// the only state, so a test can show the window again by clearing it.
class RecordingWindow : public app::WindowHooks {
 public:
  explicit RecordingWindow(std::shared_ptr<apptest::Log> log) : log_(std::move(log)) {}
  bool main_window_hidden() override { return hidden; }
  // Logs even when the window is hidden already, so the log counts requests rather than changes.
  void hide_main_window() override {
    hidden = true;
    log_->push_back("hide");
  }
  void stop_sound() override { log_->push_back("stop-sound"); }
  // Finds a window for any class and process at the first try; the number 4242 then identifies it
  // in the "place" entries.
  std::optional<unsigned long> find_call_window(const std::string& window_class, pid_t) override {
    log_->push_back("find " + window_class);
    return 4242;
  }
  void clip_children() override { log_->push_back("clip-children"); }
  void place_window(unsigned long window, int x, int y, int width, int height) override {
    log_->push_back(fmt::format("place {} {} {} {} {}", window, x, y, width, height));
  }
  bool hidden = false;

 private:
  std::shared_ptr<apptest::Log> log_;
};

// Drives whole frames with made-up input. Two clocks run apart: the toolkit's time advances with
// each frame, while the app's steady clock stands still until a test moves it, so time limits can
// be hit to the millisecond.
class FrameTest : public ChatAppTest {
 protected:
  // One headless frame; `close` adds a close request of the window.
  tk::FrameOutput frame(app::ChatApp& a, bool close = false, std::vector<tk::Event> events = {}) {
    tk::RawInput in;
    in.events = std::move(events);
    in.screen_rect = tk::Rect({0, 0}, {1120, 760});
    // Each frame is 0.1 s after the last, so the toolkit sees time pass; the first frame is at
    // 1.1.
    in.time = time_ += 0.1;
    // A close request is an event of the root viewport, not one of the ordinary input events.
    if (close) in.viewports[tk::kRootViewport].events.push_back(tk::ViewportEvent::Close);
    return ctx_.run(std::move(in), [&](tk::Context& c) { a.run_frame(c); });
  }
  // Has to be called again for each app a test builds, since a new app doesn't have these hooks.
  // The clock reads the fixture's field at every call, so a change to it counts from the next
  // frame.
  void use_test_clock(app::ChatApp& a) {
    a.steady_now = [this] { return now; };
    a.window_hooks = window;
  }
  // Compares whole entries: "hide" doesn't count "hide something".
  static int count(const apptest::Log& log, const std::string& entry) {
    return static_cast<int>(std::ranges::count(log, entry));
  }
  static bool has_command(const tk::FrameOutput& out, auto pred) {
    return std::ranges::any_of(out.viewport_commands, pred);
  }

  // Far from the clock's zero, so a test can subtract an age from it without going negative.
  Clock::time_point now = Clock::time_point(std::chrono::hours(100));
  std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>(log);

  tk::Context& ctx() { return ctx_; }
  // Moves to, presses and releases on a widget drawn in the last frame, one frame each.
  bool click(app::ChatApp& a, const char* id) {
    // The place comes from what was drawn before, so at least one frame showing the widget has to
    // run first. If it wasn't drawn, the result is false and the caller's assertion fails instead
    // of a click landing nowhere.
    const auto shown = ctx_.widget_rect(tk::Id(id));
    if (!shown) return false;
    const auto at = shown->center();
    frame(a, false, {tk::ev::PointerMoved{at}});
    frame(a, false, {tk::ev::PointerButton{at, tk::PointerButton::Primary, true, {}}});
    frame(a, false, {tk::ev::PointerButton{at, tk::PointerButton::Primary, false, {}}});
    return true;
  }

 private:
  // Kept across all apps of a test, so widget places and pointer state carry over from one app to
  // the next.
  tk::Context ctx_;
  double time_ = 1.0;
};

// Hiding is tied to one frame, not repeated: a user who opens the window from the tray straight
// afterwards must not have it taken away again.
TEST_F(FrameTest, TrayStartHidesOnTheThirdFrameOnly) {
  auto& a = make_app({"quorb-chat", "--tray"});
  use_test_clock(a);
  log->clear();
  std::vector<int> hidden_at;
  for (int i = 1; i <= 6; ++i) {
    frame(a);
    // A frame number is noted only when a new "hide" appeared. After frame 3 the count is 1 and
    // the list has one entry, so frames 4 to 6 add nothing.
    if (count(*log, "hide") > static_cast<int>(hidden_at.size())) hidden_at.push_back(i);
    window->hidden = false;  // shown again from the tray
  }
  EXPECT_EQ(hidden_at, (std::vector<int>{3}));

  // Replaces the first app, so its reference must not be used from here on.
  auto& plain = make_app({"quorb-chat"});
  use_test_clock(plain);
  log->clear();
  for (int i = 0; i < 4; ++i) frame(plain);
  EXPECT_EQ(count(*log, "hide"), 0);
}

// Each close while signed in is cancelled and answered by hiding, even with the window already
// hidden, hence two "hide" entries. Once signed out, the close is no longer cancelled.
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
  // A hidden window views no channel, so the notification side must not go on treating one as
  // being read.
  EXPECT_FALSE(a.notify_state->snapshot().viewed_channel);

  a.sign_out();
  EXPECT_FALSE(has_command(frame(a, true), cancels));
}

// The window is hidden only to a tray item the desktop shows. Without one, closing a
// signed-in window ends the program through its shut-down (no update is installed on the way)
// and a tray start keeps the window up.
TEST_F(FrameTest, WithoutAShownTrayItemClosingQuitsAndATrayStartStaysVisible) {
  const auto cancels = [](const tk::ViewportCommand& c) {
    return std::holds_alternative<tk::cmd::CancelClose>(c);
  };
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "tray item shown" : "no tray item");
    *desktop->tray_shown = shown;

    auto& a = signed_in_app();
    use_test_clock(a);
    // A staged update makes the difference visible: hiding to the tray installs it with
    // hidden=true, while quitting leaves it alone.
    a.staged_update = svc::StagedUpdate{};
    a.staged_update->build = "2027.01.01-0000";
    log->clear();
    EXPECT_EQ(has_command(frame(a, true), cancels), shown);
    EXPECT_EQ(count(*log, "hide"), shown ? 1 : 0);
    EXPECT_EQ(a.tray_note_shown, shown);
    EXPECT_EQ(count(*log, "install 2027.01.01-0000 hidden=true"), shown ? 1 : 0);

    auto& tray_start = make_app({"quorb-chat", "--tray"});
    use_test_clock(tray_start);
    // The window fake is shared with the app above, whose close may have left it hidden.
    window->hidden = false;
    log->clear();
    // One frame more than the third, at which a tray start hides. The clock stands still, so
    // without a tray item these frames are all within the wait.
    for (int i = 0; i < 4; ++i) frame(tray_start);
    EXPECT_EQ(count(*log, "hide"), shown ? 1 : 0);
  }
}

// A tray start without a shown tray item waits a little for a tray: at login the panel comes
// after the programs. Hidden when the item is shown within the wait, up for good after it.
TEST_F(FrameTest, ATrayStartHidesWhenATrayComesWithinTheWait) {
  // tray_after is measured from the first frame. The end of the wait is exclusive: a tray one
  // millisecond earlier still hides the window, a tray at exactly kTrayStartWait is too late.
  const struct {
    const char* name;
    std::optional<Clock::duration> tray_after;
    bool hidden;
  } cases[] = {
      {"a tray after a second", std::chrono::seconds(1), true},
      {"a tray at the last moment", app::kTrayStartWait - std::chrono::milliseconds(1), true},
      {"a tray after the wait", app::kTrayStartWait, false},
      {"no tray", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    *desktop->tray_shown = false;
    auto& a = make_app({"quorb-chat", "--tray"});
    use_test_clock(a);
    window->hidden = false;
    log->clear();
    const auto start = now;
    // The frames keep coming while the wait lasts, since nothing else reports the tray.
    auto out = frame(a);
    ASSERT_TRUE(out.repaint_after);
    EXPECT_LE(*out.repaint_after, 0.25);
    if (c.tray_after) {
      // This frame runs at the new time with the tray still absent. At the full wait it settles
      // the matter, so the tray shown right after it changes nothing; a millisecond earlier the
      // app is still waiting and hides in the frames below.
      now = start + *c.tray_after;
      frame(a);
      *desktop->tray_shown = true;
    } else {
      now = start + app::kTrayStartWait;
    }
    // With a tray to come, these are the third and fourth frames, so the earliest frame at which a
    // tray start hides has been reached.
    frame(a);
    frame(a);
    EXPECT_EQ(count(*log, "hide"), c.hidden ? 1 : 0);
    EXPECT_FALSE(a.waiting_for_tray);
    // Once decided, a tray that comes later hides nothing.
    *desktop->tray_shown = true;
    now += std::chrono::seconds(5);
    frame(a);
    EXPECT_EQ(count(*log, "hide"), c.hidden ? 1 : 0);
    // Each case measures from the same starting time.
    now = Clock::time_point(std::chrono::hours(100));
  }
}

// The limit is inclusive: a ring of exactly 30 s goes on, and one millisecond more ends it and
// stops the sound.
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
    // The ring is dated back instead of moving the clock forward, so each case needs just one
    // frame.
    a.ring = app::Ring{20, 2, now - c.age};
    log->clear();
    const auto out = frame(a);
    EXPECT_EQ(a.ring.has_value(), c.still_rings);
    EXPECT_EQ(count(*log, "stop-sound"), c.still_rings ? 0 : 1);
    // A ringing app must ask for another frame within a second. Without input no frame would come
    // otherwise, and the time limit would go unnoticed.
    if (c.still_rings) {
      ASSERT_TRUE(out.repaint_after);
      EXPECT_LE(*out.repaint_after, 1.0);
    }
  }
}

// Sends a live event through the channel, as a worker would, and expects a single frame to take it
// in, count the message as unread, ask for attention and refresh the state that the notifications
// read.
TEST_F(FrameTest, AttentionAndEventsReachTheWindow) {
  auto& a = signed_in_app();
  use_test_clock(a);
  // The channel must be a known conversation, with the message coming from user 2 and not from the
  // signed-in user 1.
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
    // Starts each round without a file, so lines of an earlier run can't be counted.
    std::filesystem::remove(path);
    if (logging) {
      ::setenv("QUORB_DEBUG_LOG", path.c_str(), 1);
    } else {
      ::unsetenv("QUORB_DEBUG_LOG");
    }
    auto& a = make_app();
    use_test_clock(a);
    // Frames follow at 0, 400, 800 and 1200 ms from here. The last one completes the window and
    // writes the line. It says 4, the number of frames, not the rate of about 3.3 that 4 frames in
    // 1.2 s would give.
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
      // Only lines starting with "fps " are counted, so other diagnostic lines don't disturb the
      // test.
      EXPECT_EQ(std::ranges::count_if(std::views::split(text.str(), '\n'),
                                      [](auto r) { return std::string_view(r).starts_with("fps "); }),
                1);
    } else {
      EXPECT_EQ(lines, 0);
    }
  }
  ::unsetenv("QUORB_DEBUG_LOG");
}

// The clicked channel is handed over in a process-wide atomic where 0 means no click. The frame
// puts it back to 0 even if the channel is unknown or nobody is signed in, so an old click can't
// open something later.
TEST_F(FrameTest, ClickedBalloonOpensItsConversationOnce) {
  struct Case {
    const char* name;
    std::int64_t clicked;
    bool signed_in;
    app::Selection selection;
    std::optional<std::int64_t> open;
  };
  const Case cases[] = {
      {"a direct message", 20, true, app::Selection::dm(20), 20},
      {"a group channel", 51, true, app::Selection::group(5), 51},
      {"a channel that is gone", 99, true, app::Selection::home(), std::nullopt},
      {"while signed out", 20, false, app::Selection::home(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = c.signed_in ? signed_in_app() : make_app();
    use_test_clock(a);
    a.dms = {dm(20, {1, 2})};
    // The click is on the second channel, 51, which shows that the clicked channel opens and not
    // simply the first of its group.
    a.servers = {group(5, {channel(50), channel(51)})};
    notify::clicked_channel_id.store(c.clicked);
    frame(a);
    EXPECT_EQ(notify::clicked_channel_id.load(), 0);
    EXPECT_EQ(a.selection, c.selection);
    EXPECT_EQ(a.open_channel, c.open);
  }
}

// An install would restart the program in the middle of a call, so a call holds it back, even one
// without a process yet. The window is hidden either way.
TEST_F(FrameTest, CloseToTrayInstallsAStagedUpdateOnlyWithoutACall) {
  for (const bool in_call : {false, true}) {
    SCOPED_TRACE(in_call ? "during a call" : "no call");
    auto& a = signed_in_app();
    use_test_clock(a);
    a.staged_update = svc::StagedUpdate{};
    a.staged_update->build = "2027.01.01-0000";
    if (in_call) a.call_session = calls::CallSession{};  // still starting: no process
    log->clear();
    frame(a, true);
    EXPECT_EQ(count(*log, "install 2027.01.01-0000 hidden=true"), in_call ? 0 : 1);
    EXPECT_EQ(count(*log, "hide"), 1);
  }
}

// The checks on the pure size and position functions come first, then one dialog is run through
// real frames.
TEST_F(FrameTest, DialogIsCentredByItsLastSizeAndEscapeClosesIt) {
  const tk::Rect screen({0, 0}, {1120, 760});
  EXPECT_EQ(ui::dialog_width(ui::Dialog(ui::Dialog::Settings{}), 1120), 470.0f);
  EXPECT_EQ(ui::dialog_width(ui::Dialog(ui::Dialog::PictureViewer{}), 1000), 800.0f);
  EXPECT_EQ(ui::dialog_width(ui::Dialog(ui::Dialog::PictureViewer{}), 2000), 1100.0f);
  EXPECT_EQ(ui::dialog_width(ui::Dialog(ui::Dialog::Confirm{}), 1120), 420.0f);
  // Across, (1120 - 420) / 2 = 350. Down, 230 matches an assumed height of 300 while no size is
  // known: (760 - 300) / 2.
  EXPECT_EQ(ui::dialog_position(screen, 420, std::nullopt), tk::Vec2(350, 230));
  // The last size counts over the given width: (1120 - 500) / 2 = 310. Down, (760 - 900) / 2 is
  // negative, so the minimum of 40 holds. On the tiny screen of the next check both minimums hold,
  // 8 and 40.
  EXPECT_EQ(ui::dialog_position(screen, 420, tk::Rect({0, 0}, {500, 900})), tk::Vec2(310, 40));
  EXPECT_EQ(ui::dialog_position(tk::Rect({0, 0}, {300, 200}), 420, std::nullopt), tk::Vec2(8, 40));

  auto& a = signed_in_app();
  use_test_clock(a);
  a.dialog = ui::Dialog(ui::Dialog::Confirm{});
  // The dialog has to be drawn once before the key arrives; this frame also gives it an area to
  // find.
  frame(a);
  ASSERT_TRUE(ui::dialog_area_rect(ctx()));
  frame(a, false, {tk::ev::Key{tk::Key::Escape, std::nullopt, true, false, {}}});
  EXPECT_FALSE(a.dialog);
}

// The call window is a separate native window, so it is moved far off the screen while a dialog is
// open and brought back afterwards.
TEST_F(FrameTest, CallWindowIsParkedWhileADialogShowsAndPlacedBackAfter) {
  // A real process is needed, since the app looks at its state each frame and releases the call
  // when it is gone. The child just sleeps until it is ended below.
  const pid_t child = ::fork();
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  auto& a = signed_in_app();
  use_test_clock(a);
  a.call_session = calls::CallSession{};
  a.call_session->process = svc::ChildProcess{};
  a.call_session->process->pid = child;
  // Edges, not a size: 10.2 and 20.5 become 10 and 21, and the width is 110 - 10 = 100. The
  // expected height of 39 is 60 - 21; rounding the height of 39.5 would give 40.
  const app::Rect bar{10.2f, 20.5f, 110.4f, 60.0f};

  // A frame uses the rectangle up, as the check after it shows, so it is set again before each
  // frame that should place the window.
  a.call_window_rect = bar;
  const auto out = frame(a);
  ASSERT_TRUE(out.repaint_after);
  EXPECT_LE(*out.repaint_after, 0.4);
  EXPECT_EQ(count(*log, "clip-children"), 1);
  EXPECT_EQ(count(*log, "place 4242 10 21 100 39"), 1);
  EXPECT_FALSE(a.call_window_rect);

  a.call_window_rect = bar;
  frame(a);  // same place: not moved again
  a.dialog = ui::Dialog(ui::Dialog::Confirm{});
  a.call_window_rect = bar;
  frame(a);
  EXPECT_EQ(count(*log, "place 4242 -32000 -32000 800 500"), 1);
  a.dialog.reset();
  a.call_window_rect = bar;
  frame(a);
  // Two in total: the first placing and the return after the dialog. The frame with an unchanged
  // rectangle added none.
  EXPECT_EQ(count(*log, "place 4242 10 21 100 39"), 2);
  // The window found at first is remembered; searching again in each frame would add entries here.
  EXPECT_EQ(count(*log, "find webview"), 1);

  // The call window's process ends: the call is released on the next frame.
  calls::end_process(*a.call_session->process);
  a.call_session->process->pid = child;  // reaped already: the state cannot be read
  frame(a);
  EXPECT_FALSE(a.call_session);
}

TEST_F(FrameTest, DeclineStopsTheRing) {
  auto& a = signed_in_app();
  use_test_clock(a);
  a.ring = app::Ring{20, 2, now};
  // Draws the ring, so that the button has a place to click.
  frame(a);
  ASSERT_TRUE(click(a, "ring-no"));
  EXPECT_FALSE(a.ring);
  EXPECT_EQ(count(*log, "stop-sound"), 1);
}

TEST_F(FrameTest, RestartOnTheUpdateBannerInstallsInTheForeground) {
  auto& a = make_app();  // signed out: the banner shows as well
  use_test_clock(a);
  a.staged_update = svc::StagedUpdate{};
  a.staged_update->build = "2027.01.01-0000";
  frame(a);
  log->clear();
  ASSERT_TRUE(click(a, "update-restart"));
  // Compares the whole log, so the order is fixed and nothing else may happen: the install first,
  // then the tray icon's removal, then the exit. The 77 is the window that the desktop fake gave
  // at the start.
  EXPECT_EQ(*log, (apptest::Log{"install 2027.01.01-0000 hidden=false", "remove-icon 77", "exit 0"}));
}

// Every text the frame paints, in the order painted.
struct TextRecorder : tk::PaintSink {
  std::vector<std::string> texts;
  void paint(const tk::Shape& shape, const tk::Rect&) override {
    // Only text shapes carry a galley; other shapes are passed over.
    if (const auto* g = std::get_if<tk::GalleyShape>(&shape)) texts.push_back(g->galley->text());
  }
};

// In Hebrew the frame's own overlays are translated and then put in display order, the
// caller's name reordered as well; the Restart button's hover text too.
TEST_F(FrameTest, HebrewOverlaysAreTranslatedAndInDisplayOrder) {
  auto& a = signed_in_app();
  use_test_clock(a);
  // After the app is built, since SetUp puts the language back to non-Hebrew for each test.
  i18n::set_ui_hebrew(true);
  a.staged_update = svc::StagedUpdate{};
  a.users[2] = user(2, "נועה");
  a.ring = app::Ring{20, 2, now};
  a.flash = ui::Flash{"Profile saved", now};
  // Needed to give the button a place. The next frame moves the pointer onto it and only the one
  // after is recorded, so the hover text has had a frame to appear.
  frame(a);
  const auto restart = ctx().widget_rect(tk::Id("update-restart"));
  ASSERT_TRUE(restart);
  frame(a, false, {tk::ev::PointerMoved{restart->center()}});
  TextRecorder rec;
  ctx().set_paint_recorder(&rec);
  frame(a, false, {tk::ev::PointerMoved{restart->center()}});
  // The recorder lives on this function's stack and must be detached before it goes away.
  ctx().set_paint_recorder(nullptr);
  i18n::set_ui_hebrew(false);

  struct Shown {
    const char* what;
    std::string visual;
  };
  // The expected texts are stored in display order, so they read backwards here: the name נועה set
  // above is expected as העונ.
  const Shown shown[] = {
      {"update banner", "הנכומ השדח הסרג"},
      {"restart button", "שדחמ הלעפה"},
      {"restart hover text", "(התוא םירגוסש האבה םעפב דבל םג הרוק הז) השדחה הסרגב היצקילפאה תא שדחמ ליעפמ"},
      {"flash line", "רמשנ ליפורפה"},
      {"caller's name", "העונ"},
      {"is calling", "…ךילא ת/רשקתמ"},
      {"decline", "הייחד"},
      {"join", "תופרטצה"},
  };
  for (const auto& s : shown) {
    SCOPED_TRACE(s.what);
    // The position within the frame doesn't matter. On failure all painted texts are listed, to
    // show whether one was missing, untranslated or in the wrong order.
    EXPECT_THAT(rec.texts, testing::Contains(s.visual)) << fmt::format("{}", fmt::join(rec.texts, " | "));
  }
}

}  // namespace
