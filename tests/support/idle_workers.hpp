/*
 * Satisfies the application's two hook interfaces with empty bodies, so a request made through
 * them ends inside the call itself. The worker half drops its arguments and writes nothing back
 * through the handles, so no result, error or completion follows from here. The desktop half
 * answers with fixed values. Neither class has fields of its own, so calls may come in any order
 * and repeat without changing a later answer.
 */
#pragma once
// Hooks for a ChatApp that must start nothing: no worker threads, no tray, no start-up entry.
// The screens gallery and the benchmarks fill the application by hand instead.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/app_hooks.hpp"

namespace support {

// State that the caller sets while awaiting a worker is not cleared from here; whoever fills the
// application must set the finished state too. A changed signature in the base breaks the build
// here because of override.
class IdleWorkers final : public app::AppWorkers {
 public:
  void fetch_me(const app::WorkerHandles&) override {}
  void sign_in(const app::WorkerHandles&, std::string, std::string, std::string, std::string, std::int64_t,
               bool, bool) override {}
  void logout(svc::ApiClient) override {}
  void fetch_country(const app::WorkerHandles&) override {}
  void load_messages(const app::WorkerHandles&, std::string, std::int64_t, bool) override {}
  void mark_read(const app::WorkerHandles&, std::int64_t, std::int64_t) override {}
  void open_dm(const app::WorkerHandles&, std::int64_t) override {}
  void join_by_invite(const app::WorkerHandles&, std::string) override {}
  void pin_join(const app::WorkerHandles&, std::string) override {}
  void invite_preview(const app::WorkerHandles&, std::string) override {}
  void api_call(const app::WorkerHandles&, std::string, std::string) override {}
  void api_action(const app::WorkerHandles&, std::string, std::string, std::optional<nlohmann::json>,
                  std::optional<std::string>, bool) override {}
  // Opens no dialog and hands on no path, so no upload follows from this call.
  void file_picker(const app::WorkerHandles&, svc::PictureTarget, std::int64_t) override {}
  void upload_picture(const app::WorkerHandles&, svc::PictureTarget, std::int64_t,
                      std::filesystem::path) override {}
  void upload_file(const app::WorkerHandles&, std::filesystem::path, std::string, std::uint64_t,
                   std::uint64_t) override {}
  void send_message(const app::WorkerHandles&, std::int64_t, std::string, nlohmann::json) override {}
  // The inputs are taken by value and discarded, so no session outlives the call.
  void live_session(svc::LiveSessionInputs) override {}
  void verify_email(const app::WorkerHandles&, std::string) override {}
  void resend_code(const app::WorkerHandles&, std::string, bool) override {}
  void invite_friend(const app::WorkerHandles&, std::string, std::int64_t, std::int64_t) override {}
  void reset_invite(const app::WorkerHandles&, std::int64_t) override {}
  void user_search(const app::WorkerHandles&, std::string) override {}
  void create_group(const app::WorkerHandles&, std::string, std::optional<std::string>) override {}
  void leave_group(const app::WorkerHandles&, std::int64_t) override {}
  void save_profile(const app::WorkerHandles&, nlohmann::json) override {}
  void account_sign_in(const app::WorkerHandles&, std::string, std::string, std::string, bool) override {}
  void start_call(calls::CallLaunch) override {}
  void list_devices(const app::WorkerHandles&) override {}
};

class IdleDesktop final : public app::DesktopHooks {
 public:
  // Gives back a value-initialised Tray without starting a thread.
  Tray start_tray_thread() override { return {}; }
  bool autostart_enabled() override { return false; }
  // The choice is not stored: after set_autostart(true), autostart_enabled() still returns false.
  void set_autostart(bool) override {}
};

}  // namespace support
