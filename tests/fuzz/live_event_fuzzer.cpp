// Feeds arbitrary bytes, read as one JSON frame, to the application object's handling of live
// events, signed in, with workers that start nothing and a fixed clock, so that every kind of
// event and its numbers (channel keys, "since" times near the bounds) are reachable.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/chat_app.hpp"

namespace {

class NoWorkers : public app::AppWorkers {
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
  void invite_preview(const app::WorkerHandles&, std::string) override {}
  void pin_join(const app::WorkerHandles&, std::string) override {}
  void api_call(const app::WorkerHandles&, std::string, std::string) override {}
  void api_action(const app::WorkerHandles&, std::string, std::string, std::optional<nlohmann::json>,
                  std::optional<std::string>, bool) override {}
  void file_picker(const app::WorkerHandles&, svc::PictureTarget, std::int64_t) override {}
  void upload_picture(const app::WorkerHandles&, svc::PictureTarget, std::int64_t,
                      std::filesystem::path) override {}
  void upload_file(const app::WorkerHandles&, std::filesystem::path, std::string, std::uint64_t,
                   std::uint64_t) override {}
  void send_message(const app::WorkerHandles&, std::int64_t, std::string, nlohmann::json) override {}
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

app::ChatApp& signed_in_app() {
  static app::ChatApp* a = [] {
    // Settings go to a private folder, never to the user's own.
    char folder[] = "/tmp/quorb-live-fuzz-XXXXXX";
    if (::mkdtemp(folder)) ::setenv("APPDATA", folder, 1);
    app::AppSetup setup;
    setup.workers = std::make_shared<NoWorkers>();
    setup.os_ui_is_hebrew = [] { return false; };
    auto made = app::ChatApp::create(std::move(setup));
    svc::User me;
    me.id = 1;
    me.name = "me";
    me.handle = "me";
    made->handle_event(svc::AppEvent::SignedIn{me}, true);
    made->utc_now_ms = [] { return std::int64_t{1'800'000'000'000}; };
    return made.release();  // lives for the whole run
  }();
  return *a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& a = signed_in_app();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto frame = nlohmann::json::parse(text, nullptr, false);
  if (frame.is_discarded()) return 0;
  a.handle_live_event(frame, true);
  a.handle_live_event(frame, false);
  return 0;
}
