#pragma once

// What the application object asks of the world around it, each behind a small interface so
// that ChatApp runs without a window, a tray or real threads in tests. The do-nothing forms
// stand until the toolkit, the tray and the updater fill them.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "calls/call_launch.hpp"
#include "notify/balloon_queue.hpp"
#include "service/api_client.hpp"
#include "service/app_event.hpp"
#include "service/live_session.hpp"
#include "service/picture_target.hpp"
#include "service/staged_update.hpp"

namespace app {

// The toolkit context as far as the application object uses it.
class UiHost {
 public:
  virtual ~UiHost() = default;
  virtual void install_fonts() {}
  // Hands the context to the picture loaders so they can upload textures and ask for repaints.
  virtual void share_with_picture_loaders() {}
  // The system's theme: true dark, false light, none unknown.
  virtual std::optional<bool> system_theme_dark() { return std::nullopt; }
  virtual void apply_theme(bool /*dark*/) {}
  // A repaint request that any thread may call; copied into every worker.
  virtual std::function<void()> repaint_request() {
    return [] {};
  }
  virtual void request_repaint_after(std::chrono::milliseconds /*delay*/) {}
};

// What an install that did not fail came to.
enum class InstallOutcome {
  Restarting,       // the new program runs; this process must end now
  AlreadyUnderWay,  // another thread is installing; nothing was done
};

// The tray, start-with-the-system, the clean-up of replaced program files and the updater.
class DesktopHooks {
 public:
  virtual ~DesktopHooks() = default;
  struct Tray {
    notify::TrayHandle handle;
    std::optional<std::uintptr_t> window;  // set while a tray thread runs
  };
  // The tray thread with the desktop's tray item and balloons (inert without a session bus).
  virtual Tray start_tray_thread();
  virtual void remove_old_exe_at_start() {}
  // The start-with-the-system entry, for the running program.
  virtual bool autostart_enabled();
  virtual void set_autostart(bool on);
  // At start: an entry that is on follows the running program's path.
  virtual void refresh_autostart();
  // The background update thread; it removes the tray icon of the window given before it ends
  // the process for an install.
  virtual void start_auto_update(svc::EventSender /*events*/, notify::TrayHandle /*tray*/,
                                 std::optional<std::uintptr_t> /*tray_window*/,
                                 std::function<void()> /*repaint*/) {}
  // A manual check on a thread of its own; it answers with UpdateReady or UpdateCheckDone.
  virtual void start_update_check(svc::EventSender /*events*/, std::function<void()> /*repaint*/) {}
  virtual std::expected<InstallOutcome, std::string> install_update_and_restart(
      const svc::StagedUpdate& /*update*/, bool /*hidden*/) {
    return std::unexpected(std::string("updates can't be installed on this system"));
  }
  // Any thread: takes the tray item away for good.
  virtual void remove_tray_icon(std::uintptr_t window);
  // Ends the process at once, without the shut-down steps.
  virtual void exit_process(int code);

 protected:
  notify::TrayHandle started_tray_;
};

// What a worker is handed: the shared client, a sending end of the event channel and the
// repaint request.
struct WorkerHandles {
  svc::ApiClient api;
  svc::EventSender events;
  std::function<void()> repaint;
};

// Every background thread the application object starts. Each call starts one detached thread
// and returns at once; the thread reports back through the event channel.
class AppWorkers {
 public:
  virtual ~AppWorkers() = default;
  virtual void fetch_me(const WorkerHandles& h) = 0;
  virtual void sign_in(const WorkerHandles& h, std::string kind, std::string email, std::string password,
                       std::string name, std::int64_t color, bool guest_form, bool hebrew) = 0;
  virtual void logout(svc::ApiClient own_client) = 0;
  virtual void fetch_country(const WorkerHandles& h) = 0;
  virtual void load_messages(const WorkerHandles& h, std::string path, std::int64_t channel_id,
                             bool older) = 0;
  virtual void mark_read(const WorkerHandles& h, std::int64_t channel_id, std::int64_t message_id) = 0;
  virtual void open_dm(const WorkerHandles& h, std::int64_t user_id) = 0;
  virtual void join_by_invite(const WorkerHandles& h, std::string code) = 0;
  // Joins the group or call of a 6-digit group invite number; failures come back as a notice.
  virtual void pin_join(const WorkerHandles& h, std::string number) = 0;
  // What an invite link leads to: InvitePreview, or one Notice.
  virtual void invite_preview(const WorkerHandles& h, std::string code) = 0;
  virtual void api_call(const WorkerHandles& h, std::string method, std::string path) = 0;
  virtual void api_action(const WorkerHandles& h, std::string method, std::string path,
                          std::optional<nlohmann::json> body, std::optional<std::string> success_text,
                          bool close_dialog) = 0;
  virtual void file_picker(const WorkerHandles& h, svc::PictureTarget target, std::int64_t group_id) = 0;
  virtual void upload_picture(const WorkerHandles& h, svc::PictureTarget target, std::int64_t group_id,
                              std::filesystem::path path) = 0;
  virtual void upload_file(const WorkerHandles& h, std::filesystem::path path, std::string name,
                           std::uint64_t size, std::uint64_t upload_id) = 0;
  // Posts a message to the channel; only a failure comes back (SendFailed with the text).
  virtual void send_message(const WorkerHandles& h, std::int64_t channel_id, std::string text,
                            nlohmann::json body) = 0;
  virtual void live_session(svc::LiveSessionInputs inputs) = 0;
  // The e-mail check: sends the typed code, or asks for a new one in the interface language.
  virtual void verify_email(const WorkerHandles& h, std::string code) = 0;
  virtual void resend_code(const WorkerHandles& h, std::string lang, bool quiet) = 0;
  // The invite dialog's friend invitation: opens the direct conversation with the user and
  // sends the text into it; FriendInvited with the pair (group, user).
  virtual void invite_friend(const WorkerHandles& h, std::string invitation, std::int64_t user_id,
                             std::int64_t group_id) = 0;
  // A new invite link and number for the group; the old ones stop working.
  virtual void reset_invite(const WorkerHandles& h, std::int64_t group_id) = 0;
  // The new-message dialog's search: UsersFound for the query as given, empty after a failure.
  virtual void user_search(const WorkerHandles& h, std::string query) = 0;
  // A new group (kind "call" or none): ServerAdded, or DialogError.
  virtual void create_group(const WorkerHandles& h, std::string name, std::optional<std::string> kind) = 0;
  // Leaves the group: ActionDone without text, or ActionFailed.
  virtual void leave_group(const WorkerHandles& h, std::int64_t group_id) = 0;
  // The settings dialog: "PATCH" "/api/me" with the profile body (ProfileSaved or ActionFailed),
  // and a guest's sign-in or sign-up ("login", "signup") to an account (AccountSwitched or
  // ActionFailed).
  virtual void save_profile(const WorkerHandles& h, nlohmann::json body) = 0;
  virtual void account_sign_in(const WorkerHandles& h, std::string mode, std::string email,
                               std::string password, bool keep_guest) = 0;
  // The call window's launching thread and the audio device listing; both real by default.
  virtual void start_call(calls::CallLaunch launch);
  virtual void list_devices(const WorkerHandles& h);
};

}  // namespace app
