#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "app/chat_app.hpp"
#include "app/settings.hpp"
#include "i18n/translate.hpp"
#include "i18n/ui_language.hpp"

namespace app {

namespace {

// Addresses of this domain belong to Hebrew-speaking schools.
constexpr std::string_view kHebrewMailSuffix = "@quorb.org.il";
static_assert(kHebrewMailSuffix.size() == 13);

}  // namespace

void ChatApp::start_live_session() {
  if (live_started) return;
  live_started = true;
  auto token = svc::session_token(api);
  // A new flag and channel per session: a thread still winding down keeps its own, stopped flag.
  stop_flag = std::make_shared<std::atomic<bool>>(false);
  auto [commands_tx, commands_rx] = svc::make_channel<std::string>();
  live_commands = std::move(commands_tx);
  svc::LiveSessionInputs inputs{
      .token = std::move(token),
      .stop = stop_flag,
      .commands = std::move(commands_rx),
      .events = events_tx,
      .request_repaint = ui->repaint_request(),
      .notify_state = notify_state,
      .tray = tray,
      .translate = [](const std::string& text) { return i18n::translate(text); },
      .connect = {},
      .clock = nullptr,
  };
  workers->live_session(std::move(inputs));
}

void ChatApp::sign_out() {
  calls::end_call(call_session);
  calls::stop_standby_call_window(standby_call_window);
  stop_any_ring();
  ring_attention_wanted = false;
  stop_flag->store(true);
  // The logout alone keeps the old session; the shared client forgets it before any later
  // worker can copy it.
  auto logout_client = build_client_();
  svc::set_session_token(logout_client, svc::session_token(api));
  svc::set_session_token(api, std::nullopt);
  workers->logout(std::move(logout_client));
  write_setting("session", std::nullopt);
  notify_state->reset();
  me.reset();
  unverified_user.reset();
  email_check = EmailCheckForm{};
  live_connected = false;
  live_started = false;

  // The account's service data.
  servers.clear();
  dms.clear();
  messages.clear();
  ++messages_version;
  history_requested.clear();
  has_older.clear();
  unread.clear();
  read_positions.clear();
  unread_marker.clear();
  row_heights.clear();
  list_plans.clear();
  rich_text_cache.clear();
  rich_text_used.clear();
  rich_text_used_before.clear();
  revealed_spoilers.clear();

  // What the account was viewing and writing: the next person to sign in on this computer must
  // neither see it nor send it under their own name.
  selection = Selection::home();
  open_channel.reset();
  draft.clear();
  reply_to.reset();
  editing.reset();
  edit_focus = false;
  pending_uploads.clear();
  last_typing_sent.reset();
  jump_target.reset();
  jump_flash.reset();
  acts_bar.reset();
  acts_bar_prev.reset();
  composer_focus = false;
  scroll_to_bottom = false;
  mention_index = 0;
  mention_dismissed.reset();
  group_number_text.clear();
  last_user_search.clear();
  dialog.reset();
  popup.reset();
  attention_wanted = false;

  // The account form goes back to signing in; the address stays for the next sign-in, the
  // password does not.
  creating_account = false;
  account_password.clear();
}

void ChatApp::mark_read(std::int64_t channel_id) {
  const auto it = messages.find(channel_id);
  unread.erase(channel_id);
  if (it == messages.end() || it->second.empty()) return;
  const auto newest = it->second.back().id;
  if (newest == 0) return;
  if (const auto read = read_positions.find(channel_id);
      read != read_positions.end() && read->second == newest) {
    return;
  }
  read_positions[channel_id] = newest;
  workers->mark_read(handles(), channel_id, newest);
}

bool is_school_mail(std::string_view mail) {
  std::string lowered(mail);
  for (auto& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered.ends_with(kHebrewMailSuffix);
}

void ChatApp::language_from_mail() {
  if (!me || !me->mail) return;
  if (is_school_mail(*me->mail) && !language_chosen) i18n::set_ui_hebrew(true);
}

}  // namespace app
