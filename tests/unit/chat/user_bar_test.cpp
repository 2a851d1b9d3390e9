/*
 * Tests the bar at the sidebar's foot: mute and deafen toggles, device buttons, the user's name
 * and dot, and the ways into the settings. A toggle click is followed through its effects, from
 * the app's voice preferences to the stored setting, the commands received by a fake call window
 * and the tint painted in the next frame. Expected places are worked out from the sidebar's edges,
 * the bar's centre line and the distances exported by the chat code. Most tests show the whole
 * main window, but the name lines are drawn alone so that a missing user can be tried.
 */
#include "chat/user_bar.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "app/settings.hpp"
#include "calls/voice_prefs.hpp"
#include "tests/unit/chat/fake_call_window.hpp"
#include "tests/unit/chat/main_window_fixture.hpp"
#include "toolkit/paint_record.hpp"
#include "ui/dialog_host.hpp"

namespace {

using chattest::MainWindowTest;
using ui::WidgetKey;

// The sidebar of the 1120 × 760 window and the user bar's centre line.
constexpr float kLs = 26 + 64 + 10, kRs = kLs + 248;
// 704: the bar ends 26 points above the window's bottom, at 734, and its middle is 30 points
// higher.
constexpr float kCy = 760 - 26 - 30;

class UserBar : public MainWindowTest {
 protected:
  // Whether a rectangle in the red "on" tint was painted exactly over the rectangle.
  bool tinted(const tk::Rect& r) const {
    // Rectangle and colour are compared exactly, so a tint that is slightly off in place or
    // opacity counts as not painted.
    const tk::Color32 tint = ui::color_with_opacity(frames.palette().danger, chat::kOnTint);
    for (const auto& s : frames.record().all<tk::RectShape>()) {
      if (s.rect == r && s.fill == tint) return true;
    }
    return false;
  }
  // Takes distances leftwards from the sidebar's right edge at 348, so the first argument is the
  // larger one. The result is 34 points high, from y 687 to 721.
  static tk::Rect control(float from_right_left, float from_right_right) {
    return tk::Rect({kRs - from_right_left, kCy - 17}, {kRs - from_right_right, kCy + 17});
  }
};

TEST_F(UserBar, TogglesChangeSaveAndTellTheCall) {
  struct Case {
    // Being deaf implies being muted, so deafening sets both and leaving either state from there
    // clears both. The expected lines show the order of commands: the mute button sends the deaf
    // state first and then the mute state, while the deafen button sends the deaf state alone,
    // even though the muted preference changes with it.
    const char* about;
    bool muted, deaf;
    const char* button;
    bool muted_after, deaf_after;
    const char* lines;
  } cases[] = {
      {"muting while not deafened", false, false, "ub-mic", true, false,
       "QUORBCtl.deaf(false)\nQUORBCtl.mute(true)\n"},
      {"unmuting while deafened also undeafens", true, true, "ub-mic", false, false,
       "QUORBCtl.deaf(false)\nQUORBCtl.mute(false)\n"},
      {"unmuting", true, false, "ub-mic", false, false, "QUORBCtl.deaf(false)\nQUORBCtl.mute(false)\n"},
      {"deafening mutes", false, false, "ub-deaf", true, true, "QUORBCtl.deaf(true)\n"},
      {"deafening while muted", true, false, "ub-deaf", true, true, "QUORBCtl.deaf(true)\n"},
      {"undeafening unmutes", true, true, "ub-deaf", false, false, "QUORBCtl.deaf(false)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.about);
    auto& a = signed_in();
    a.voice_prefs.muted = c.muted;
    a.voice_prefs.deaf = c.deaf;
    // A device choice that no toggle may touch. It is checked after the click, since the
    // preferences are saved as a whole.
    a.voice_prefs.mic = "USB Mic";
    chattest::FakeCallWindow window;
    window.run_in(a, 42, "Lounge");
    show(a);
    // The tint is checked before the click too, which proves that the starting state was drawn and
    // that the later result is a change.
    EXPECT_EQ(tinted(control(chat::kMicLeft, chat::kMicRight)), c.muted);
    EXPECT_EQ(tinted(control(chat::kDeafLeft, chat::kDeafRight)), c.deaf);

    ASSERT_TRUE(click(a, WidgetKey(c.button)));
    EXPECT_EQ(a.voice_prefs.muted, c.muted_after);
    EXPECT_EQ(a.voice_prefs.deaf, c.deaf_after);
    EXPECT_EQ(a.voice_prefs.mic, "USB Mic");
    EXPECT_EQ(window.received(), c.lines);
    EXPECT_EQ(app::read_setting("voice"), calls::voice_prefs_to_json(a.voice_prefs));

    // A new frame is needed to read the tint from the changed preferences.
    run(a);
    EXPECT_EQ(tinted(control(chat::kMicLeft, chat::kMicRight)), c.muted_after);
    EXPECT_EQ(tinted(control(chat::kDeafLeft, chat::kDeafRight)), c.deaf_after);
    // The fake window lives only for this pass of the loop, so the call is ended before it goes
    // out of scope.
    a.end_call();
  }
}

TEST_F(UserBar, TogglesWithoutARunningCallStillChangeAndSave) {
  auto& a = signed_in();
  show(a);
  // From neither muted nor deaf, one click sets both. The later click on the microphone clears
  // both again, so each direction is saved once without a running call.
  ASSERT_TRUE(click(a, WidgetKey("ub-deaf")));
  EXPECT_TRUE(a.voice_prefs.muted && a.voice_prefs.deaf);
  EXPECT_EQ(app::read_setting("voice"), calls::voice_prefs_to_json(a.voice_prefs));
  // A starting call has nowhere to put the commands: they are lost, the preference stays.
  a.call_session = calls::CallSession{};
  a.call_session->channel_id = 42;
  show(a);
  ASSERT_TRUE(click(a, WidgetKey("ub-mic")));
  EXPECT_FALSE(a.voice_prefs.muted || a.voice_prefs.deaf);
  EXPECT_EQ(app::read_setting("voice"), calls::voice_prefs_to_json(a.voice_prefs));
}

TEST_F(UserBar, HoverTextsFollowTheState) {
  struct Case {
    bool muted, deaf;
    const char* button;
    const char* text;
  } cases[] = {
      {false, false, "ub-mic", "Mute"},
      {true, false, "ub-mic", "Unmute"},
      {false, false, "ub-deaf", "Deafen"},
      {true, true, "ub-deaf", "Undeafen"},
      {false, false, "ub-mic-dev", "Input device"},
      {false, false, "ub-deaf-dev", "Output device"},
      {false, false, "me-btn", "Profile & settings"},
      {false, false, "me-gear", "Settings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto& a = signed_in();
    a.voice_prefs.muted = c.muted;
    a.voice_prefs.deaf = c.deaf;
    show(a);
    ASSERT_TRUE(hover(a, WidgetKey(c.button)));
    // The hover text may take some frames to appear, so up to three more are run, stopping as soon
    // as it is painted.
    for (int i = 0; i < 3 && !painted(c.text); ++i) run(a);
    EXPECT_TRUE(painted(c.text));
  }
}

TEST_F(UserBar, DeviceButtonsOpenTheirPanelsAboveTheToggles) {
  struct Case {
    const char* button;
    ui::Popup::DeviceKind kind;
    float anchor_x;
  } cases[] = {
      {"ub-mic-dev", ui::Popup::DeviceKind::Input, kRs - chat::kMicLeft},
      {"ub-deaf-dev", ui::Popup::DeviceKind::Output, kRs - chat::kDeafLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    auto& a = signed_in();
    // An empty listing is still a value, so finding none after the click shows that the old one
    // was thrown away and a fresh one requested.
    a.devices = calls::DeviceLists{};  // an earlier listing
    show(a);
    ASSERT_TRUE(click(a, WidgetKey(c.button)));
    ASSERT_TRUE(a.popup.has_value());
    const auto* panel = a.popup->as<ui::Popup::DevicesPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->kind, c.kind);
    // The panel is anchored at the left edge of the toggle beside the device button, not at the
    // device button itself. Its y is 681, six points above the controls' top edge.
    EXPECT_FLOAT_EQ(a.popup->anchor_x, c.anchor_x);
    EXPECT_FLOAT_EQ(a.popup->anchor_y, kCy - 23);
    EXPECT_FALSE(a.devices.has_value()) << "listed anew";
    EXPECT_EQ(workers->named("list_devices").size(), 1u);
    // The panel lies above the bar, inside the window.
    run(a);
    run(a);
    EXPECT_TRUE(painted(c.kind == ui::Popup::DeviceKind::Input ? "Input device" : "Output device"));
  }
}

TEST_F(UserBar, NameAndHandleLines) {
  struct Case {
    const char* about;
    bool guest;
    bool signed_out;
    const char* name;
    const char* second;
  } cases[] = {
      {"an account", false, false, "Maya Cohen", "@maya"},
      {"a guest", true, false, "Maya Cohen", "guest \u00b7 @maya"},
      {"no signed-in record", false, true, "", "@"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.about);
    auto& a = signed_in();
    a.me->name = "Maya Cohen";
    a.me->handle = "maya";
    a.me->guest = c.guest;
    if (c.signed_out) a.me.reset();
    // Drawn on its own: the main window is never drawn without a signed-in user.
    const auto draw = [&](tk::Ui& ui) {
      // The rectangle ends at 734, as the sidebar does in the full window, so the same centre line
      // holds for the positions below.
      chat::user_bar(ui, frames.palette(), a, tk::Rect({kLs, 70}, {kRs, 734}));
    };
    frames.frame_ui(draw);
    const auto second = text_rect(c.second);
    ASSERT_TRUE(second.has_value());
    EXPECT_FLOAT_EQ(second->left(), kLs + 54);
    EXPECT_FLOAT_EQ(second->top(), kCy + 1);
    // Without a user the name is empty and there is no text to find. The second line is still
    // drawn, as a bare "@".
    if (*c.name) {
      const auto name = text_rect(c.name);
      ASSERT_TRUE(name.has_value());
      EXPECT_FLOAT_EQ(name->left(), kLs + 54);
      EXPECT_FLOAT_EQ(name->top(), kCy - 17);
    }
  }
}

TEST_F(UserBar, ALongNameIsCutBeforeTheToggles) {
  auto& a = signed_in();
  a.me->name = std::string(200, 'W');
  show(a);
  // The top bar's account chip shows the name too; the user bar's starts at Ls + 54.
  int found = 0;
  for (const auto& t : frames.record().texts_containing("WWWW")) {
    // Skips the other places where the name is painted. The bar's text starts at x 154, and that
    // exact left edge identifies it.
    if (t.rect.left() != kLs + 54) continue;
    ++found;
    EXPECT_LE(t.rect.right(), kRs - chat::kMeButtonRight - 6 + 0.5f);
    // With the check above, the cut must fall within a band of about 24 points before the me
    // button's right limit.
    EXPECT_GT(t.rect.right(), kRs - chat::kMeButtonRight - 30) << "cut, not dropped";
  }
  EXPECT_EQ(found, 1);
}

// The stored presence may be unknown, offline or online, and the dot must take the online colour
// in all three cases.
TEST_F(UserBar, MyOwnDotIsGreenWhateverMyStoredPresence) {
  const std::optional<bool> presences[] = {std::nullopt, false, true};
  for (const auto online : presences) {
    SCOPED_TRACE(online ? (*online ? "online" : "offline") : "unknown");
    auto& a = signed_in();
    a.me->online = online;
    show(a);
    // The dot's measures are given for an avatar of 38 points and scaled down to 30. The centre
    // comes to about (139.26, 714.26), the dot's radius to 4.34 and the ring's to 6.32.
    const float s = 30.0f / 38.0f;
    const tk::Vec2 centre{kLs + 44 - 6 * s, kCy + 15 - 6 * s};
    int dots = 0;
    for (const auto& c : frames.record().all<tk::CircleShape>()) {
      // Dot and ring share a centre and are told apart by radius alone. The small tolerance
      // absorbs float rounding.
      if (std::abs(c.center.x - centre.x) > 0.01f || std::abs(c.center.y - centre.y) > 0.01f) continue;
      if (std::abs(c.radius - 5.5f * s) < 0.01f) {
        EXPECT_EQ(c.fill, frames.palette().online);
        ++dots;
      } else if (std::abs(c.radius - 8 * s) < 0.01f) {
        EXPECT_EQ(c.fill, frames.palette().card) << "the ring takes the colour behind it";
      }
    }
    // Without this count the test would pass even if no dot had been painted.
    EXPECT_EQ(dots, 1);
  }
}

TEST_F(UserBar, MeButtonAndGearOpenTheSettingsAtTheFirstTab) {
  for (const char* button : {"me-btn", "me-gear"}) {
    SCOPED_TRACE(button);
    auto& a = signed_in();
    show(a);
    ASSERT_TRUE(click(a, WidgetKey(button)));
    ASSERT_TRUE(a.dialog.has_value());
    const auto* settings = a.dialog->as<ui::Dialog::Settings>();
    ASSERT_NE(settings, nullptr);
    // The form starts at tab 0 from either button.
    EXPECT_EQ(settings->form.tab, 0);
  }
}

TEST_F(UserBar, ControlsSitWhereTheyBelong) {
  auto& a = signed_in();
  show(a);
  // The controls are 34 points high, while the me button runs from y 682 to 726, 44 points around
  // the same centre line. The rectangles are compared exactly, so a gap or overlap of even a
  // fraction of a point fails.
  struct Case {
    const char* id;
    tk::Rect rect;
  } cases[] = {
      {"me-gear", control(chat::kGearLeft, chat::kGearRight)},
      {"ub-deaf-dev", control(chat::kDeafDevLeft, chat::kDeafDevRight)},
      {"ub-deaf", control(chat::kDeafLeft, chat::kDeafRight)},
      {"ub-mic-dev", control(chat::kMicDevLeft, chat::kMicDevRight)},
      {"ub-mic", control(chat::kMicLeft, chat::kMicRight)},
      {"me-btn", tk::Rect({kLs + 8, 734 - 52}, {kRs - chat::kMeButtonRight, 734 - 8})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(frames.rect_of(WidgetKey(c.id)), c.rect);
  }
}

}  // namespace
