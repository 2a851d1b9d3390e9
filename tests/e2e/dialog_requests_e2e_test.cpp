// What the dialogs and sign-out of a signed-in application object send, drawn by its real frame
// with the real workers against the stand-in service, which records every request: the channel
// dialogs open with the current text, the Join tab sends exactly the typed code, a new group icon
// is sent once, and a ring ends with the session it belongs to.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/chat_app.hpp"
#include "app/settings.hpp"
#include "dialogs/group_settings_dialog.hpp"
#include "images/png_encoder.hpp"
#include "tests/support/frames_until.hpp"
#include "tests/support/screen_harness.hpp"
#include "tests/support/standin.hpp"
#include "ui/dialog.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Only the two sound hooks are replaced; the others keep the behaviour of the base class. The flag
// holds a state, not a count, so starting twice and stopping once leaves it false.
class RecordingWindow : public app::WindowHooks {
 public:
  void start_ringtone() override { sounding = true; }
  void stop_sound() override { sounding = false; }
  bool sounding = false;
};

// A fresh service with Eve signed in through her stored session, drawn frame by frame.
class DialogRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(service.url().empty()) << "the stand-in did not start";
    service.call("POST", "/_test/reset");
    root = std::filesystem::temp_directory_path() /
           fmt::format("quorb-dialog-requests-{}-{}", ::getpid(),
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    ::setenv("APPDATA", root.c_str(), 1);
    ::setenv("QUORB_SERVER", service.url().c_str(), 1);
    const auto eve = service.call("POST", "/_test/users",
                                  {{"name", "Eve"}, {"handle", "eve"}, {"email", "eve@example.com"}});
    eve_id = eve["user"]["id"].get<std::int64_t>();
    // The token is only kept here. Tests seed their groups first and then call start(), so the
    // application finds them when it signs in.
    eve_token = eve["token"].get<std::string>();
  }
  void TearDown() override {
    // A test may already have ended the session itself, and then there is nothing to sign out of.
    // The application goes before the directory that holds its settings.
    if (chat && chat->me) chat->sign_out();
    chat.reset();
    std::this_thread::sleep_for(200ms);
    std::filesystem::remove_all(root);
  }

  // Stores the session, creates the application and draws frames until it is signed in and live.
  // The reference it returns dies with `chat`, so it must not be used after a reset or another
  // start().
  app::ChatApp& start() {
    app::write_setting("session", eve_token);
    app::write_setting("lang", "en");
    chat = app::ChatApp::create(app::AppSetup{});
    chat->window_hooks = window;
    // ASSERT macros need a function that returns void, so a failure here is recorded and the test
    // goes on.
    EXPECT_TRUE(until([&] { return chat->me && chat->live_connected; }));
    return *chat;
  }
  void run() {
    f.frame([&](tk::Context& c) { chat->run_frame(c); });
  }
  // Conditions are checked between frames of the whole application, so they may read its state
  // directly or ask the service for its records.
  bool until(const std::function<bool()>& done, std::chrono::seconds limit = 15s) {
    return support::app_frames_until(f, *chat, done, limit);
  }
  // The pointer rests on the widget for two frames, then presses and releases.
  bool click(const ui::WidgetKey& key) {
    run();
    run();
    return f.click_with(key, [&] { run(); });
  }
  json requests(const std::string& method, const std::string& path) {
    return service.call("GET", fmt::format("/_test/requests?method={}&path={}", method, path))["requests"];
  }

  quorb_test::StandIn& service = quorb_test::shared_standin();
  std::filesystem::path root;
  std::int64_t eve_id = 0;
  std::string eve_token;
  std::unique_ptr<app::ChatApp> chat;
  // The fixture shares ownership with the application, so the flag can be read whatever becomes of
  // `chat`.
  std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
  screentest::Frames f;
};

TEST_F(DialogRequests, RenameAndEditTopicSavedAtOnceKeepTheOldText) {
  const auto seeded = service.call("POST", "/_test/servers",
                                   {{"owner", eve_id},
                                    {"name", "Chess club"},
                                    {"channels", {{{"name", "openings"}, {"topic", "Only the Sicilian"}}}}});
  const auto group_id = seeded["server"]["id"].get<std::int64_t>();
  const auto channel_id = seeded["server"]["channels"][0]["id"].get<std::int64_t>();
  auto& a = start();
  ASSERT_TRUE(until([&] { return !a.servers.empty(); }));
  a.select_server(group_id, true, channel_id);

  struct Case {
    const char* entry;
    const char* sent;
  };
  for (const Case c :
       {Case{"c-rename", R"({"name":"openings"})"}, Case{"c-topic", R"({"topic":"Only the Sicilian"})"}}) {
    SCOPED_TRACE(c.entry);
    // Clearing the log for each case lets the count of one below stand for this save alone.
    service.call("DELETE", "/_test/requests");
    ASSERT_TRUE(click(ui::WidgetKey("ch-gear", static_cast<std::uint64_t>(channel_id))));
    ASSERT_TRUE(click(ui::WidgetKey("menu", c.entry)));
    ASSERT_TRUE(a.dialog);
    ASSERT_TRUE(click(ui::WidgetKey("ch-save")));
    ASSERT_TRUE(until([&] { return !a.dialog; })) << "the save succeeds and closes the dialog";
    const auto sent = requests("PATCH", fmt::format("/api/channels/{}", channel_id));
    ASSERT_EQ(sent.size(), 1u);
    // Comparing parsed JSON ignores spacing but not extra members: a rename must send the name and
    // nothing else, and a topic edit only the topic.
    EXPECT_EQ(json::parse(sent[0]["body"].get<std::string>()), json::parse(c.sent));
  }
  ASSERT_EQ(a.servers.size(), 1u);
  ASSERT_EQ(a.servers[0].channels.size(), 1u);
  EXPECT_EQ(a.servers[0].channels[0].name, "openings");
  EXPECT_EQ(a.servers[0].channels[0].topic, "Only the Sicilian");
}

TEST_F(DialogRequests, TheJoinTabSendsExactlyTheTypedCode) {
  auto& a = start();
  struct Case {
    std::string typed, raw_path, code;
  };
  // Spaces and dashes vanish from a purely numeric code, but "12a 456" contains a letter and keeps
  // its space, sent as %20. From "a/b" or a full link only the part after the last slash is sent.
  // An unescaped # or ? would start a fragment or a query and cut the code short.
  const Case cases[] = {
      {"123 456", "/api/invite/123456", "123456"},
      {"123-456", "/api/invite/123456", "123456"},
      {"12a 456", "/api/invite/12a%20456", "12a 456"},
      {"abc#def", "/api/invite/abc%23def", "abc#def"},
      {"a/b", "/api/invite/b", "b"},
      {"?x", "/api/invite/%3Fx", "?x"},
      {service.url() + "/invite/zz9Q", "/api/invite/zz9Q", "zz9Q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    service.call("DELETE", "/_test/requests");
    ui::Dialog::AddGroup form;
    form.tab = 1;
    form.code = c.typed;
    a.dialog = ui::Dialog{std::move(form)};
    ASSERT_TRUE(click(ui::WidgetKey("add-go")));
    // The dialog is looked up on each call instead of being held by pointer, and the result is
    // null if another dialog, or none, is open.
    const auto open = [&] { return ui::open_dialog_as<ui::Dialog::AddGroup>(a.dialog); };
    ASSERT_TRUE(until([&] { return open() && !open()->busy; }));
    EXPECT_EQ(open()->error, "That group invite number doesn't exist");
    // The reply may have been applied after the last frame was drawn, so one more frame puts the
    // error on the screen.
    run();
    EXPECT_TRUE(f.record().text("That group invite number doesn't exist")) << "on the error line";
    // Other POST requests may be in the log, so only those to the invite path are counted.
    json sent = json::array();
    const json posted = service.call("GET", "/_test/requests?method=POST")["requests"];
    for (const auto& r : posted) {
      if (r["path"].get<std::string>().starts_with("/api/invite/")) sent.push_back(r);
    }
    ASSERT_EQ(sent.size(), 1u) << posted.dump();
    // raw_path is the path as it was sent and path is its decoded form: "/api/invite/12a%20456"
    // against "/api/invite/12a 456".
    EXPECT_EQ(sent[0]["raw_path"], c.raw_path);
    EXPECT_EQ(sent[0]["path"], "/api/invite/" + c.code) << "the service reads what was typed";
    EXPECT_EQ(sent[0]["status"], 404);
  }
}

TEST_F(DialogRequests, TwoSavesAfterOneIconUploadSendTheIconOnce) {
  const auto seeded = service.call("POST", "/_test/servers", {{"owner", eve_id}, {"name", "Chess club"}});
  const auto group_id = seeded["server"]["id"].get<std::int64_t>();
  // Four bytes a pixel make 8 * 8 * 4 = 256 bytes, all of the same value.
  images::Picture square{8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 200)};
  const auto png = images::encode_png(square);
  ASSERT_TRUE(png);
  const auto file = root / "icon.png";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  ::setenv("QUORB_PICK", file.c_str(), 1);

  auto& a = start();
  ASSERT_TRUE(until([&] { return !a.servers.empty(); }));
  dialogs::open_group_settings(a, a.servers[0]);
  const auto form = [&] { return ui::open_dialog_as<ui::Dialog::GroupSettings>(a.dialog); };
  ASSERT_TRUE(click(ui::WidgetKey("gs-pic", "up")));
  ASSERT_TRUE(until([&] { return form() && form()->icon_to_save; })) << "picked and uploaded";
  // Copied now, because a successful save clears icon_to_save and the value is still needed to
  // check the first request.
  const std::string icon = *form()->icon_to_save;

  // The log is not cleared in this test, so the count is cumulative: 1 after the first save, 2
  // after the second. The flash shows that the reply was handled, not just that the request went
  // out.
  const auto saved = [&](std::size_t count) {
    return until([&] {
      return requests("PATCH", fmt::format("/api/servers/{}", group_id)).size() == count && a.flash &&
             a.flash->text == "Saved";
    });
  };
  ASSERT_TRUE(click(ui::WidgetKey("gs-save")));
  ASSERT_TRUE(saved(1));
  ASSERT_TRUE(form());
  EXPECT_FALSE(form()->icon_to_save) << "no icon is pending after the save went through";
  // Without this the first save's "Saved" would still be there and could satisfy the second wait
  // too early.
  a.flash.reset();
  form()->name = "Chess club 2";
  ASSERT_TRUE(click(ui::WidgetKey("gs-save")));
  ASSERT_TRUE(saved(2));

  const auto sent = requests("PATCH", fmt::format("/api/servers/{}", group_id));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(json::parse(sent[0]["body"].get<std::string>()).value("icon", ""), icon);
  // The key must be missing altogether; an empty icon would fail as well.
  EXPECT_FALSE(json::parse(sent[1]["body"].get<std::string>()).contains("icon"));
  EXPECT_EQ(sent[1]["status"], 200);
  ::unsetenv("QUORB_PICK");
}

// Bob calls Eve in their direct conversation; each case ends Eve's session its own way.
TEST_F(DialogRequests, ARingStopsWithTheSessionItBelongsTo) {
  struct Case {
    const char* name;
    // Returning void is what allows ASSERT_TRUE inside these lambdas.
    std::function<void()> end_session;
  };
  const Case cases[] = {
      {"signed out from the account menu",
       [this] {
         chat->popup = ui::Popup{ui::Popup::AccountMenu{}, 20, 600};
         ASSERT_TRUE(click(ui::WidgetKey("menu", "a-out")));
       }},
      {"the service rejects the session",
       [this] {
         // This request bypasses the application and ends the session at the service, so the
         // program has to find out by itself. The token is read when the lambda runs, which makes
         // it the one issued in the current round.
         service.call("POST", "/api/logout", nullptr,
                      {{"Cookie", "chat_session=" + eve_token}, {"Origin", service.url()}});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts from an empty service, so Eve is created again and the fixture's id and
    // token are replaced before start() stores the token.
    service.call("POST", "/_test/reset");
    const auto eve = service.call("POST", "/_test/users",
                                  {{"name", "Eve"}, {"handle", "eve"}, {"email", "eve@example.com"}});
    eve_id = eve["user"]["id"].get<std::int64_t>();
    eve_token = eve["token"].get<std::string>();
    const auto bob = service.call("POST", "/_test/users", {{"name", "Bob"}, {"handle", "bob"}});
    const auto bob_id = bob["user"]["id"].get<std::int64_t>();
    const auto dm_id =
        service.call("POST", "/_test/dms", {{"users", {eve_id, bob_id}}})["dm"]["id"].get<std::int64_t>();
    // start() would build the new application before the assignment destroyed the old one;
    // resetting first keeps the two from existing together.
    chat.reset();
    auto& a = start();
    ASSERT_TRUE(until([&] { return !a.dms.empty(); }));

    const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // Bob is the only member of the call and joined just now, in milliseconds since the epoch,
    // which is what makes the conversation ring for Eve.
    service.call("POST", "/_test/voice",
                 {{"channel", dm_id}, {"members", {{{"user", bob_id}, {"since", now_ms}}}}});
    ASSERT_TRUE(until([&] { return a.ring.has_value(); }));
    EXPECT_TRUE(window->sounding);

    c.end_session();
    ASSERT_TRUE(until([&] { return !a.me; })) << "signed out";
    // One more frame after the sign-out lets the application finish clearing up. The sound was
    // seen on above, so a false flag below means stop_sound was really called.
    run();
    EXPECT_FALSE(a.ring);
    EXPECT_FALSE(window->sounding) << "the ringtone stopped";
  }
}

}  // namespace
