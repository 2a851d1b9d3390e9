#pragma once

// ChatApp, the application object: all state between frames and the actions the screens call, with what it is
// built from.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_hooks.hpp"
#include "app/window_hooks.hpp"
#include "calls/call_commands.hpp"
#include "calls/call_program.hpp"
#include "calls/call_session.hpp"
#include "calls/voice_prefs.hpp"
#include "notify/balloon_queue.hpp"
#include "richtext/rich_text_cache.hpp"
#include "service/api_client.hpp"
#include "service/app_event.hpp"
#include "service/notify_state.hpp"
#include "service/records.hpp"
#include "service/staged_update.hpp"
#include "toolkit/color.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/input.hpp"
#include "ui/dialog.hpp"
#include "ui/list_plan.hpp"
#include "ui/overlays.hpp"

namespace tk {
class Context;
class Ui;
}  // namespace tk

namespace app {

// What the sidebar shows.
struct Selection {
  enum class Kind { Home, Dm, Group };
  Kind kind = Kind::Home;
  std::int64_t id = 0;  // the DM's channel id or the group id

  static Selection home() { return {}; }
  static Selection dm(std::int64_t channel_id) { return {Kind::Dm, channel_id}; }
  static Selection group(std::int64_t group_id) { return {Kind::Group, group_id}; }
  bool operator==(const Selection&) const = default;
};

// One file waiting to be sent with the next message.
struct PendingUpload {
  std::string name;
  std::optional<std::string> preview;  // "file:{path}" for pictures
  std::optional<svc::Attachment> uploaded;
  std::optional<std::string> error;
  std::uint64_t id = 0;
  std::uint64_t size = 0;
  float progress = 0.0f;
};

inline constexpr std::size_t kMaxPendingUploads = 10;
inline constexpr const char* kBuildId = "2026.10.27-1019";
// How long a tray start waits for a tray to show its item before it leaves the window up:
// at login the panel often comes a moment after the programs it starts.
inline constexpr std::chrono::seconds kTrayStartWait{10};
inline constexpr std::chrono::milliseconds kTrayStartPoll{250};

struct EmailCheckForm {
  std::string code;
  std::string error;
  bool busy = false;
};

struct Ring {
  std::int64_t channel_id = 0;
  std::int64_t caller_id = 0;
  std::chrono::steady_clock::time_point since;
};

struct FrameStats {
  std::chrono::steady_clock::time_point window_start;
  std::uint64_t frames = 0;
  double cpu_seconds = 0.0;
  double update_ms = 0.0;
};

struct Rect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// Everything the application object needs from outside, so that it can be built in tests
// without a window. Empty hooks get their do-nothing forms; empty workers the real threads.
struct AppSetup {
  std::shared_ptr<UiHost> ui;
  std::shared_ptr<DesktopHooks> desktop;
  std::shared_ptr<AppWorkers> workers;
  std::vector<std::string> args;
  std::optional<std::uint32_t> process_id;       // none: this process's
  std::function<bool()> os_ui_is_hebrew;         // none: the system's
  std::function<svc::ApiClient()> build_client;  // none: the standard client
};

// The application object: all state of the signed-in user and of the window between frames.
// Only the UI thread touches it; other threads report through the event channel.
class ChatApp {
 public:
  // Builds the object from the settings and starts its background work, in a fixed order.
  static std::unique_ptr<ChatApp> create(AppSetup setup);

  ChatApp(const ChatApp&) = delete;
  ChatApp& operator=(const ChatApp&) = delete;

  // --- slots the window runner calls besides the frame and the shut-down ---
  void save_state() {}
  static constexpr std::chrono::seconds state_save_interval() { return std::chrono::seconds(30); }
  // Grey 12 at alpha 180, premultiplied, as normalised red, green, blue and alpha.
  static constexpr std::array<float, 4> backdrop_color() {
    return {9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 180 / 255.0f};
  }
  static constexpr bool keeps_widget_memory() { return true; }
  void filter_raw_input(tk::RawInput& /*input*/) {}

  // --- queries and setters ---
  svc::User user_display(std::int64_t user_id) const;
  std::int64_t unread_count(std::int64_t channel_id) const;
  svc::User dm_partner(const svc::Dm& dm) const;
  void set_flash(std::string text);
  // Shows a direct message or group channel: divider, scroll, focus, history, read state.
  void open_dm(std::int64_t channel_id);
  void upsert_user(svc::User user);
  void language_from_mail();

  // --- events ---
  void handle_event(svc::AppEvent event, bool window_active);
  // `lists`: a "ready" event's lists read ahead, which the frame then lacks; taken from.
  void handle_live_event(const nlohmann::json& frame, bool window_active, svc::ReadyLists* lists = nullptr);
  // The participants of a voice channel; a direct call that someone else has just started
  // (`fresh`) rings, and a ring stops when its call is answered elsewhere or left.
  void on_voice_event(std::int64_t channel_id, const nlohmann::json& members, bool fresh);
  // The users typing in a channel now, as display records.
  std::vector<svc::User> typing_users(std::int64_t channel_id) const;

  // --- the frame (chat_app_frame.cpp) ---
  // Per-frame work: events, tray hiding, notification state, the screen, ring and call timers.
  // `previous_cpu_seconds` is the runner's CPU time of the previous frame, when it reports one.
  void run_frame(tk::Context& ctx, std::optional<double> previous_cpu_seconds = std::nullopt);
  void shut_down();
  void run_call_work(tk::Context& ctx, std::chrono::steady_clock::time_point now);

  // --- actions ---
  void start_sign_in(bool guest);
  void start_session_check();
  // The e-mail check form: the code is sent as given; a new code comes in the interface language.
  void start_verify_email(std::string code);
  void start_resend_code(bool quiet);
  // The settings dialog's save (the body as the form made it) and its account sign-in, with
  // the mode "signup" or "login".
  void start_save_profile(nlohmann::json body);
  void start_account_sign_in(std::string mode, std::string email, std::string password, bool keep_guest);
  // The theme the user picked, stored as the setting "theme".
  void set_theme(bool dark);
  void start_join_by_invite(std::string code);
  // The invite number box's join: a joined group comes back as ServerAdded, a failure as a notice.
  void start_pin_join(std::string number);
  void start_invite_preview(std::string code);
  void start_open_dm(std::int64_t user_id);
  // The dialogs' own requests: the user search, a new group (kind "call" or none), leaving a group.
  void start_user_search(std::string query);
  void start_create_group(std::string name, std::optional<std::string> kind);
  void start_leave_group(std::int64_t group_id);
  void start_load_messages(std::int64_t channel_id, std::optional<std::int64_t> older_than);
  // "Load older messages": asks once per channel for the page before the oldest loaded one.
  void load_older_messages(std::int64_t channel_id);
  void start_set_reaction(std::int64_t message_id, const std::string& emoji, bool add);
  void start_api_action(std::string method, std::string path, std::optional<nlohmann::json> body,
                        std::optional<std::string> success_text, bool close_dialog);
  void start_file_picker(svc::PictureTarget target, std::int64_t group_id);
  // Sends the invitation text to the user in a direct message; the pair stays pending until
  // FriendInvited answers.
  void start_invite_friend(std::int64_t group_id, std::int64_t user_id, std::string invitation);
  void start_reset_invite(std::int64_t group_id);
  void start_picture_upload(svc::PictureTarget target, std::int64_t group_id, std::filesystem::path path);
  void start_uploads(const std::vector<std::filesystem::path>& paths);
  void start_live_session();
  void mark_read(std::int64_t channel_id);
  void sign_out();
  void select_server(std::int64_t group_id, bool open_given_channel, std::int64_t channel_id);
  void install_update(bool hidden);
  // "Check for updates": the answer comes back as UpdateReady or UpdateCheckDone.
  void start_update_check();
  void remove_pending_upload_by_id(std::uint64_t upload_id);
  // Posts a message body to the channel; a failure comes back as SendFailed with the text.
  void start_send_message(std::int64_t channel_id, std::string text, nlohmann::json body);

  // --- shared handles and channels ---
  svc::ApiClient api;
  svc::EventSender events_tx;
  svc::EventReceiver events_rx;
  notify::TrayHandle tray;
  std::optional<std::uintptr_t> tray_window;
  std::shared_ptr<UiHost> ui;
  std::shared_ptr<DesktopHooks> desktop;
  std::shared_ptr<AppWorkers> workers;
  std::shared_ptr<std::atomic<bool>> stop_flag;
  std::shared_ptr<svc::SharedNotifyState> notify_state;
  std::optional<svc::Sender<std::string>> live_commands;
  bool live_started = false;

  // --- account, language and look ---
  std::optional<svc::User> me;
  std::optional<svc::User> unverified_user;
  bool checking_session = true;
  bool live_connected = false;
  bool language_chosen = false;
  std::optional<bool> theme_choice;  // true dark, false light, none: the system's at start
  bool dark_theme = true;            // the palette in use
  std::int64_t guest_color = 0;
  std::string guest_name, guest_error;
  std::string account_email, account_password, account_name, account_error;
  bool creating_account = false;
  bool signing_in = false;
  EmailCheckForm email_check;

  // --- service data ---
  std::vector<svc::Server> servers;
  std::vector<svc::Dm> dms;
  std::unordered_map<std::int64_t, svc::User> users;
  std::unordered_map<std::int64_t, std::vector<svc::Message>> messages;
  // Counts changes to any list in `messages`: the message list trusts its row plan only while
  // this stays the same, so whatever changes a message bumps it.
  std::uint64_t messages_version = 0;
  std::unordered_set<std::int64_t> history_requested;
  std::unordered_map<std::int64_t, bool> has_older;
  std::unordered_set<std::int64_t> older_loading;
  std::unordered_map<std::int64_t, std::int64_t> read_positions;
  std::unordered_map<std::int64_t, std::int64_t> unread;
  std::unordered_map<std::int64_t, std::int64_t> unread_marker;
  std::unordered_map<std::int64_t, std::int64_t> last_channel;
  std::unordered_map<std::int64_t, std::vector<std::int64_t>> voice_members;
  std::unordered_map<std::int64_t, std::unordered_map<std::int64_t, std::chrono::steady_clock::time_point>>
      typing;
  // The invite dialog's friend invitations as (group, user): answered with success, and on their way.
  std::set<std::pair<std::int64_t, std::int64_t>> friend_invites_sent, friend_invites_pending;

  // --- navigation, composer and overlays ---
  std::optional<std::int64_t> open_channel;
  Selection selection;
  std::string draft;
  std::optional<svc::Message> reply_to;
  // The message being edited inline and its edit text.
  std::optional<std::pair<std::int64_t, std::string>> editing;
  // The message the list scrolls to next; the highlight after a jump (message id, when).
  std::optional<std::int64_t> jump_target;
  std::optional<std::pair<std::int64_t, std::chrono::steady_clock::time_point>> jump_flash;
  // The hover bar of a message row (message id, bar) in this frame and in the previous one.
  std::optional<std::pair<std::int64_t, tk::Rect>> acts_bar, acts_bar_prev;
  std::unordered_set<std::int64_t> revealed_spoilers;
  std::vector<PendingUpload> pending_uploads;
  std::uint64_t next_upload_id = 0;
  std::optional<std::chrono::steady_clock::time_point> last_typing_sent;
  std::optional<ui::Dialog> dialog;
  std::optional<ui::Popup> popup;
  std::optional<ui::Flash> flash;
  ui::RowHeightCache row_heights;
  // Message text laid out by the rows, reused while nothing that shapes it changes.
  chat::RichTextCache rich_text_cache;
  // The messages whose laid-out text the rows used since the list last let go of the rest, and
  // those of the time before.
  std::vector<std::int64_t> rich_text_used, rich_text_used_before;
  bool rich_text_trim_due = false;
  // Per conversation, where the message list's rows lay.
  chat::ListPlans list_plans;
  bool composer_focus = false;
  bool scroll_to_bottom = false;
  // The text of the top bar's group invite number box, kept until a submit succeeds.
  std::string group_number_text;
  // The query of the new-message dialog's last user search; emptied so the next search runs.
  std::string last_user_search;
  bool edit_focus = false;
  // The highlighted entry of the composer's mention list.
  std::size_t mention_index = 0;
  // The draft as it was when Escape closed the mention list: the list stays closed until the
  // draft changes.
  std::optional<std::string> mention_dismissed;

  // --- calls, update and window ---
  std::optional<calls::CallSession> call_session;
  std::optional<calls::StandbyCallWindow> standby_call_window;
  std::optional<Ring> ring;
  calls::VoicePrefs voice_prefs;
  // The listed audio devices; none while a listing runs.
  std::optional<calls::DeviceLists> devices;
  std::optional<Rect> call_window_rect;
  std::optional<svc::StagedUpdate> staged_update;
  bool window_hidden = false;
  bool window_active = false;
  int hide_countdown = 0;
  // A tray start whose item no tray showed yet: hidden once one does, until the deadline (set
  // by the first frame).
  bool waiting_for_tray = false;
  std::optional<std::chrono::steady_clock::time_point> tray_wait_until;
  std::uint64_t frames = 0;
  bool tray_note_shown = false;
  std::optional<std::chrono::steady_clock::time_point> hidden_since;
  std::optional<std::chrono::steady_clock::time_point> last_prewarm;
  FrameStats stats;
  bool show_members = false;
  // Desktop notifications and their sound, the settings "notify" and "sound".
  bool notifications_on = true;
  bool sound_on = true;
  // Set by a live message that wants the user's attention; the frame sends the window command.
  bool attention_wanted = false;
  // Set when a call starts ringing: the frame asks for the critical kind of attention.
  bool ring_attention_wanted = false;
  // Clocks, replaceable so tests run the timers fast.
  std::function<std::chrono::steady_clock::time_point()> steady_now = [] {
    return std::chrono::steady_clock::now();
  };
  std::function<std::int64_t()> utc_now_ms;  // none: the system clock
  // The native window the frame hides, shows and asks about (the X11 layer by default).
  std::shared_ptr<WindowHooks> window_hooks;
  // The process is ending (a termination signal): a close request is no longer turned into
  // hiding to the tray.
  bool quitting = false;
  // Numbers the call window launches, so a result is applied only to the launch it answers.
  std::uint64_t last_launch = 0;
  // The signed-in account as the previous frame saw it (none: no frame yet); the call and the
  // standby window end when it changes.
  std::optional<std::optional<std::int64_t>> call_account;

  // --- calls (chat_app_voice.cpp) ---
  // Joins the call of a voice channel or a direct conversation: shows an existing call of that
  // channel, else ends any call and adopts the ready standby window or launches a new one.
  void join_call(std::int64_t channel_id);
  // Starts a call window on the launching thread; no channel: the standby window.
  void launch_call_window(std::optional<std::int64_t> channel_id, std::string title, std::string route);
  void end_call();
  void stop_standby_call_window();
  // Run every frame: ends the call and the standby when the signed-in account went or changed.
  void end_calls_of_a_gone_account();
  // Brings the call's conversation into view and remembers where that is.
  void show_call_conversation();
  // Whether the sidebar and the conversation in view are where the call's conversation was shown.
  bool call_place_shown() const;
  // One command line to the current call's page ("QUORBCtl." is added); lost while starting.
  void send_call_command(std::string_view command);
  void write_call_line(std::string_view text);
  // Opens the devices panel for the input (microphone) or output devices and lists them anew.
  void open_device_menu(bool input, float anchor_x, float anchor_y);
  // The devices panel's contents for one frame: a chosen device, noise suppression and the
  // output volume go to `voice_prefs`, the setting and the call (shell/devices_panel.cpp).
  void audio_devices_dialog(tk::Ui& ui, ui::Popup::DeviceKind kind);
  // The "Leave call" button at the right end of `row`; true when clicked (shell/call_controls.cpp).
  bool leave_call_button(tk::Ui& ui, const tk::Rect& row);

 private:
  ChatApp(svc::EventSender tx, svc::EventReceiver rx);
  WorkerHandles handles() const;
  std::function<svc::ApiClient()> build_client_;

  void on_signed_in(svc::User user);
  void start_ringing(std::int64_t channel_id, std::int64_t caller_id);
  void stop_ringing(std::int64_t channel_id);
  // Ends whichever call is ringing, its sound included.
  void stop_any_ring();
  void on_history_page(svc::AppEvent::MessagesLoaded page);
  void on_call_helper_started(svc::AppEvent::CallHelperStarted started);
  void on_email_verified(svc::User user, bool window_active);
  void on_invite_preview(svc::AppEvent::InvitePreview preview);
  void write_session_setting();
};

// --- helpers the screens share ---

// The colour of a person or group by its colour number, wrapping negative numbers.
tk::Color32 person_color(std::int64_t color);

// Unread counts added without overflow: the service's counts are not trusted to be small, so a
// sum past either end of the range stays at that end.
std::int64_t add_unread(std::int64_t a, std::int64_t b);

// A group's text channels by position, then id.
std::vector<svc::Channel> sorted_text_channels(const svc::Server& server);

// A school address: ends with the schools' mail domain once A-Z are lowered (nothing else is).
bool is_school_mail(std::string_view mail);

// The class list: online people first, then by name bytes; stable.
void sort_people(std::vector<svc::User>& people);

// A pending upload's display name: the path's last component, "file" when it has none.
std::string upload_name(const std::filesystem::path& path);
bool is_picture_path(const std::filesystem::path& path);

void remove_server_by_id(std::vector<svc::Server>& servers, std::int64_t id);
void remove_message_by_id(std::vector<svc::Message>& messages, std::int64_t id);

// The interface language at start: a stored "lang" decides, then a stored country "IL", then
// the system's language.
bool decide_hebrew(const std::optional<std::string>& lang, const std::optional<std::string>& country,
                   bool os_hebrew);

calls::VoicePrefs load_voice_prefs();
void save_voice_prefs(const calls::VoicePrefs& prefs);

}  // namespace app
