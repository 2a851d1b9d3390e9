/*
 * Handles voice calls: who is in each channel, when an incoming call rings, and the separate
 * window process that carries a call. Voice events reach on_voice_event, which starts or stops the
 * single ring. join_call ends any earlier call, then either takes over a standby window that is
 * ready or starts a new one through launch_call_window. Commands go as lines to the call process's
 * standard input and are dropped while there is no process. call_session, standby_call_window and
 * ring are the shared state, and each may be empty.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "calls/call_commands.hpp"
#include "calls/call_launch.hpp"
#include "calls/voice_prefs.hpp"
#include "i18n/translate.hpp"
#include "i18n/ui_language.hpp"
#include "service/debug_log.hpp"

namespace app {

namespace {

// start_ringing uses this as the delay of its repaint request.
constexpr auto kLongestRing = std::chrono::seconds(30);
// The page's default background before it paints: the card colour of either theme.
constexpr const char* kDarkCardHex = "161616";
constexpr const char* kLightCardHex = "f6f6f4";

// The "user" of each participant that is an integer fitting 64 signed bits, in order.
std::vector<std::int64_t> participant_ids(const nlohmann::json& members) {
  std::vector<std::int64_t> ids;
  if (!members.is_array()) return ids;
  for (const auto& p : members) {
    if (!p.is_object()) continue;
    const auto it = p.find("user");
    if (it == p.end()) continue;
    // is_number_integer is also true for unsigned values, so this test must come first.
    // 9223372036854775808 is left out instead of turning into a negative id.
    if (it->is_number_unsigned()) {
      const auto v = it->get<std::uint64_t>();
      if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        ids.push_back(static_cast<std::int64_t>(v));
    } else if (it->is_number_integer()) {
      ids.push_back(it->get<std::int64_t>());
    }
  }
  return ids;
}

}  // namespace

// Stores the channel's members, group channels included, and then decides on ringing for direct
// messages. If the user is 3, a fresh change from nobody to [7] rings with 7 as the caller; [7, 3]
// stops it, as does an empty list. Going from [7] to [7, 8] does neither, because someone else was
// already there.
void ChatApp::on_voice_event(std::int64_t channel_id, const nlohmann::json& members, bool fresh) {
  const auto now_in = participant_ids(members);
  std::vector<std::int64_t> before;
  // The old members must be copied before the map entry is replaced, since had_others depends on
  // them.
  if (const auto it = voice_members.find(channel_id); it != voice_members.end()) before = it->second;
  if (now_in.empty()) {
    voice_members.erase(channel_id);
  } else {
    voice_members[channel_id] = now_in;
  }

  const std::optional<std::int64_t> my_id = me ? std::optional(me->id) : std::nullopt;
  std::vector<std::int64_t> others;
  for (const auto id : now_in) {
    // When nobody is signed in, my_id is empty and equals no id, so every participant counts as
    // another person.
    if (id != my_id) others.push_back(id);
  }
  const bool had_others = std::ranges::any_of(before, [&](std::int64_t id) { return id != my_id; });
  const bool me_in = my_id && std::ranges::find(now_in, *my_id) != now_in.end();

  // Group voice channels never ring.
  if (!std::ranges::any_of(dms, [&](const svc::Dm& d) { return d.id == channel_id; })) return;
  if (fresh && !others.empty() && !had_others && !me_in) {
    start_ringing(channel_id, others.front());
  } else if (me_in || others.empty()) {
    stop_ringing(channel_id);
  }
}

void ChatApp::start_ringing(std::int64_t channel_id, std::int64_t caller_id) {
  // The hooks may not exist yet, so they are created before the calls below use them.
  if (!window_hooks) window_hooks = std::make_shared<WindowHooks>();
  // A ring for another channel gives way, its sound included.
  ring = Ring{channel_id, caller_id, steady_now()};
  window_hooks->start_ringtone();
  notify::queue_balloon(tray, channel_id, user_display(caller_id).name, i18n::translate("is calling you…"));
  window_hooks->show_main_window();
  ring_attention_wanted = true;
  // The card's time limit acts even when nothing else wakes the window.
  ui->request_repaint_after(kLongestRing);
}

// A ring for another channel goes on: leaving or joining one conversation must not silence a
// different caller.
void ChatApp::stop_ringing(std::int64_t channel_id) {
  if (ring && ring->channel_id == channel_id) stop_any_ring();
}

// The sound is stopped only if there was a ring, so repeated calls do nothing.
void ChatApp::stop_any_ring() {
  if (!ring) return;
  ring.reset();
  if (window_hooks) window_hooks->stop_sound();
}

void AppWorkers::start_call(calls::CallLaunch launch) {
  calls::start_call_thread(std::move(launch));
}

void AppWorkers::list_devices(const WorkerHandles& h) {
  try {
    // std::thread copies its arguments, so the detached thread does not depend on h staying alive.
    // A thread that cannot be started ends the program.
    std::thread(calls::list_devices_thread, h.events, h.repaint).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

void ChatApp::join_call(std::int64_t channel_id) {
  stop_ringing(channel_id);
  // Joining the call that is already on only brings its conversation into view; the running call
  // is not restarted.
  if (call_session && call_session->channel_id == channel_id) {
    show_call_conversation();
    return;
  }
  // The next window shares the web data folder with this one: it goes first.
  end_call();

  // Channel 12 of server 5 gives the route "#/s/5/12" and a title made of both names. A channel in
  // no server is taken as a direct message, "#/dm/12", whose title stays empty if dms does not
  // hold it.
  std::string title, route;
  bool found = false;
  for (const auto& server : servers) {
    for (const auto& channel : server.channels) {
      if (channel.id == channel_id) {
        title = fmt::format("{} \u00b7 {}", channel.name, server.name);
        route = fmt::format("#/s/{}/{}", server.id, channel_id);
        found = true;
        break;
      }
    }
    if (found) break;
  }
  if (!found) {
    route = fmt::format("#/dm/{}", channel_id);
    const auto dm = std::ranges::find(dms, channel_id, &svc::Dm::id);
    if (dm != dms.end()) title = dm_partner(*dm).name;
  }

  auto standby = std::move(standby_call_window);
  // Moving out need not leave the member empty, so it is reset; the local variable is now the sole
  // owner of the standby.
  standby_call_window.reset();
  // A standby is usable only if its process exists, it has reported ready and its language matches
  // the current one. Otherwise it is stopped below and a new window is started.
  if (standby && standby->process && standby->ready && standby->hebrew == i18n::ui_is_hebrew()) {
    last_prewarm.reset();
    call_session = calls::CallSession{};
    call_session->process = std::move(standby->process);
    call_session->channel_id = channel_id;
    call_session->title = std::move(title);
    // The session takes the number that launch_call_window gave the standby, as no new launch
    // happens here.
    call_session->launch = standby->launch;
    svc::debug_log(fmt::format("call: {} joined in standby {}", channel_id, call_session->process->pid));
    show_call_conversation();
    // This must follow the handover of the process above, because write_call_line drops the
    // command when call_session has none.
    send_call_command(
        calls::join_command(channel_id, route, calls::join_options_json(voice_prefs, dark_theme)));
    return;
  }
  calls::stop_standby_call_window(standby);

  // The session exists before its process does, so launch_call_window can stamp it and commands
  // sent meanwhile are dropped. The title is copied here because it is moved away below.
  call_session = calls::CallSession{};
  call_session->channel_id = channel_id;
  call_session->title = title;
  show_call_conversation();
  launch_call_window(channel_id, std::move(title), std::move(route));
}

// With a channel id this starts a window for that call; without one it starts the standby. The
// launch number rises each time and is stored both in the request and in the session or standby it
// belongs to.
void ChatApp::launch_call_window(std::optional<std::int64_t> channel_id, std::string title,
                                 std::string route) {
  const std::uint64_t launch = ++last_launch;
  if (channel_id) {
    if (call_session && call_session->channel_id == *channel_id) call_session->launch = launch;
  } else if (standby_call_window) {
    standby_call_window->launch = launch;
  }
  // A main window that is not known is passed on as "0".
  const auto main_window = window_hooks ? window_hooks->main_window_id() : std::nullopt;
  calls::CallLaunch l{.channel = channel_id,
                      .launch = launch,
                      .prefs_query = calls::voice_prefs_query(voice_prefs),
                      .route = std::move(route),
                      .title = std::move(title),
                      .main_window = std::to_string(main_window.value_or(0)),
                      .background = dark_theme ? kDarkCardHex : kLightCardHex,
                      .theme = dark_theme ? "dark" : "light",
                      .lang = i18n::ui_is_hebrew() ? "he" : "en",
                      .api = api,
                      .events = events_tx,
                      .repaint = ui->repaint_request()};
  workers->start_call(std::move(l));
}

void ChatApp::end_calls_of_a_gone_account() {
  // Signed out, switched, or dropped by the session check: the standby holds the old account's
  // hand-off and the call is that account's, so neither may go on.
  const std::optional<std::int64_t> account = me ? std::optional(me->id) : std::nullopt;
  // While call_account is unset there is nothing to compare, so the first call only records the
  // account. Later, a change from 5 to 8, or from 5 to signed out, ends everything tied to 5.
  if (call_account && *call_account != account) {
    end_call();
    stop_standby_call_window();
    last_prewarm.reset();
    // A ring for the old account would sound for ever: its time-out runs only while signed in.
    stop_any_ring();
  }
  // Recording the account makes each change act once, not on every later call.
  call_account = account;
}

void ChatApp::end_call() {
  calls::end_call(call_session);
}

void ChatApp::stop_standby_call_window() {
  calls::stop_standby_call_window(standby_call_window);
}

// Looks for the call's channel in the servers first and treats it as a direct message if none has
// it.
void ChatApp::show_call_conversation() {
  if (!call_session) return;
  const std::int64_t channel_id = call_session->channel_id;
  for (const auto& server : servers) {
    if (std::ranges::find(server.channels, channel_id, &svc::Channel::id) == server.channels.end()) continue;
    if (selection != Selection::group(server.id)) select_server(server.id, false, 0);
    // The session is checked again after select_server, because the next line writes into it.
    if (!call_session) return;
    // The place is what is on screen now, including whichever channel is open, so it must be taken
    // after the server is selected. call_place_shown compares it with the later view.
    call_session->place = calls::CallPlace{static_cast<int>(selection.kind), selection.id, open_channel};
    return;
  }
  selection = Selection::dm(channel_id);
  open_dm(channel_id);
}

// Without a session or a recorded place the answer is false; otherwise the kind, the id and the
// open channel must all match.
bool ChatApp::call_place_shown() const {
  if (!call_session || !call_session->place) return false;
  return *call_session->place ==
         calls::CallPlace{static_cast<int>(selection.kind), selection.id, open_channel};
}

void ChatApp::write_call_line(std::string_view text) {
  // The standby window never gets a line, and a starting call has nowhere to put one.
  if (!call_session || !call_session->process) return;
  calls::write_whole_line(call_session->process->stdin_pipe, calls::command_line(text));
}

void ChatApp::send_call_command(std::string_view command) {
  write_call_line("QUORBCtl." + std::string(command));
}

void ChatApp::open_device_menu(bool input, float anchor_x, float anchor_y) {
  // The old list is dropped first, so the menu does not open with devices from an earlier request
  // while the worker thread gathers new ones.
  devices.reset();
  using Kind = ui::Popup::DeviceKind;
  popup = ui::Popup{ui::Popup::DevicesPanel{input ? Kind::Input : Kind::Output}, anchor_x, anchor_y};
  workers->list_devices(handles());
}

}  // namespace app
