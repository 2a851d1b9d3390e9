// The audio devices panel drawn by the application's real frame inside the popup host: what it
// marks and shows, and what each choice stores, saves and sends to a running call. A sleeping
// child stands in for the call window program; the test reads what reaches its standard input.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "app/settings.hpp"
#include "calls/voice_prefs.hpp"
#include "tests/support/screen_harness.hpp"
#include "ui/devices_panel.hpp"
#include "ui/input_queries.hpp"

namespace {

using Kind = ui::Popup::DeviceKind;
using ui::WidgetKey;

// Puts the application in a call whose process has one end of a pipe as its standard input and
// keeps the other end, so that sent() can read back each line a choice writes.
class DevicesPanel : public screentest::ScreenTest {
 protected:
  void TearDown() override {
    // The call is ended while the application that in_call_ points to still exists, ahead of the
    // base class's own teardown. This also covers a test that stopped early at a failed assertion.
    if (in_call_ && in_call_->call_session) in_call_->end_call();
    ScreenTest::TearDown();
  }

  // A signed-in application in a call whose program's standard input the test reads.
  app::ChatApp& app_in_call() {
    auto& a = signed_in_app(1);
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the sleeping child, which would otherwise inherit
    // copies of them.
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    // The child gives the session a real process to own and end. If exec fails, _exit leaves at
    // once, without running the exit handlers and teardown of the copied test program.
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Made non-blocking because the session keeps the write end open: with no end of file to come,
    // a blocking read of an empty pipe would hang the test.
    page_ = svc::UniqueFd(fds[0]);
    ::fcntl(page_.get(), F_SETFL, ::fcntl(page_.get(), F_GETFL) | O_NONBLOCK);
    a.call_session = calls::CallSession{};
    a.call_session->channel_id = 5;
    // From here the session owns the process id and the write end, and the test keeps just the
    // read end.
    a.call_session->process = svc::ChildProcess{pid, svc::UniqueFd(fds[1]), {}, {}};
    in_call_ = &a;
    return a;
  }

  // Opens the panel the way the user bar does and lets the frame settle on its real size.
  void open(app::ChatApp& a, Kind kind, std::optional<calls::DeviceLists> listed) {
    // The listing is put in place after the menu opens and before the first frame; nullopt leaves
    // the panel waiting for one.
    a.open_device_menu(kind == Kind::Input, 40, 600);
    a.devices = std::move(listed);
    run(a);
    run(a);
  }

  // Returns everything written since the last call and leaves the pipe empty, so each check starts
  // fresh. An empty pipe makes read return -1, which ends the loop and gives an empty string.
  std::string sent() {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(page_.get(), buf, sizeof buf)) > 0;)
      out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

  // The ids of the rows that carry the check mark in the last frame.
  std::vector<std::string> marked_rows(std::size_t listed) {
    // Rows after the default entry are numbered from 0 in the order of the listing.
    std::vector<std::string> ids{"dev-default"};
    for (std::size_t n = 0; n < listed; ++n) ids.push_back(fmt::format("dev-{}", n));
    std::vector<std::string> out;
    for (const auto& id : ids) {
      const auto row = frames.rect_of(WidgetKey("dev", id));
      // A row that was not drawn has no rectangle and simply counts as unmarked.
      if (!row) continue;
      // The mark is recognised by its shape: a path of stroke width 1.5 whose points all lie in a
      // 15 x 15 box centred 18 from the row's left edge, with half a unit of slack. The break
      // below keeps a row from being reported twice.
      const tk::Rect box = tk::Rect::from_center_size({row->min.x + 18, row->center().y}, {15, 15});
      for (const auto& path : frames.record().all<tk::PathShape>()) {
        const bool inside =
            std::ranges::all_of(path.points, [&](tk::Vec2 p) { return box.expand(0.5f).contains(p); });
        if (path.stroke.width == 1.5f && inside) {
          out.push_back(id);
          break;
        }
      }
    }
    return out;
  }

  // Reads the saved setting, not the application's memory. A missing or unreadable setting gives
  // the defaults, so a test that must know whether anything was saved has to call read_setting
  // itself.
  static calls::VoicePrefs stored() {
    const auto text = app::read_setting("voice");
    if (!text) return {};
    return calls::voice_prefs_from_json(*text).value_or(calls::VoicePrefs{});
  }

  app::ChatApp* in_call_ = nullptr;
  svc::UniqueFd page_;
};

TEST_F(DevicesPanel, LoadingShowsOnlyTheDefaultEntryUntilTheListingArrives) {
  auto& a = app_in_call();
  open(a, Kind::Input, std::nullopt);
  // Opening the panel asks the workers for the device list exactly once.
  EXPECT_EQ(workers->named("list_devices").size(), 1u);
  EXPECT_TRUE(frames.record().text("Input device"));
  EXPECT_TRUE(frames.record().text("Default microphone"));
  const auto loading = frames.record().text("Loading\u2026");
  ASSERT_TRUE(loading);
  EXPECT_GT(loading->rect.top(), frames.rect_of(WidgetKey("dev", "dev-default"))->bottom() - 1);
  EXPECT_FALSE(frames.rect_of(WidgetKey("dev", "dev-0")));
  // The noise switch does not wait for the listing.
  EXPECT_TRUE(frames.rect_of(WidgetKey("dev-noise")));

  // Delivers by hand the answer a worker would send. Of the two lists only the microphones may
  // show up, since this is the input panel.
  a.handle_event(svc::AppEvent::DevicesListed{{"Built-in", "USB"}, {"Speakers"}}, true);
  run(a);
  EXPECT_FALSE(frames.record().text("Loading\u2026"));
  EXPECT_TRUE(frames.record().text("USB"));
  EXPECT_FALSE(frames.record().text("Speakers"));
  EXPECT_TRUE(frames.rect_of(WidgetKey("dev", "dev-1")));
}

TEST_F(DevicesPanel, OnlyAnExactNameMarksARow) {
  struct Case {
    const char* name;
    Kind kind;
    std::string stored;
    std::vector<std::string> expected;
  };
  // Matching is by the whole name, byte for byte. Only an empty name falls back to the default
  // row; a name that is not listed marks no row at all, so the user is not told that the default
  // is in use.
  const Case cases[] = {
      {"nothing stored marks the default", Kind::Input, "", {"dev-default"}},
      {"a listed microphone", Kind::Input, "USB \"Mic\"", {"dev-1"}},
      {"a listed output", Kind::Output, "HDMI", {"dev-0"}},
      {"a device that is gone marks nothing", Kind::Input, "Old headset", {}},
      {"case matters", Kind::Input, "usb \"mic\"", {}},
      {"a microphone's name in the output panel", Kind::Output, "Built-in", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = make_app();
    // The name goes into the preference of the panel's own kind and the other stays empty. In the
    // last case "Built-in" is stored as the speaker, and its presence among the microphones must
    // not matter.
    a.voice_prefs.mic = c.kind == Kind::Input ? c.stored : "";
    a.voice_prefs.speaker = c.kind == Kind::Output ? c.stored : "";
    open(a, c.kind, calls::DeviceLists{{"Built-in", "USB \"Mic\""}, {"HDMI", "Speakers"}});
    EXPECT_EQ(marked_rows(2), c.expected);
  }
}

TEST_F(DevicesPanel, AChoiceIsStoredSavedSentClosesAndFlashes) {
  struct Case {
    const char* name;
    Kind kind;
    std::string stored;
    const char* row;
    std::string device;
    std::string line;
    const char* flash;
  };
  // The device name travels as a quoted string: the quotes in USB "Mic" are escaped, Hebrew stays
  // plain UTF-8 and the default is an empty string. Choosing the row that is already marked still
  // sends the line and flashes.
  const Case cases[] = {
      {"another microphone", Kind::Input, "", "dev-1", "USB \"Mic\"", "QUORBCtl.mic(\"USB \\\"Mic\\\"\")\n",
       "Microphone changed"},
      {"the marked microphone again", Kind::Input, "Built-in", "dev-0", "Built-in",
       "QUORBCtl.mic(\"Built-in\")\n", "Microphone changed"},
      {"the default output", Kind::Output, "HDMI", "dev-default", "", "QUORBCtl.speaker(\"\")\n",
       "Output changed"},
      {"an output named in Hebrew", Kind::Output, "", "dev-1", "\xd7\xa8\xd7\x9e\xd7\xa7\xd7\x95\xd7\x9c",
       "QUORBCtl.speaker(\"\xd7\xa8\xd7\x9e\xd7\xa7\xd7\x95\xd7\x9c\")\n", "Output changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // in_call_ remembers only the latest application, so the previous case's call is ended here;
    // TearDown would no longer find it.
    if (in_call_) in_call_->end_call();
    auto& a = app_in_call();
    (c.kind == Kind::Input ? a.voice_prefs.mic : a.voice_prefs.speaker) = c.stored;
    open(a, c.kind,
         calls::DeviceLists{{"Built-in", "USB \"Mic\""},
                            {"HDMI", "\xd7\xa8\xd7\x9e\xd7\xa7\xd7\x95\xd7\x9c"}});
    ASSERT_TRUE(click(a, WidgetKey("dev", c.row)));
    EXPECT_EQ(sent(), c.line);
    EXPECT_EQ(c.kind == Kind::Input ? a.voice_prefs.mic : a.voice_prefs.speaker, c.device);
    // The choice must be in the saved setting as well as in memory.
    EXPECT_EQ(c.kind == Kind::Input ? stored().mic : stored().speaker, c.device);
    EXPECT_FALSE(a.popup.has_value());
    ASSERT_TRUE(a.flash);
    EXPECT_EQ(a.flash->text, c.flash);
  }
}

TEST_F(DevicesPanel, NoiseSuppressionIsSavedThenSentAndThePanelStaysOpen) {
  auto& a = app_in_call();
  open(a, Kind::Input, calls::DeviceLists{{"Built-in"}, {}});
  // Noise suppression is on by default, so the first click turns it off. The panel stays open,
  // which is why the same switch can be clicked again without reopening it.
  ASSERT_TRUE(a.voice_prefs.noise);
  ASSERT_TRUE(click(a, WidgetKey("dev-noise")));
  EXPECT_FALSE(a.voice_prefs.noise);
  EXPECT_FALSE(stored().noise);
  EXPECT_EQ(sent(), "QUORBCtl.noise(false)\n");
  EXPECT_TRUE(a.popup.has_value());
  EXPECT_FALSE(a.flash);
  ASSERT_TRUE(click(a, WidgetKey("dev-noise")));
  EXPECT_TRUE(stored().noise);
  EXPECT_EQ(sent(), "QUORBCtl.noise(true)\n");
}

TEST_F(DevicesPanel, TheVolumeFollowsTheDragInStepsAndIsSavedAtTheRelease) {
  auto& a = app_in_call();
  a.voice_prefs.vol = 0.5f;
  open(a, Kind::Output, calls::DeviceLists{{}, {"HDMI"}});
  EXPECT_TRUE(frames.record().text("Output volume"));
  EXPECT_FALSE(frames.rect_of(WidgetKey("dev-noise")));
  const auto slider = frames.rect_of(WidgetKey("dev-vol"));
  ASSERT_TRUE(slider);
  // The track is inset by 6 at both ends: volume 0 lies at min.x + 6 and volume 1 at max.x - 6.
  const float left = slider->min.x + 6, width = slider->width() - 12, y = slider->center().y;

  // Halfway along the track is where the volume of 0.5 already stands, so the press alone has
  // nothing to change or send.
  frames.move({left + 0.5f * width, y});
  run(a);
  frames.press();
  run(a);
  EXPECT_EQ(sent(), "") << "pressing on the value changes nothing";

  struct Step {
    float x;
    float volume;
    const char* line;
  };
  // Positions go to the nearest step of 0.05: 0.62 becomes 0.60 and 0.63 becomes 0.65. Pointers
  // beyond either end are held at 1 and 0, and the drag goes on outside the slider.
  const Step steps[] = {
      {left + 0.62f * width, 0.6f, "QUORBCtl.volume(0.60)\n"},
      {left + 0.63f * width, 0.65f, "QUORBCtl.volume(0.65)\n"},  // may resend the same step
      {slider->max.x + 80, 1.0f, "QUORBCtl.volume(1.00)\n"},
      {slider->min.x - 80, 0.0f, "QUORBCtl.volume(0.00)\n"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.line);
    frames.move({s.x, y});
    run(a);
    EXPECT_FLOAT_EQ(a.voice_prefs.vol, s.volume);
    EXPECT_EQ(sent(), s.line);
    EXPECT_FALSE(app::read_setting("voice")) << "not saved while dragging";
  }
  // The pointer is still 80 to the left of the slider here, so the release counts wherever it
  // happens, and it saves the last value, 0.
  frames.release();
  run(a);
  EXPECT_FLOAT_EQ(stored().vol, 0.0f);
  EXPECT_TRUE(a.popup.has_value());
}

TEST_F(DevicesPanel, AReleaseAnywhereInTheOutputPanelSavesTheVolume) {
  auto& a = app_in_call();
  // Set in memory only. With no setting saved beforehand, finding 0.35 there at the end shows that
  // the release wrote it.
  a.voice_prefs.vol = 0.35f;
  open(a, Kind::Output, calls::DeviceLists{{}, {"HDMI"}});
  ASSERT_FALSE(app::read_setting("voice"));
  const auto header = frames.record().text("Output device");
  ASSERT_TRUE(header);
  // Presses on the heading, away from the slider: the value is saved but has not changed, so
  // nothing is sent to the call.
  frames.move(header->rect.center());
  run(a);
  frames.press();
  run(a);
  frames.release();
  run(a);
  EXPECT_FLOAT_EQ(stored().vol, 0.35f);
  EXPECT_EQ(sent(), "");
  EXPECT_TRUE(a.popup.has_value());
}

TEST_F(DevicesPanel, WithoutACallChoicesAreKeptForTheNextOne) {
  // No call is started, so page_ holds no pipe and sent() has nothing to read; the test looks at
  // memory and the saved setting.
  auto& a = signed_in_app(1);
  open(a, Kind::Output, calls::DeviceLists{{}, {"HDMI"}});
  ASSERT_TRUE(click(a, WidgetKey("dev", "dev-0")));
  EXPECT_EQ(a.voice_prefs.speaker, "HDMI");
  EXPECT_EQ(stored().speaker, "HDMI");
  EXPECT_FALSE(a.popup.has_value());
}

}  // namespace
