// The settings dialog of a signed-in application object, drawn by its real frame with the real
// workers, against the stand-in service: a save changes the profile, a refused one shows the
// service's text on the dialog's error line, and a guest signs in to an account.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/chat_app.hpp"
#include "app/settings.hpp"
#include "dialogs/menus.hpp"
#include "tests/support/frames_until.hpp"
#include "tests/support/screen_harness.hpp"
#include "tests/support/standin.hpp"
#include "ui/dialog.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Points into the open dialog, and is null when there is none or another kind is open. Callers
// look it up again at each use instead of keeping it, since frames and events between uses may
// close or replace the dialog.
ui::SettingsForm* settings_form(app::ChatApp& a) {
  auto* s = ui::open_dialog_as<ui::Dialog::Settings>(a.dialog);
  return s ? &s->form : nullptr;
}

// A fresh service state and settings folder for one test.
std::filesystem::path fresh_start(quorb_test::StandIn& service) {
  service.call("POST", "/_test/reset");
  // The process id and the test's name keep apart the folders of parallel runs and of the two
  // tests in one process. The caller removes the folder at its end.
  const auto root = std::filesystem::temp_directory_path() /
                    fmt::format("quorb-settings-e2e-{}-{}", ::getpid(),
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  ::setenv("APPDATA", root.c_str(), 1);
  ::setenv("QUORB_SERVER", service.url().c_str(), 1);
  return root;
}

// Nothing the program sent was refused, but for the refusals the test asked for.
void expect_no_other_refusals(quorb_test::StandIn& service, const std::string& method,
                              const std::string& path, int status) {
  // A refusal is excused only when method, path and status all match: a 409 to PATCH /api/me
  // passes where that is expected, a 401 on the same path does not. It does not check that the
  // expected refusal happened; the tests do that through the form's error.
  const auto refused = service.call("GET", "/_test/requests?refused=1");
  for (const auto& r : refused["requests"]) {
    if (r["method"] == method && r["path"] == path && r["status"] == status) continue;
    // Does not stop the loop, so each unexpected refusal is listed.
    ADD_FAILURE() << r["method"].get<std::string>() << " " << r["path"].get<std::string>() << ": "
                  << r["status"] << " " << r.value("error", json(nullptr));
  }
}

TEST(SettingsEndToEnd, SaveChangesTheProfileAndARefusalShowsOnTheErrorLine) {
  auto& service = quorb_test::shared_standin();
  ASSERT_FALSE(service.url().empty()) << "the stand-in did not start";
  const auto root = fresh_start(service);

  const auto eve = service.call("POST", "/_test/users", {{"name", "Eve"}, {"handle", "eve"}});
  service.call("POST", "/_test/users", {{"name", "Bob"}, {"handle", "bob"}});
  const auto eve_id = eve["user"]["id"].get<std::int64_t>();
  // Has to be written before the application object is created, which signs in with the stored
  // session.
  app::write_setting("session", eve["token"].get<std::string>());
  app::write_setting("lang", "en");

  auto chat = app::ChatApp::create(app::AppSetup{});
  auto& a = *chat;
  screentest::Frames f;
  const auto run = [&] { f.frame([&](tk::Context& c) { a.run_frame(c); }); };
  ASSERT_TRUE(support::app_frames_until(f, a, [&] { return a.me.has_value(); }));
  ASSERT_EQ(a.me->id, eve_id);

  dialogs::open_settings(a, 0);
  run();
  run();
  ASSERT_TRUE(settings_form(a));
  // The fields are set on the form directly instead of being typed. The spaces around the username
  // are deliberate: the request body below still has them while the profile comes back without,
  // which shows where the trimming happens.
  settings_form(a)->name = "Eve K";
  settings_form(a)->handle = " eve_k ";
  settings_form(a)->color = 5;
  // Empties the request log, so that the count of one for /api/me below covers the save and
  // nothing sent while starting.
  service.call("DELETE", "/_test/requests");
  ASSERT_TRUE(f.click_with(ui::WidgetKey("pf-save"), run));
  ASSERT_TRUE(support::app_frames_until(f, a, [&] { return a.me->name == "Eve K"; }));
  EXPECT_EQ(a.me->handle, "eve_k") << "the service trims the username";
  EXPECT_EQ(a.me->color, 5);
  ASSERT_TRUE(settings_form(a)) << "the dialog stays open";
  EXPECT_FALSE(settings_form(a)->busy);
  ASSERT_TRUE(a.flash);
  EXPECT_EQ(a.flash->text, "Profile saved");
  const auto sent = service.call("GET", "/_test/requests?path=/api/me");
  ASSERT_EQ(sent["requests"].size(), 1u);
  EXPECT_EQ(sent["requests"][0]["method"], "PATCH");
  // Compared as parsed JSON, so the order of the keys in the body does not matter.
  EXPECT_EQ(json::parse(sent["requests"][0]["body"].get<std::string>()),
            (json{{"name", "Eve K"}, {"color", 5}, {"handle", " eve_k "}}));

  // Someone else's username is refused; the text lands on the error line and the form stays.
  settings_form(a)->handle = "bob";
  ASSERT_TRUE(f.click_with(ui::WidgetKey("pf-save"), run));
  // The form is tested for null in each round, since the condition runs between frames and would
  // otherwise read through a closed dialog.
  ASSERT_TRUE(
      support::app_frames_until(f, a, [&] { return settings_form(a) && !settings_form(a)->error.empty(); }));
  EXPECT_EQ(settings_form(a)->error, "that username is taken");
  EXPECT_FALSE(settings_form(a)->busy);
  EXPECT_EQ(settings_form(a)->handle, "bob");
  // The error may have been set after the last frame was drawn, so one more frame puts it in the
  // record searched next.
  run();
  const auto line = f.record().text("that username is taken");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->color, f.palette().danger);
  // A refused save must leave the signed-in profile as the first save made it.
  EXPECT_EQ(a.me->handle, "eve_k");

  expect_no_other_refusals(service, "PATCH", "/api/me", 409);

  // The folder goes last, because APPDATA still points at it while the application object signs
  // out.
  a.sign_out();
  std::this_thread::sleep_for(300ms);
  std::filesystem::remove_all(root);
}

TEST(SettingsEndToEnd, AGuestSignsInToAnAccountFromTheAccountTab) {
  auto& service = quorb_test::shared_standin();
  ASSERT_FALSE(service.url().empty()) << "the stand-in did not start";
  const auto root = fresh_start(service);
  const auto dana =
      service.call("POST", "/_test/users",
                   {{"name", "Dana"}, {"email", "dana@example.com"}, {"password", "correct-horse"}});
  const auto guest = service.call("POST", "/_test/users", {{"name", "Guest 7"}, {"guest", true}});
  app::write_setting("session", guest["token"].get<std::string>());
  app::write_setting("lang", "en");

  auto chat = app::ChatApp::create(app::AppSetup{});
  auto& a = *chat;
  screentest::Frames f;
  const auto run = [&] { f.frame([&](tk::Context& c) { a.run_frame(c); }); };
  // Draws before clicking, so that form changes made just before are on screen when the widget is
  // looked up by its key.
  const auto click = [&](const ui::WidgetKey& key) {
    run();
    run();
    return f.click_with(key, run);
  };
  ASSERT_TRUE(support::app_frames_until(f, a, [&] { return a.me.has_value(); }));
  ASSERT_TRUE(a.me->guest);

  dialogs::open_settings(a, 1);
  // Switches the tab's mode; from here "acc-go" posts to /api/login, as the request log shows at
  // the end.
  ASSERT_TRUE(click(ui::WidgetKey("acc-mode", 1)));
  ASSERT_TRUE(settings_form(a));
  settings_form(a)->email = "dana@example.com";
  settings_form(a)->password = "wrong-horse";
  ASSERT_TRUE(click(ui::WidgetKey("acc-go")));
  // Relies on the click having already marked the form busy; if it had not, the wait would end at
  // once and the error would be read before the answer came.
  ASSERT_TRUE(support::app_frames_until(f, a, [&] { return settings_form(a) && !settings_form(a)->busy; }));
  EXPECT_EQ(settings_form(a)->error, "wrong email or password");
  run();
  EXPECT_TRUE(f.record().text("wrong email or password"));

  // Only the password is replaced: the address stays in the form after the refusal and is sent
  // again.
  settings_form(a)->password = "correct-horse";
  ASSERT_TRUE(click(ui::WidgetKey("acc-go")));
  // The guest is already in `me`, so waiting for any value would end at once; the id tells when
  // the account has taken over.
  ASSERT_TRUE(support::app_frames_until(
      f, a, [&] { return a.me && a.me->id == dana["user"]["id"].get<std::int64_t>(); }));
  EXPECT_FALSE(a.dialog) << "the switch closes the dialog";
  EXPECT_FALSE(a.me->guest);
  EXPECT_NE(app::read_setting("session"), guest["token"].get<std::string>()) << "the new session is kept";
  const auto logins = service.call("GET", "/_test/requests?path=/api/login");
  // One refused attempt and one accepted, in the order sent, so index 1 is the accepted one.
  ASSERT_EQ(logins["requests"].size(), 2u);
  // The one address typed goes out as both email and username.
  EXPECT_EQ(json::parse(logins["requests"][1]["body"].get<std::string>()),
            (json{{"email", "dana@example.com"},
                  {"username", "dana@example.com"},
                  {"password", "correct-horse"},
                  {"keep_guest", true}}));
  // The wrong password accounts for the 401; any other refusal since the reset fails the test.
  expect_no_other_refusals(service, "POST", "/api/login", 401);

  a.sign_out();
  std::this_thread::sleep_for(300ms);
  std::filesystem::remove_all(root);
}

}  // namespace
