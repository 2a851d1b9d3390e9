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
#include "tests/support/idle_workers.hpp"

namespace {

app::ChatApp& signed_in_app() {
  static app::ChatApp* a = [] {
    // Settings go to a private folder, never to the user's own.
    char folder[] = "/tmp/quorb-live-fuzz-XXXXXX";
    if (::mkdtemp(folder)) ::setenv("APPDATA", folder, 1);
    app::AppSetup setup;
    setup.workers = std::make_shared<support::IdleWorkers>();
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
