// The application object against the stand-in service: a stored session is checked, the live
// session delivers "ready", a channel is opened and its history paged back.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/chat_app.hpp"
#include "app/settings.hpp"
#include "service/http_agent.hpp"
#include "tests/support/standin.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

using quorb_test::StandIn;

// Applies events as the frame loop would, each shown to `seen` first, until `done` holds or
// time runs out.
template <class Done, class Seen>
bool pump(app::ChatApp& a, Done done, Seen seen, std::chrono::seconds limit = 15s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    if (auto event = a.events_rx.recv_for(100ms)) {
      seen(*event);
      a.handle_event(std::move(*event), true);
    }
  }
  return done();
}
template <class Done>
bool pump(app::ChatApp& a, Done done) {
  return pump(a, done, [](const svc::AppEvent&) {});
}

// The service's values as the stand-in sends them by default, and as irregular as the real
// service may make them: ids a double cannot hold, records in array form without their
// default members, "user" events without presence.
struct ServiceValues {
  const char* name;
  const char* config;
};

void PrintTo(const ServiceValues& values, std::ostream* out) {
  *out << values.name;
}

class ChatAppEndToEnd : public ::testing::TestWithParam<ServiceValues> {};

INSTANTIATE_TEST_SUITE_P(
    Values, ChatAppEndToEnd,
    ::testing::Values(ServiceValues{"regular", R"({"page_size": 5})"},
                      ServiceValues{"irregular", R"({"page_size": 5, "big_ids": true, "records": "array",
                                     "sparse": true, "mixed_case": true, "user_online": false})"}),
    [](const auto& info) { return std::string(info.param.name); });

// One stand-in for the process: the program computes its base address once.
StandIn& shared_service() {
  static StandIn service;
  return service;
}

TEST_P(ChatAppEndToEnd, StoredSessionReadyAndHistoryPages) {
  auto& service = shared_service();
  ASSERT_FALSE(service.url().empty()) << "the stand-in did not start";
  service.call("POST", "/_test/reset");

  const auto root = std::filesystem::temp_directory_path() / fmt::format("quorb-chatapp-e2e-{}", ::getpid());
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  ::setenv("APPDATA", root.c_str(), 1);
  ::setenv("QUORB_SERVER", service.url().c_str(), 1);

  service.call("POST", "/_test/config", json::parse(GetParam().config));
  const auto seeded = service.call("POST", "/_test/users", {{"name", "Eve"}, {"handle", "eve"}});
  const auto my_id = seeded["user"]["id"].get<std::int64_t>();
  const auto group = service.call("POST", "/_test/servers",
                                  {{"owner", my_id},
                                   {"name", "Book club"},
                                   {"channels", json::array({{{"kind", "voice"}, {"name", "Talk"}},
                                                             {{"kind", "text"}, {"name", "general"}}})}});
  const auto group_id = group["server"]["id"].get<std::int64_t>();
  std::int64_t channel_id = 0;
  for (const auto& c : group["server"]["channels"]) {
    if (c["kind"] == "text") channel_id = c["id"].get<std::int64_t>();
  }
  ASSERT_NE(channel_id, 0);
  json batch = json::array();
  for (int i = 1; i <= 8; ++i) {
    batch.push_back({{"channel", channel_id}, {"author", my_id}, {"content", fmt::format("note {}", i)}});
  }
  service.call("POST", "/_test/messages", {{"messages", batch}, {"silent", true}});
  app::write_setting("session", seeded["token"].get<std::string>());
  app::write_setting("lang", "en");

  app::AppSetup setup;
  auto chat = app::ChatApp::create(std::move(setup));
  auto& a = *chat;
  EXPECT_TRUE(a.checking_session);
  json ready;
  const auto note_ready = [&](const svc::AppEvent& event) {
    const auto* live = std::get_if<svc::AppEvent::LiveEvent>(&event.payload);
    if (live && live->frame.is_object() && live->frame.value("t", "") == "ready") ready = live->frame;
  };

  ASSERT_TRUE(pump(
      a, [&] { return a.me.has_value(); }, note_ready));
  EXPECT_EQ(a.me->id, my_id);
  EXPECT_FALSE(a.checking_session);
  EXPECT_TRUE(a.live_started);

  // "ready" arrives over the live session; the live-event table is not applied here, so the
  // groups are taken from the frame the way it would.
  ASSERT_TRUE(pump(
      a, [&] { return !ready.is_null(); }, note_ready));
  EXPECT_TRUE(a.live_connected);
  auto servers = svc::read_server_list(ready["servers"]);
  ASSERT_TRUE(servers.has_value());
  a.servers = std::move(*servers);

  a.select_server(group_id, false, 0);
  EXPECT_EQ(a.open_channel, channel_id);
  ASSERT_TRUE(pump(a, [&] { return a.messages.contains(channel_id) && !a.messages[channel_id].empty(); }));
  ASSERT_EQ(a.messages[channel_id].size(), 5u);
  EXPECT_EQ(a.messages[channel_id].front().content, "note 4");
  EXPECT_EQ(a.messages[channel_id].back().content, "note 8");
  EXPECT_TRUE(a.has_older[channel_id]);
  EXPECT_TRUE(a.scroll_to_bottom);

  a.load_older_messages(channel_id);
  ASSERT_TRUE(pump(a, [&] { return !a.older_loading.contains(channel_id); }));
  ASSERT_EQ(a.messages[channel_id].size(), 8u);
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_EQ(a.messages[channel_id][i].content, fmt::format("note {}", i + 1));
  EXPECT_FALSE(a.has_older[channel_id]);

  // The newest page marked the channel read up to its last message.
  const auto newest = a.messages[channel_id].back().id;
  EXPECT_EQ(a.read_positions[channel_id], newest);
  bool marked = false;
  for (int i = 0; i < 50 && !marked; ++i) {
    const auto reads =
        service.call("GET", fmt::format("/_test/requests?path=/api/channels/{}/read", channel_id));
    marked = !reads["requests"].empty() && !reads["requests"][0]["status"].is_null();
    if (!marked) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(marked);

  // Sign-out stops the live session and forgets the stored session.
  const auto flag = a.stop_flag;
  a.sign_out();
  EXPECT_TRUE(flag->load());
  EXPECT_FALSE(app::read_setting("session").has_value());
  // Let the live-session thread see its flag before the process ends.
  std::this_thread::sleep_for(600ms);
  bool logged_out = false;
  for (int i = 0; i < 50 && !logged_out; ++i) {
    const auto logout = service.call("GET", "/_test/requests?path=/api/logout");
    logged_out = !logout["requests"].empty() && !logout["requests"][0]["status"].is_null();
    if (!logged_out) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(logged_out);

  // The stand-in refuses what the real service would; nothing the program sent was refused.
  const auto refused = service.call("GET", "/_test/requests?refused=1");
  for (const auto& r : refused["requests"])
    ADD_FAILURE() << r["method"].get<std::string>() << " " << r["path"].get<std::string>() << ": "
                  << r["status"] << " " << r.value("error", json(nullptr));

  std::filesystem::remove_all(root);
}

}  // namespace
