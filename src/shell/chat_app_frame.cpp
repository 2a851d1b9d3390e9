/*
 * Carries out one frame of the window's work: it samples focus and visibility, drains the events
 * other threads queued, handles tray, balloon and close requests, draws the screen and its
 * overlays, and then tends the call windows. The order carries data. Events get the focus state
 * worked out just before them, drawing shows what they changed, and the call step uses the
 * rectangle that drawing left in call_window_rect. A signed-in user's close request becomes a hide
 * while the tray shows its item. Shut-down ends the call, the standby window and the tray icon.
 */
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "dialogs/emoji_picker.hpp"
#include "dialogs/menus.hpp"
#include "dialogs/user_card.hpp"
#include "i18n/translate.hpp"
#include "i18n/ui_language.hpp"
#include "notify/tray_thread.hpp"
#include "service/debug_log.hpp"
#include "shell/frame_overlays.hpp"
#include "shell/screens.hpp"
#include "theme/palette.hpp"
#include "toolkit/area.hpp"
#include "toolkit/widgets.hpp"
#include "ui/dialog_host.hpp"
#include "ui/flash_line.hpp"
#include "ui/popup_host.hpp"
#include "ui/ui_map_file.hpp"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kStatsWindowSeconds = 1;
constexpr auto kLongestRing = std::chrono::seconds(30);
// A standby window that is still not ready after this long is given up and stopped.
constexpr auto kStandbyReadyLimit = std::chrono::seconds(60);
constexpr auto kStandbyMaxAge = std::chrono::seconds(1800);
constexpr auto kHiddenStandbyLimit = std::chrono::seconds(600);
// The least time between two launches, so a call window that keeps dying is not started again in
// every frame.
constexpr auto kPrewarmSpacing = std::chrono::seconds(20);
constexpr auto kCallRepaint = std::chrono::milliseconds(400);
constexpr auto kRingRepaint = std::chrono::seconds(1);
// Where a call window goes while it must not be seen: far off the screen, but still open.
constexpr int kParkedX = -32000, kParkedY = -32000, kParkedWidth = 800, kParkedHeight = 500;

using calls::process_ended;

// Clamped as a double before the cast, because converting an out-of-range value to int is
// undefined. For example, 100.3 points at 1.5 pixels per point make 150.45, which gives 150.
int to_pixels(float points, float pixels_per_point) {
  const double v = std::round(static_cast<double>(points) * pixels_per_point);
  return static_cast<int>(std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

// Reads the events of this frame's raw input; a root viewport without an entry counts as no
// request.
bool close_requested(const tk::Context& ctx) {
  const auto& viewports = ctx.input().raw().viewports;
  const auto it = viewports.find(tk::kRootViewport);
  return it != viewports.end() &&
         std::ranges::find(it->second.events, tk::ViewportEvent::Close) != it->second.events.end();
}

}  // namespace

// previous_cpu_seconds is the cost of the frame before, since a frame's own cost is known only
// after it returns; it is empty on the first frame.
void ChatApp::run_frame(tk::Context& ctx, std::optional<double> previous_cpu_seconds) {
  // 1.
  const auto frame_start = Clock::now();
  const auto now = steady_now();
  if (!window_hooks) window_hooks = std::make_shared<WindowHooks>();
  ui::begin_ui_map_frame(ctx);

  // 2. Statistics, while a diagnostic log is asked for.
  const bool stats_on = std::getenv("QUORB_DEBUG_LOG") != nullptr;
  if (stats_on) {
    stats.frames += 1;
    if (previous_cpu_seconds) stats.cpu_seconds += *previous_cpu_seconds;
    // This frame is already counted, but its update time is added only at the end of the function
    // and so falls into the next window. With 60 frames and 0.3 CPU seconds the log shows 5.00 ms.
    if (now - stats.window_start >= std::chrono::seconds(kStatsWindowSeconds)) {
      const double count = stats.frames == 0 ? 1.0 : static_cast<double>(stats.frames);
      svc::debug_log(fmt::format("fps {} avg_cpu_ms {:.2f} avg_update_ms {:.2f}", stats.frames,
                                 stats.cpu_seconds * 1000.0 / count, stats.update_ms / count));
      stats.frames = 0;
      stats.cpu_seconds = 0.0;
      stats.update_ms = 0.0;
      stats.window_start = now;
    }
  }

  // 3-4. Visibility and activity.
  window_hidden = window_hooks->main_window_hidden();
  const bool active = ctx.input().focused() && !window_hidden;
  // Only the step from inactive to active marks the channel read. window_active still holds the
  // last frame's value here, so it must be set after this test.
  if (active && !window_active && open_channel) mark_read(*open_channel);
  window_active = active;

  // 5. Everything other threads posted.
  while (auto event = events_rx.try_recv()) handle_event(std::move(*event), active);
  end_calls_of_a_gone_account();
  // However often the flag was raised since the last frame, one request goes out.
  if (attention_wanted) {
    attention_wanted = false;
    ctx.send_viewport_cmd(tk::cmd::RequestUserAttention{tk::UserAttention::Informational});
  }
  if (ring_attention_wanted) {
    ring_attention_wanted = false;
    ctx.send_viewport_cmd(tk::cmd::RequestUserAttention{tk::UserAttention::Critical});
  }

  // 6. A tray start hides the window once, on its third frame, or when a tray shows the item
  // within the wait; after the wait the window stays up.
  frames += 1;
  // Zero means no hide is pending, so clearing it makes the hide happen once. With 3, frames 1 and
  // 2 pass and frame 3 hides.
  if (hide_countdown != 0 && frames >= static_cast<std::uint64_t>(hide_countdown)) {
    hide_countdown = 0;
    window_hooks->hide_main_window();
  }
  if (waiting_for_tray) {
    // The wait is counted from the first frame that waits, not from the start of the program.
    if (!tray_wait_until) tray_wait_until = now + kTrayStartWait;
    if (notify::tray_item_shown(tray)) {
      waiting_for_tray = false;
      // Visibility was sampled earlier in this frame, so it is corrected by hand for the steps
      // below, such as the standby window's timer.
      window_hidden = true;
      window_hooks->hide_main_window();
    } else if (now >= *tray_wait_until) {
      waiting_for_tray = false;
    } else {
      // Nothing else wakes the window when the tray comes.
      ctx.request_repaint_after(kTrayStartPoll);
    }
  }

  // 7. A clicked balloon opens its conversation.
  if (const auto clicked = notify::clicked_channel_id.exchange(0); clicked != 0 && me) {
    // The id was swapped for 0, so a click is acted on once; while signed out it is taken and
    // dropped. An id found in neither list changes nothing.
    if (std::ranges::any_of(dms, [&](const svc::Dm& d) { return d.id == clicked; })) {
      selection = Selection::dm(clicked);
      open_dm(clicked);
    } else {
      for (const auto& server : servers) {
        if (std::ranges::any_of(server.channels, [&](const svc::Channel& c) { return c.id == clicked; })) {
          select_server(server.id, true, clicked);
          break;
        }
      }
    }
  }

  // 8. Closing while signed in only hides to the tray, and only to a tray item the desktop
  // shows: with none the window could not be brought back, so closing ends the program.
  bool hid_now = false;
  // quitting is the way past this step: once it is set, a close request is left to end the
  // program.
  if (me && !quitting && close_requested(ctx) && notify::tray_item_shown(tray)) {
    ctx.send_viewport_cmd(tk::cmd::CancelClose{});
    window_hidden = true;
    // active was worked out before this hide. Without hid_now the notification state below would
    // still name the open channel as being viewed.
    hid_now = true;
    window_hooks->hide_main_window();
    // A staged update is installed while the window is out of sight, but not during a call.
    if (staged_update && !call_session) install_update(true);
    if (!tray_note_shown) {
      tray_note_shown = true;
      notify::queue_balloon(
          tray, 0, i18n::translate("QUORB Chat is still running"),
          i18n::translate(
              "You'll get notifications for new messages here. Right-click the tray icon to quit."));
    }
  }

  // 9. What the live-session thread needs to choose notifications.
  if (me) {
    // Both collections are built before the update call and moved in, which keeps the work inside
    // the callback short.
    std::unordered_set<std::int64_t> dm_ids;
    for (const auto& d : dms) dm_ids.insert(d.id);
    std::unordered_map<std::int64_t, std::string> titles;
    for (const auto& server : servers) {
      for (const auto& c : server.channels) titles[c.id] = "#" + c.name + " \u00b7 " + server.name;
    }
    const auto viewed = active && !hid_now ? open_channel : std::nullopt;
    notify_state->update([&](svc::NotifyState& s) {
      s.my_id = me->id;
      s.my_handle = me->handle;
      s.dm_channel_ids = std::move(dm_ids);
      s.channel_titles = std::move(titles);
      s.viewed_channel = viewed;
      s.notifications_off = !notifications_on;
      notify::balloon_sound.store(sound_on);
    });
  }

  // 10-13. The screen, then over it the dialog, the update banner and the flash line.
  const auto palette = theme::Palette::of(dark_theme);
  // Taken before the screen is drawn, so the banner and the call steps below follow one answer
  // even if drawing changes the account.
  const bool checking_email = !me && unverified_user;
  draw_screen(*this, ctx, palette);
  // On every screen, signed out too; the kinds' contents come with their menus and panels.
  ui::popup_host(ctx, palette, popup, [this](tk::Ui& ui, ui::Popup& open) {
    // May close or replace the popup: nothing touches `open` afterwards.
    if (const auto* panel = open.as<ui::Popup::DevicesPanel>()) {
      audio_devices_dialog(ui, panel->kind);
    } else if (const auto* picker = open.as<ui::Popup::EmojiPicker>()) {
      dialogs::emoji_picker(*this, ui, picker->message_id);
    } else if (const auto* card = open.as<ui::Popup::UserCard>()) {
      dialogs::user_card(*this, ui, card->user_id);
    } else {
      dialogs::menu_contents(*this, ui, open);
    }
  });
  ui::show_dialog_host(ctx, palette, dialog, [&](tk::Ui& ui) { show_dialogs(*this, ui); });
  // The banner is drawn as part of this condition: the first two operands decide whether it
  // appears, its result whether Restart was clicked.
  if (!checking_email && staged_update && draw_update_banner(ctx, palette)) install_update(false);
  ui::show_flash(ctx, palette, flash, now);
  if (!checking_email) {
    // 14. The incoming call.
    if (me && ring) {
      if (now - ring->since > kLongestRing) {
        ring.reset();
        window_hooks->stop_sound();
      } else {
        // Wakes the window again in a second, so the ring's time limit is checked even when no
        // input arrives.
        ctx.request_repaint_after(kRingRepaint);
        // A copy, so the caller and channel stay valid even if ring is reset while the answer is
        // handled.
        const auto ringing = *ring;
        const int answer = draw_incoming_call_card(ctx, palette, user_display(ringing.caller_id));
        if (answer == 1) {
          if (ring && ring->channel_id == ringing.channel_id) {
            ring.reset();
            window_hooks->stop_sound();
          }
        } else if (answer == 2) {
          join_call(ringing.channel_id);
        }
      }
    }
    run_call_work(ctx, now);
  }

  ui::end_ui_map_frame(ctx);

  // 16.
  stats.update_ms += std::chrono::duration<double, std::milli>(Clock::now() - frame_start).count();
}

// Must run after the screen, which leaves the rectangle used here. The stale check comes before
// the launch, which needs an empty standby slot.
void ChatApp::run_call_work(tk::Context& ctx, Clock::time_point now) {
  // 15.1
  notify::call_running.store(call_session.has_value());

  // 15.2 A standby window that no longer fits is stopped.
  if (standby_call_window) {
    auto& s = *standby_call_window;
    const auto age = now - s.started;
    // Stale means started in the other language, not ready in time, too old, or its process ended.
    // At 61 seconds a window that is not ready goes, while a ready one stays until 30 minutes.
    const bool stale = s.hebrew != i18n::ui_is_hebrew() || (!s.ready && age > kStandbyReadyLimit) ||
                       age > kStandbyMaxAge || (s.process && process_ended(*s.process));
    if (stale) calls::stop_standby_call_window(standby_call_window);
  }

  // 15.3 Hidden long enough with nothing ringing: no standby window.
  bool hidden_too_long = false;
  if (window_hidden && !ring) {
    // Keeps the first moment of hiding; a shown window or a ring clears it, so the ten minutes
    // start afresh.
    if (!hidden_since) hidden_since = now;
    if (now - *hidden_since > kHiddenStandbyLimit) {
      calls::stop_standby_call_window(standby_call_window);
      // Without this flag the pre-warm step below could start a new window right after this stop.
      hidden_too_long = true;
    }
  } else {
    hidden_since.reset();
  }

  // 15.4 Pre-warm a call window, so joining a call is quick.
  if (me && live_connected && !call_session && !standby_call_window && !hidden_too_long &&
      (!last_prewarm || now - *last_prewarm > kPrewarmSpacing)) {
    // Noted before the launch, so a launch that fails waits out the spacing too.
    last_prewarm = now;
    standby_call_window = calls::StandbyCallWindow{std::nullopt, now, false, i18n::ui_is_hebrew()};
    launch_call_window(std::nullopt, kMainWindowTitle, "");
  }

  // 15.5 The call view's or call area's rectangle counts only in the frame that drew it.
  const auto area = call_window_rect;
  // Cleared on every pass, so a frame that draws no call area leaves none, and the window is
  // parked instead of staying over other content.
  call_window_rect.reset();

  // 15.6 The call window sits over the call view's body or the conversation pane's call area.
  if (!call_session) return;
  // Keeps frames coming during a call, so a new window or an ended process is noticed without any
  // input.
  ctx.request_repaint_after(kCallRepaint);
  auto& call = *call_session;
  if (call.process) {
    const pid_t pid = call.process->pid;
    if (process_ended(*call.process)) {
      svc::debug_log(fmt::format("call: window {} ended", pid));
      // call refers into call_session, so nothing may use it after this reset.
      call_session.reset();
      return;
    }
  }
  // The process opens its window some time after it starts, so the search repeats on each pass
  // until it succeeds.
  if (!call.window && call.process) {
    if (const auto found = window_hooks->find_call_window("webview", call.process->pid)) {
      call.window = *found;
      window_hooks->clip_children();
    }
  }
  if (call.window) {
    // The toolkit does not draw the call window, which would cover an open dialog or popup; it is
    // parked until they close.
    if (!dialog && !popup && area) {
      const float ppp = ctx.pixels_per_point();
      const int x = to_pixels(area->left, ppp), y = to_pixels(area->top, ppp);
      // Sizes come from the rounded edges, so both edges land where the area's do. At 1.5 pixels
      // per point, 10.3 to 20.5 becomes 15 to 31, 16 wide, while rounding the 10.2 points alone
      // would give 15.
      const int width = to_pixels(area->right, ppp) - x, height = to_pixels(area->bottom, ppp) - y;
      if (!call.placed || x != call.x || y != call.y || width != call.width || height != call.height) {
        window_hooks->place_window(*call.window, x, y, width, height);
        call.placed = true;
        call.x = x;
        call.y = y;
        call.width = width;
        call.height = height;
      }
    } else if (call.placed) {
      window_hooks->place_window(*call.window, kParkedX, kParkedY, kParkedWidth, kParkedHeight);
      // Parks the window once, and makes the next area place it again even if its rectangle has
      // not changed.
      call.placed = false;
    }
  }
  // A press seen here while another window holds the focus brings the keyboard back to the main
  // window.
  if (ctx.input().pointer_any_pressed() && !window_hooks->main_window_has_focus())
    window_hooks->focus_main_window();
}

// The standby window has a process of its own, so it is stopped along with the call and not left
// running after the exit.
void ChatApp::shut_down() {
  stop_flag->store(true);
  calls::end_call(call_session);
  calls::stop_standby_call_window(standby_call_window);
  if (tray_window) desktop->remove_tray_icon(*tray_window);
}

}  // namespace app
