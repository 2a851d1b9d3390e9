/*
 * Replaces the application's window, desktop and worker hooks with fakes that write what is asked
 * of them into one shared log, so a test can check the order of calls across all three. The
 * workers fake also keeps arguments and session tokens, and does none of the work itself, so a
 * test sends the answering events. The fixture points the settings at a folder of its own, passes
 * the fakes to each app it builds, and on the way out destroys the app before it restores the
 * environment.
 */
#pragma once

// Recording fakes for the application object's hooks and a fixture with a private settings
// folder, so ChatApp can be built and driven without a window, a tray or threads.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/chat_app.hpp"
#include "app/settings.hpp"
#include "i18n/ui_language.hpp"

namespace apptest {

using Log = std::vector<std::string>;

class RecordingUi : public app::UiHost {
 public:
  // All the fakes of a fixture get the same log, which is what makes the order between them
  // visible.
  explicit RecordingUi(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  void install_fonts() override { log_->push_back("fonts"); }
  void share_with_picture_loaders() override { log_->push_back("picture-loaders"); }
  // Logs the question as well as answering it, so a test can tell whether the desktop's theme was
  // asked for at all.
  std::optional<bool> system_theme_dark() override {
    log_->push_back("system-theme");
    return system_dark;
  }
  void apply_theme(bool dark) override { log_->push_back(dark ? "theme dark" : "theme light"); }
  // Asking for the callback logs nothing; only calling it counts. The closure holds its own
  // reference to the counter, so it stays usable even if it outlives this object.
  std::function<void()> repaint_request() override {
    return [count = repaints] { ++*count; };
  }

  // Empty stands for a desktop that reports no theme. Set it before the app asks.
  std::optional<bool> system_dark;
  std::shared_ptr<int> repaints = std::make_shared<int>(0);

 private:
  std::shared_ptr<Log> log_;
};

class RecordingDesktop : public app::DesktopHooks {
 public:
  explicit RecordingDesktop(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  // The handle reads the flag through a shared pointer at every call, so a test can make the tray
  // item appear or vanish after the app has started. The number 77 is the made-up window that
  // comes back in the log as "remove-icon 77".
  Tray start_tray_thread() override {
    log_->push_back("tray");
    notify::TrayHandle handle;
    handle.item_shown = [shown = tray_shown] { return *shown; };
    return {handle, std::uintptr_t{77}};
  }
  void remove_old_exe_at_start() override { log_->push_back("clean-up"); }
  // The question mark keeps this query apart from the "autostart on" and "autostart off" entries
  // of the setter.
  bool autostart_enabled() override {
    log_->push_back("autostart?");
    return autostart;
  }
  // Only logs: the autostart field keeps its value, so a later query doesn't reflect the change
  // unless the test sets the field.
  void set_autostart(bool on) override { log_->push_back(on ? "autostart on" : "autostart off"); }
  void refresh_autostart() override { log_->push_back("autostart refresh"); }
  // Drops its arguments and starts no thread, so no update event arrives unless the test sends
  // one.
  void start_auto_update(svc::EventSender, notify::TrayHandle, std::optional<std::uintptr_t>,
                         std::function<void()>) override {
    log_->push_back("update-thread");
  }
  // The entry is written before the result is chosen, so the log counts attempts, failed ones
  // included. Build 2027.01.01-0000 from a visible window reads "install 2027.01.01-0000
  // hidden=false".
  std::expected<app::InstallOutcome, std::string> install_update_and_restart(const svc::StagedUpdate& update,
                                                                             bool hidden) override {
    log_->push_back(fmt::format("install {} hidden={}", update.build, hidden));
    if (install_error) return std::unexpected(*install_error);
    return install_outcome;
  }
  void start_update_check(svc::EventSender, std::function<void()>) override {
    log_->push_back("update-check");
  }
  void remove_tray_icon(std::uintptr_t window) override {
    log_->push_back(fmt::format("remove-icon {}", window));
  }
  // Returns to its caller, so the test process lives on and the code after the call still runs.
  void exit_process(int code) override { log_->push_back(fmt::format("exit {}", code)); }

  bool autostart = false;
  // When set, it wins over install_outcome and each install fails with this text.
  std::optional<std::string> install_error;
  app::InstallOutcome install_outcome = app::InstallOutcome::Restarting;
  // Whether the desktop shows the tray item.
  std::shared_ptr<bool> tray_shown = std::make_shared<bool>(true);

 private:
  std::shared_ptr<Log> log_;
};

// One started worker: its name, its arguments as text, and the session token its client
// carried when it was started.
struct Spawn {
  std::string worker;
  // In the order of the hook's parameters after the handles. Booleans read "true" or "false",
  // enums are their numbers, JSON is dumped to text and an absent optional is "none".
  std::vector<std::string> args;
  // Empty when the client had no session.
  std::optional<std::string> token;
};

// Each hook turns its arguments into text and hands them to record(), which adds to the shared log
// and to spawns. Nothing runs in the background and no event is sent back, so the app stays in its
// waiting state until the test supplies the answer.
class SpyWorkers : public app::AppWorkers {
 public:
  explicit SpyWorkers(std::shared_ptr<Log> log) : log_(std::move(log)) {}

  void fetch_me(const app::WorkerHandles& h) override { record("fetch_me", h.api, {}); }
  void sign_in(const app::WorkerHandles& h, std::string kind, std::string email, std::string password,
               std::string name, std::int64_t color, bool guest_form, bool hebrew) override {
    record("sign_in", h.api,
           {kind, email, password, name, std::to_string(color), fmt::format("{}", guest_form),
            fmt::format("{}", hebrew)});
  }
  // Keeps the client as well as the entry, so a test can examine the very client the sign-out was
  // given after the app has moved on.
  void logout(svc::ApiClient own_client) override {
    record("logout", own_client, {});
    logout_client = own_client;
  }
  void fetch_country(const app::WorkerHandles& h) override { record("fetch_country", h.api, {}); }
  void load_messages(const app::WorkerHandles& h, std::string path, std::int64_t channel_id,
                     bool older) override {
    record("load_messages", h.api, {path, std::to_string(channel_id), fmt::format("{}", older)});
  }
  void mark_read(const app::WorkerHandles& h, std::int64_t channel_id, std::int64_t message_id) override {
    record("mark_read", h.api, {std::to_string(channel_id), std::to_string(message_id)});
  }
  void open_dm(const app::WorkerHandles& h, std::int64_t user_id) override {
    record("open_dm", h.api, {std::to_string(user_id)});
  }
  void join_by_invite(const app::WorkerHandles& h, std::string code) override {
    record("join_by_invite", h.api, {code});
  }
  void pin_join(const app::WorkerHandles& h, std::string number) override {
    record("pin_join", h.api, {number});
  }
  void invite_preview(const app::WorkerHandles& h, std::string code) override {
    record("invite_preview", h.api, {code});
  }
  void api_call(const app::WorkerHandles& h, std::string method, std::string path) override {
    record("api_call", h.api, {method, path});
  }
  // An absent body and an absent success text both read "none". A DELETE of /x with neither,
  // keeping the dialog open, gives {"DELETE", "/x", "none", "none", "false"}.
  void api_action(const app::WorkerHandles& h, std::string method, std::string path,
                  std::optional<nlohmann::json> body, std::optional<std::string> success_text,
                  bool close_dialog) override {
    record("api_action", h.api,
           {method, path, body ? body->dump() : "none", success_text.value_or("none"),
            fmt::format("{}", close_dialog)});
  }
  void file_picker(const app::WorkerHandles& h, svc::PictureTarget target, std::int64_t group_id) override {
    record("file_picker", h.api, {std::to_string(static_cast<int>(target)), std::to_string(group_id)});
  }
  void upload_picture(const app::WorkerHandles& h, svc::PictureTarget target, std::int64_t group_id,
                      std::filesystem::path path) override {
    record("upload_picture", h.api,
           {std::to_string(static_cast<int>(target)), std::to_string(group_id), path});
  }
  void upload_file(const app::WorkerHandles& h, std::filesystem::path path, std::string name,
                   std::uint64_t size, std::uint64_t upload_id) override {
    record("upload_file", h.api, {path, name, std::to_string(size), std::to_string(upload_id)});
  }
  void send_message(const app::WorkerHandles& h, std::int64_t channel_id, std::string text,
                    nlohmann::json body) override {
    record("send_message", h.api, {std::to_string(channel_id), text, body.dump()});
  }
  // There are no worker handles here, so the token goes into the arguments and a default client is
  // recorded. The inputs are moved into lives only after the token has been read from them.
  void live_session(svc::LiveSessionInputs inputs) override {
    record("live_session", {}, {inputs.token.value_or("none")});
    lives.push_back(std::move(inputs));
  }
  void verify_email(const app::WorkerHandles& h, std::string code) override {
    record("verify_email", h.api, {code});
  }
  void resend_code(const app::WorkerHandles& h, std::string lang, bool quiet) override {
    record("resend_code", h.api, {lang, fmt::format("{}", quiet)});
  }
  void invite_friend(const app::WorkerHandles& h, std::string invitation, std::int64_t user_id,
                     std::int64_t group_id) override {
    record("invite_friend", h.api, {invitation, std::to_string(user_id), std::to_string(group_id)});
  }
  void reset_invite(const app::WorkerHandles& h, std::int64_t group_id) override {
    record("reset_invite", h.api, {std::to_string(group_id)});
  }
  void user_search(const app::WorkerHandles& h, std::string query) override {
    record("user_search", h.api, {query});
  }
  void create_group(const app::WorkerHandles& h, std::string name, std::optional<std::string> kind) override {
    record("create_group", h.api, {name, kind.value_or("none")});
  }
  void leave_group(const app::WorkerHandles& h, std::int64_t group_id) override {
    record("leave_group", h.api, {std::to_string(group_id)});
  }
  void save_profile(const app::WorkerHandles& h, nlohmann::json body) override {
    record("save_profile", h.api, {body.dump()});
  }
  void account_sign_in(const app::WorkerHandles& h, std::string mode, std::string email, std::string password,
                       bool keep_guest) override {
    record("account_sign_in", h.api, {mode, email, password, fmt::format("{}", keep_guest)});
  }
  // A launch without a channel is recorded as "standby". The fields are read before the launch is
  // moved into launches; the other way round they would be read from a moved-from object.
  void start_call(calls::CallLaunch launch) override {
    record("start_call", launch.api,
           {launch.channel ? std::to_string(*launch.channel) : "standby", launch.title, launch.route});
    launches.push_back(std::move(launch));
  }
  void list_devices(const app::WorkerHandles& h) override { record("list_devices", h.api, {}); }

  // Returns copies in the order of starting, which stay valid when spawns is cleared or grows.
  // Empty when no such worker was started.
  std::vector<Spawn> named(const std::string& worker) const {
    std::vector<Spawn> out;
    for (const auto& s : spawns) {
      if (s.worker == worker) out.push_back(s);
    }
    return out;
  }

  std::vector<Spawn> spawns;
  // The full inputs in the order of starting, for what the text arguments leave out. Clearing
  // spawns doesn't clear this list or launches.
  std::vector<svc::LiveSessionInputs> lives;
  std::vector<calls::CallLaunch> launches;
  std::optional<svc::ApiClient> logout_client;

 private:
  // The token is copied out at the time of the call, so a later change to the session doesn't
  // alter what was recorded.
  void record(std::string worker, const svc::ApiClient& client, std::vector<std::string> args) {
    // Has to copy the name before the last line moves it into the entry.
    log_->push_back(worker);
    std::optional<std::string> token;
    if (client.session) token = svc::session_token(client);
    spawns.push_back({std::move(worker), std::move(args), std::move(token)});
  }
  std::shared_ptr<Log> log_;
};

// A private settings folder, the interface language reset, and a ChatApp on demand.
class ChatAppTest : public ::testing::Test {
 protected:
  // Variables that were set are remembered and the others are left out of the map, which is how
  // TearDown tells "restore" from "unset".
  void SetUp() override {
    for (const char* name : {"APPDATA", "QUORB_SERVER", "XDG_CONFIG_HOME"}) {
      if (const char* v = std::getenv(name)) saved_env_[name] = v;
    }
    ::unsetenv("QUORB_SERVER");
    // Process id and test name together keep test processes that run side by side out of each
    // other's folders.
    root_ = std::filesystem::temp_directory_path() /
            fmt::format("quorb-chatapp-{}-{}", ::getpid(),
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier run under the same process id would otherwise feed old settings
    // to this test.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    ::setenv("APPDATA", root_.c_str(), 1);
    // The language outlives a single app, so each test starts and ends in the non-Hebrew state.
    i18n::set_ui_hebrew(false);
  }
  void TearDown() override {
    // First, while the private folder and its variable are still in place, so that whatever the
    // app does while it is destroyed can't reach the real settings.
    app_.reset();
    i18n::set_ui_hebrew(false);
    for (const char* name : {"APPDATA", "QUORB_SERVER", "XDG_CONFIG_HOME"}) {
      if (auto it = saved_env_.find(name); it != saved_env_.end()) {
        ::setenv(name, it->second.c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
    std::filesystem::remove_all(root_);
  }

  // Call it before make_app for a value the app should find when it starts.
  static void put_setting(const std::string& key, const std::string& value) {
    app::write_setting(key, value);
  }

  // A second call replaces the app, so references from an earlier call dangle. The new app is
  // created before the old one is destroyed. The fakes are shared by all apps of a test, so their
  // log and lists go on growing.
  app::ChatApp& make_app(std::vector<std::string> args = {}, bool os_hebrew = false) {
    app::AppSetup setup;
    setup.ui = ui;
    setup.desktop = desktop;
    setup.workers = workers;
    setup.args = std::move(args);
    // Fixed, so that nothing a test compares depends on the real process id.
    setup.process_id = 29;
    setup.os_ui_is_hebrew = [this, os_hebrew] {
      log->push_back("os-language");
      return os_hebrew;
    };
    app_ = app::ChatApp::create(std::move(setup));
    return *app_;
  }

  // A ChatApp that has gone through its start and holds a signed-in user.
  app::ChatApp& signed_in_app(std::int64_t my_id = 1) {
    // The sign-in event is handled directly rather than through the channel. Afterwards spawns and
    // the log are emptied, so a test sees only what it causes itself; lives and launches keep
    // their entries.
    auto& a = make_app();
    a.handle_event(svc::AppEvent::SignedIn{user(my_id, "me")}, true);
    workers->spawns.clear();
    log->clear();
    return a;
  }

  // The handle is the same text as the name.
  static svc::User user(std::int64_t id, std::string name) {
    svc::User u;
    u.id = id;
    u.name = std::move(name);
    u.handle = u.name;
    return u;
  }
  // The author defaults to 2, someone other than the user 1 of signed_in_app, so the message
  // counts as one from another person.
  static svc::Message message(std::int64_t id, std::int64_t channel, std::int64_t author = 2) {
    svc::Message m;
    m.id = id;
    m.channel_id = channel;
    m.author_id = author;
    m.content = fmt::format("m{}", id);
    return m;
  }
  static svc::Channel channel(std::int64_t id, std::string kind = "text", std::int64_t position = 0) {
    svc::Channel c;
    c.id = id;
    c.kind = std::move(kind);
    c.position = position;
    c.name = fmt::format("c{}", id);
    return c;
  }
  // Without a name the group is called after its id: 5 becomes "g5".
  static svc::Server group(std::int64_t id, std::vector<svc::Channel> channels = {}, std::string name = "") {
    svc::Server s;
    s.id = id;
    s.name = name.empty() ? fmt::format("g{}", id) : std::move(name);
    s.channels = std::move(channels);
    return s;
  }
  static svc::Dm dm(std::int64_t id, std::vector<std::int64_t> people, std::int64_t last_id = 0) {
    svc::Dm d;
    d.id = id;
    d.users = std::move(people);
    d.last_id = last_id;
    return d;
  }
  static app::PendingUpload upload(std::uint64_t id, std::string name) {
    app::PendingUpload u;
    u.id = id;
    u.name = std::move(name);
    return u;
  }
  // Reduces a list to its ids, so one comparison checks both content and order.
  static std::vector<std::int64_t> ids(const std::vector<svc::Message>& list) {
    std::vector<std::int64_t> out;
    for (const auto& m : list) out.push_back(m.id);
    return out;
  }

  // Has to stay above the fakes: members are initialised in the order of declaration, and each
  // fake copies this pointer.
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<RecordingUi> ui = std::make_shared<RecordingUi>(log);
  std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>(log);
  std::shared_ptr<SpyWorkers> workers = std::make_shared<SpyWorkers>(log);
  std::filesystem::path root_;

 private:
  std::map<std::string, std::string> saved_env_;
  std::unique_ptr<app::ChatApp> app_;
};

}  // namespace apptest
