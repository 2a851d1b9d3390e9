// The dialogs' own requests through the shipped workers against the stand-in service: the user
// search, creating a group and leaving one, each answered by the event the dialogs wait for.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/chat_app.hpp"
#include "app/settings.hpp"
#include "tests/support/standin.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Applies events as the frame loop would until `done` holds or time runs out; every event is
// shown to `seen` first.
template <class Done, class Seen>
bool pump(app::ChatApp& a, Done done, Seen seen) {
  const auto until = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    if (auto event = a.events_rx.recv_for(100ms)) {
      seen(*event);
      a.handle_event(std::move(*event), true);
    }
  }
  return done();
}

TEST(DialogWorkers, SearchCreateAndLeaveThroughTheServiceWorkers) {
  quorb_test::StandIn service;
  ASSERT_FALSE(service.url().empty()) << "the stand-in did not start";
  const auto root = std::filesystem::temp_directory_path() / fmt::format("quorb-dialog-e2e-{}", ::getpid());
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  ::setenv("APPDATA", root.c_str(), 1);
  ::setenv("QUORB_SERVER", service.url().c_str(), 1);

  const auto eve = service.call("POST", "/_test/users", {{"name", "Eve"}, {"handle", "eve"}});
  const auto noa = service.call("POST", "/_test/users", {{"name", "Noa Levi"}, {"handle", "noa"}});
  const auto my_id = eve["user"]["id"].get<std::int64_t>();
  const auto noa_id = noa["user"]["id"].get<std::int64_t>();
  const auto theirs =
      service.call("POST", "/_test/servers",
                   {{"owner", noa_id}, {"name", "Chess club"}, {"members", json::array({my_id})}});
  const auto theirs_id = theirs["server"]["id"].get<std::int64_t>();
  app::write_setting("session", eve["token"].get<std::string>());
  app::write_setting("lang", "en");

  auto chat = app::ChatApp::create(app::AppSetup{});
  auto& a = *chat;
  const auto nothing = [](const svc::AppEvent&) {};
  ASSERT_TRUE(pump(
      a, [&] { return a.me.has_value(); }, nothing));

  // The search answers with the query as it was sent, the signed-in user left out by the dialog.
  std::optional<svc::AppEvent::UsersFound> found;
  a.dialog = ui::Dialog::NewMessage{};
  a.start_user_search("noa");
  ASSERT_TRUE(pump(
      a, [&] { return found.has_value(); },
      [&](const svc::AppEvent& e) {
        if (const auto* f = std::get_if<svc::AppEvent::UsersFound>(&e.payload)) found = *f;
      }));
  EXPECT_EQ(found->query, "noa");
  ASSERT_EQ(found->users.size(), 1u);
  EXPECT_EQ(found->users[0].id, noa_id);
  const auto* form = ui::open_dialog_as<ui::Dialog::NewMessage>(a.dialog);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->found_for, "noa");

  // A new calls-only group comes back as ServerAdded, which closes the dialog and selects it.
  a.dialog = ui::Dialog::AddGroup{};
  a.start_create_group("Standup", std::string("call"));
  ASSERT_TRUE(pump(
      a, [&] { return !a.dialog.has_value(); }, nothing));
  ASSERT_EQ(a.selection.kind, app::Selection::Kind::Group);
  const auto created = std::ranges::find(a.servers, a.selection.id, &svc::Server::id);
  ASSERT_NE(created, a.servers.end());
  EXPECT_EQ(created->name, "Standup");
  EXPECT_EQ(created->special, std::optional<std::string>("call"));

  // Leaving answers ActionDone without a text; the stand-in no longer counts the user a member.
  bool done = false;
  a.start_leave_group(theirs_id);
  ASSERT_TRUE(pump(
      a, [&] { return done; },
      [&](const svc::AppEvent& e) {
        if (const auto* d = std::get_if<svc::AppEvent::ActionDone>(&e.payload)) {
          EXPECT_FALSE(d->text);
          done = true;
        }
        EXPECT_FALSE(std::holds_alternative<svc::AppEvent::ActionFailed>(e.payload));
      }));
  const auto state = service.call("GET", "/_test/state");
  for (const auto& g : state["servers"]) {
    if (g["id"] == theirs_id) {
      for (const auto& m : g["members"]) EXPECT_NE(m, my_id);
    }
  }

  // A refusal comes back as the failure the confirmation's flash line shows.
  std::optional<std::string> refused;
  a.start_leave_group(999'999'999);
  ASSERT_TRUE(pump(
      a, [&] { return refused.has_value(); },
      [&](const svc::AppEvent& e) {
        if (const auto* f = std::get_if<svc::AppEvent::ActionFailed>(&e.payload)) refused = f->error;
      }));
  EXPECT_EQ(*refused, "group not found");

  a.sign_out();
  std::this_thread::sleep_for(300ms);
  std::filesystem::remove_all(root);
}

}  // namespace
