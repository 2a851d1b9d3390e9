/*
 * Builds a ready ChatApp from stored settings and replaceable hooks, and holds the small lookups
 * that other parts of the app share. create() runs in a fixed order: the event channel and hooks,
 * the client with its stored token, language, theme, tray and preferences, and only then the first
 * background work. Workers get what they need through handles() and answer over the event channel
 * made at the start. open_dm is the common way into a channel and ties together unread marks,
 * history loading and scrolling.
 */
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "app/chat_app.hpp"
#include "app/os_language.hpp"
#include "app/service_workers.hpp"
#include "app/settings.hpp"
#include "i18n/ui_language.hpp"
#include "notify/tray_thread.hpp"
#include "platform/autostart.hpp"
#include "platform/user_folders.hpp"
#include "service/debug_log.hpp"
#include "ui/person_colors.hpp"

namespace app {

void DesktopHooks::exit_process(int code) {
  // Ends the process at once, without destructors, atexit handlers or flushed streams, so any
  // cleanup has to be done by the caller beforehand.
  std::_Exit(code);
}

DesktopHooks::Tray DesktopHooks::start_tray_thread() {
  started_tray_ = notify::start_tray_thread();
  // The fixed window value leaves tray_window set, which is what makes install_update call
  // remove_tray_icon. That hook ignores the number and uses the handle kept in started_tray_.
  return {started_tray_, std::uintptr_t{1}};
}

void DesktopHooks::remove_tray_icon(std::uintptr_t /*window*/) {
  notify::remove_tray_icon(started_tray_);
}

bool DesktopHooks::autostart_enabled() {
  return platform::autostart_enabled();
}

void DesktopHooks::set_autostart(bool on) {
  (void)platform::set_autostart(on, platform::program_path());
}

void DesktopHooks::refresh_autostart() {
  if (auto done = platform::refresh_autostart(platform::program_path()); !done) {
    // A failure here is only logged, so it can't stop the app from starting.
    svc::debug_log("autostart: " + done.error());
  }
}

// A stored language settles it, then the country, then the system. With "en" stored and country
// "IL" the answer is false; with no language and "IL" it is true even if the system is not Hebrew.
bool decide_hebrew(const std::optional<std::string>& lang, const std::optional<std::string>& country,
                   bool os_hebrew) {
  if (lang) return *lang == "he";
  if (country == "IL") return true;
  return os_hebrew;
}

calls::VoicePrefs load_voice_prefs() {
  const auto text = read_setting("voice");
  return calls::voice_prefs_or_defaults(text ? std::optional<std::string_view>(*text) : std::nullopt);
}

void save_voice_prefs(const calls::VoicePrefs& prefs) {
  write_setting("voice", calls::voice_prefs_to_json(prefs));
}

ChatApp::ChatApp(svc::EventSender tx, svc::EventReceiver rx)
    : events_tx(std::move(tx)), events_rx(std::move(rx)) {}

std::unique_ptr<ChatApp> ChatApp::create(AppSetup setup) {
  // 1. The one event channel.
  auto [tx, rx] = svc::make_channel<svc::AppEvent>();
  std::unique_ptr<ChatApp> app(new ChatApp(std::move(tx), std::move(rx)));
  // Each hook left empty in setup gets the real implementation, so a caller can replace just the
  // ones it needs.
  app->ui = setup.ui ? std::move(setup.ui) : std::make_shared<UiHost>();
  app->desktop = setup.desktop ? std::move(setup.desktop) : std::make_shared<DesktopHooks>();
  app->workers = setup.workers ? std::move(setup.workers) : make_service_workers();
  app->build_client_ =
      setup.build_client ? std::move(setup.build_client) : [] { return svc::build_client(); };

  // 2. Fonts, and the context for the picture loaders.
  app->ui->install_fonts();
  app->ui->share_with_picture_loaders();

  // 3-4. The service client with the stored session.
  app->api = app->build_client_();
  // The token has to be in the client before start_session_check below, which asks who the session
  // belongs to. Without a stored session the check still runs.
  if (auto session = read_setting("session")) svc::set_session_token(app->api, std::move(*session));

  // 5. Interface language.
  const auto lang = read_setting("lang");
  const auto country = read_setting("country");
  // The system is asked only when neither the stored language nor the country has decided already.
  const bool os_hebrew =
      !lang && country != "IL" && (setup.os_ui_is_hebrew ? setup.os_ui_is_hebrew() : os_ui_is_hebrew());
  i18n::set_ui_hebrew(decide_hebrew(lang, country, os_hebrew));
  // Stays false for a language that was merely derived, which lets a later CountryKnown event
  // still switch the interface to Hebrew.
  app->language_chosen = lang.has_value();

  // 6. Theme: a stored choice, else the system's, dark when that is unknown.
  if (const auto theme = read_setting("theme")) app->theme_choice = *theme == "dark";
  const auto system_dark = app->ui->system_theme_dark();
  app->dark_theme = app->theme_choice ? *app->theme_choice : system_dark.value_or(true);
  app->ui->apply_theme(app->dark_theme);

  // 7. Tray.
  auto tray = app->desktop->start_tray_thread();
  app->tray = std::move(tray.handle);
  app->tray_window = tray.window;

  // 8. Live-session stop flag and the shared notification state.
  app->stop_flag = std::make_shared<std::atomic<bool>>(false);
  app->notify_state = svc::make_notify_state();

  // 9-10.
  const bool tray_start = std::ranges::find(setup.args, std::string("--tray")) != setup.args.end();
  // Hidden only to a tray item the desktop shows; without one yet the window stays up while
  // the frames wait a little for a tray.
  const bool tray_shown = notify::tray_item_shown(app->tray);
  // With --tray and a visible item this gives 3 and not waiting; with --tray but no item, 0 and
  // waiting; without --tray, 0 and not waiting.
  app->hide_countdown = tray_start && tray_shown ? 3 : 0;
  app->waiting_for_tray = tray_start && !tray_shown;
  const std::uint32_t pid = setup.process_id.value_or(static_cast<std::uint32_t>(::getpid()));
  // Gives a color number from 0 to 11; process 4321, for example, gets 1.
  app->guest_color = static_cast<std::int64_t>(pid % 12);

  // 11-12.
  app->voice_prefs = load_voice_prefs();
  // The defaults differ when nothing is stored: the member list needs an explicit "1" to show,
  // while notifications and sound stay on unless "0" was saved.
  app->show_members = read_setting("members") == "1";
  app->notifications_on = read_setting("notify") != "0";
  app->sound_on = read_setting("sound") != "0";

  // 13.
  app->stats.window_start = std::chrono::steady_clock::now();
  app->checking_session = true;

  // 14-18.
  app->start_session_check();
  app->desktop->remove_old_exe_at_start();
  app->desktop->refresh_autostart();
  app->desktop->start_auto_update(app->events_tx, app->tray, app->tray_window, app->ui->repaint_request());
  // The answer is stored by the CountryKnown handler, so the next start can use it before any
  // request is made.
  if (!lang) app->workers->fetch_country(app->handles());
  return app;
}

WorkerHandles ChatApp::handles() const {
  return {api, events_tx, ui->repaint_request()};
}

// An unknown id yields a placeholder that carries the id but is not added to users, so a later
// upsert_user fills in the real person.
svc::User ChatApp::user_display(std::int64_t user_id) const {
  if (const auto it = users.find(user_id); it != users.end()) return it->second;
  svc::User anonymous;
  anonymous.id = user_id;
  anonymous.name = "someone";
  return anonymous;
}

std::int64_t add_unread(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Clamps instead of wrapping. Overflow needs both numbers to have the same sign, so the sign of
  // b tells which end was passed: the maximum plus 1 stays the maximum.
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t ChatApp::unread_count(std::int64_t channel_id) const {
  const auto it = unread.find(channel_id);
  return it == unread.end() ? 0 : it->second;
}

// Returns the first member who isn't the signed-in user. A conversation that holds only that user
// falls through to their own entry; with nobody signed in, the first member is returned.
svc::User ChatApp::dm_partner(const svc::Dm& dm) const {
  const std::optional<std::int64_t> my_id = me ? std::optional(me->id) : std::nullopt;
  for (const auto id : dm.users) {
    if (id != my_id) return user_display(id);
  }
  return user_display(my_id.value_or(0));
}

void ChatApp::set_flash(std::string text) {
  flash = ui::Flash{std::move(text), std::chrono::steady_clock::now()};
}

void ChatApp::open_dm(std::int64_t channel_id) {
  if (call_session) call_session->place.reset();
  // The marker and the scroll change only when switching channels, so opening the current one
  // again leaves the reader's place alone. The marker is taken before mark_read runs below, from
  // the position as it stood on entry.
  if (open_channel != channel_id) {
    const auto read = read_positions.find(channel_id);
    if (read != read_positions.end() && unread_count(channel_id) >= 1) {
      unread_marker[channel_id] = read->second;
    } else {
      unread_marker.erase(channel_id);
    }
    scroll_to_bottom = true;
  }
  open_channel = channel_id;
  composer_focus = true;
  // The first page is requested once per channel; later visits use the messages already held.
  if (history_requested.insert(channel_id).second) start_load_messages(channel_id, std::nullopt);
  mark_read(channel_id);
}

void ChatApp::upsert_user(svc::User user) {
  // A record without an online state keeps the one already known, so a message page does not make
  // people look offline.
  if (!user.online) {
    if (const auto it = users.find(user.id); it != users.end()) user.online = it->second.online;
  }
  const auto id = user.id;
  users.insert_or_assign(id, std::move(user));
}

tk::Color32 person_color(std::int64_t color) {
  return ui::person_color(color);
}

}  // namespace app
