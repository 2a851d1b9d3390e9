// The tray thread against a fake desktop on a private session bus: the item and its menu as a
// panel reads them, balloons as the notification server gets them, and the clicks back.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/app_hooks.hpp"
#include "fake_desktop.hpp"
#include "i18n/ui_language.hpp"
#include "notify/tray_thread.hpp"
#include "platform/autostart.hpp"
#include "platform/linux/x11_windows.hpp"
#include "platform/single_instance.hpp"
#include "platform/user_folders.hpp"
#include "tests/support/xvfb.hpp"

namespace {

using quorb_test::FakeDesktop;
using quorb_test::FakeDesktopOptions;
using quorb_test::PrivateBus;

// What the tray's clicks did.
struct Clicks {
  std::atomic<int> shown{0};
  std::atomic<int> exit_code{-1};
};

class TrayDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = std::filesystem::temp_directory_path() /
              ("quorb-tray-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(config_);
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_config_ = old;
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    i18n::set_ui_hebrew(false);
    notify::set_balloon_sound(true);
    notify::clicked_channel_id.store(0);
  }
  void TearDown() override {
    i18n::set_ui_hebrew(false);
    if (saved_config_) {
      setenv("XDG_CONFIG_HOME", saved_config_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::remove_all(config_);
  }

  // The real tray thread with the real autostart entry; showing and ending are recorded.
  notify::TrayHandle start_tray() {
    notify::TrayActions actions;
    actions.show_main_window = [c = clicks] { ++c->shown; };
    actions.exit_process = [c = clicks](int code) { c->exit_code = code; };
    return notify::start_tray_thread(actions);
  }

  std::shared_ptr<Clicks> clicks = std::make_shared<Clicks>();
  std::filesystem::path config_;
  std::optional<std::string> saved_config_;
};

TEST_F(TrayDesktopTest, TheItemIsRegisteredWithItsLook) {
  PrivateBus bus;
  FakeDesktop desktop(bus);
  ASSERT_TRUE(desktop.ready());
  auto tray = start_tray();
  EXPECT_TRUE(notify::tray_item_shown(tray));
  const auto registered = desktop.calls("RegisterStatusNotifierItem");
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0]["service"], "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1");

  const auto props = nlohmann::json::parse(desktop.control("ItemProperties"));
  EXPECT_EQ(props["Id"], "quorb-chat");
  EXPECT_EQ(props["Title"], "QUORB Chat");
  EXPECT_EQ(props["ToolTip"][2], "QUORB Chat");
  EXPECT_EQ(props["ItemIsMenu"], false);
  EXPECT_EQ(props["Menu"], "/MenuBar");
  EXPECT_EQ(props["IconPixmap"], nlohmann::json::parse("[[256, 256, 262144]]"));

  desktop.control("Activate");
  EXPECT_TRUE(FakeDesktop::eventually([&] { return clicks->shown == 1; }));
}

// Balloons are handed over one by one in the order queued, each taking the previous one's
// place; a click on any of them opens the conversation queued last.
TEST_F(TrayDesktopTest, ABurstOfBalloonsArrivesInOrderAndAClickOpensTheLastQueued) {
  PrivateBus bus;
  FakeDesktop desktop(bus);
  ASSERT_TRUE(desktop.ready());
  auto tray = start_tray();
  notify::queue_balloon(tray, 101, "Ada", "one");
  notify::queue_balloon(tray, 102, "Ben", "two");
  notify::queue_balloon(tray, 103, "Cy", "three");
  ASSERT_TRUE(FakeDesktop::eventually([&] { return desktop.calls("Notify").size() == 3; }));
  const auto sent = desktop.calls("Notify");
  const char* titles[] = {"Ada", "Ben", "Cy"};
  const char* bodies[] = {"one", "two", "three"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i]["summary"], titles[i]);
    EXPECT_EQ(sent[i]["body"], bodies[i]);
    EXPECT_EQ(sent[i]["app_name"], "QUORB Chat");
    EXPECT_EQ(sent[i]["replaces_id"], i == 0 ? 0 : sent[i - 1]["id"].get<int>());
    EXPECT_EQ(sent[i]["actions"], nlohmann::json::parse(R"(["default", "Open"])"));
  }

  desktop.control("ClickBalloon", g_variant_new("(us)", sent[0]["id"].get<guint32>(), "default"));
  ASSERT_TRUE(FakeDesktop::eventually([&] { return clicks->shown == 1; }));
  EXPECT_EQ(notify::clicked_channel_id.exchange(0), 103);
}

// Only the notification server's own signal, for a notification of ours and its default
// action, counts as a click: the bus hands every client everyone's ActionInvoked.
TEST_F(TrayDesktopTest, OnlyTheServersClickOnOurBalloonCounts) {
  PrivateBus bus;
  FakeDesktop desktop(bus);
  ASSERT_TRUE(desktop.ready());
  auto tray = start_tray();
  notify::queue_balloon(tray, 7, "Ada", "hi");
  ASSERT_TRUE(FakeDesktop::eventually([&] { return desktop.calls("Notify").size() == 1; }));
  const auto ours = desktop.calls("Notify")[0]["id"].get<guint32>();

  desktop.control("ClickBalloon", g_variant_new("(us)", ours + 50, "default"));  // someone else's
  desktop.control("ClickBalloon", g_variant_new("(us)", ours, "other-action"));
  quorb_test::BusClient intruder(bus.address());
  g_dbus_connection_emit_signal(intruder.get(), nullptr, "/org/freedesktop/Notifications",
                                "org.freedesktop.Notifications", "ActionInvoked",
                                g_variant_new("(us)", ours, "default"), nullptr);
  g_dbus_connection_flush_sync(intruder.get(), nullptr, nullptr);
  // A real click afterwards shows the signals before it were read and passed over.
  desktop.control("ClickBalloon", g_variant_new("(us)", ours, "default"));
  ASSERT_TRUE(FakeDesktop::eventually([&] { return clicks->shown >= 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(clicks->shown, 1);
  EXPECT_EQ(notify::clicked_channel_id.exchange(0), 7);
}

// Titles and bodies are cut on whole characters; bodies are escaped only for a server that
// reads markup; the sound is left out only when the setting says so.
TEST_F(TrayDesktopTest, TextsMarkupAndSoundFollowTheServerAndTheSetting) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  const struct {
    const char* name;
    bool markup;
    bool sound;
    std::string title, body;
    std::string want_title, want_body;
  } cases[] = {
      {"plain server, sound on", false, true, "a <b> & c", "x < y & z > w", "a <b> & c", "x < y & z > w"},
      {"markup server, sound off", true, false, "a <b> & c", "x < y & z > w", "a <b> & c",
       "x &lt; y &amp; z &gt; w"},
      {"an emoji across the title's limit", false, true, std::string(62, 't') + emoji, "b",
       std::string(62, 't'), "b"},
      {"an emoji just inside the body's limit", false, true, "t", std::string(253, 'b') + emoji + "cut", "t",
       std::string(253, 'b') + emoji},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateBus bus;
    FakeDesktopOptions options;
    options.markup = c.markup;
    FakeDesktop desktop(bus, options);
    ASSERT_TRUE(desktop.ready());
    notify::set_balloon_sound(c.sound);
    auto tray = start_tray();
    notify::queue_balloon(tray, 1, c.title, c.body);
    ASSERT_TRUE(FakeDesktop::eventually([&] { return desktop.calls("Notify").size() == 1; }));
    const auto sent = desktop.calls("Notify")[0];
    EXPECT_EQ(sent["summary"], c.want_title);
    EXPECT_EQ(sent["body"], c.want_body);
    EXPECT_EQ(sent["suppress_sound"], !c.sound);
  }
}

TEST_F(TrayDesktopTest, TheMenuFollowsTheLanguageAndTheAutostartEntry) {
  PrivateBus bus;
  FakeDesktop desktop(bus);
  ASSERT_TRUE(desktop.ready());
  auto tray = start_tray();
  const auto menu = [&] { return nlohmann::json::parse(desktop.control("Menu")); };
  const auto labels = [](const nlohmann::json& m) {
    std::vector<std::string> out;
    for (const auto& e : m["entries"]) out.push_back(e.value("type", "") == "separator" ? "---" : e["label"]);
    return out;
  };

  auto english = menu();
  EXPECT_EQ(english["direction"], "ltr");
  EXPECT_EQ(labels(english),
            (std::vector<std::string>{"Open QUORB Chat", "Start with the system", "---", "Quit"}));
  EXPECT_EQ(english["entries"][1]["toggle-type"], "checkmark");
  EXPECT_EQ(english["entries"][1]["toggle-state"], 0);

  // The entry written behind the tray's back is seen the next time the menu opens.
  ASSERT_TRUE(platform::set_autostart(true, "/opt/q/quorb-chat"));
  EXPECT_EQ(menu()["entries"][1]["toggle-state"], 1);

  // A click reads the entry again and flips it.
  desktop.control("ClickMenu", g_variant_new("(i)", notify::kMenuAutostart));
  ASSERT_TRUE(FakeDesktop::eventually([] { return !platform::autostart_enabled(); }));
  EXPECT_EQ(menu()["entries"][1]["toggle-state"], 0);
  desktop.control("ClickMenu", g_variant_new("(i)", notify::kMenuAutostart));
  ASSERT_TRUE(FakeDesktop::eventually([] { return platform::autostart_enabled(); }));

  // Turned off in the desktop's own settings: no check mark, and a click turns it on again.
  std::ofstream(platform::autostart_file(), std::ios::app) << "Hidden=true\n";
  EXPECT_EQ(menu()["entries"][1]["toggle-state"], 0);
  desktop.control("ClickMenu", g_variant_new("(i)", notify::kMenuAutostart));
  ASSERT_TRUE(FakeDesktop::eventually([] { return platform::autostart_enabled(); }));

  i18n::set_ui_hebrew(true);
  auto hebrew = menu();
  EXPECT_EQ(hebrew["direction"], "rtl");
  EXPECT_EQ(labels(hebrew),
            (std::vector<std::string>{"פתיחת QUORB Chat", "הפעלה עם המערכת", "---", "יציאה"}));
  EXPECT_EQ(hebrew["entries"][1]["toggle-state"], 1);

  desktop.control("ClickMenu", g_variant_new("(i)", notify::kMenuOpen));
  EXPECT_TRUE(FakeDesktop::eventually([&] { return clicks->shown == 1; }));
}

TEST_F(TrayDesktopTest, QuitTakesTheItemAwayAndEndsWithZero) {
  PrivateBus bus;
  FakeDesktop desktop(bus);
  ASSERT_TRUE(desktop.ready());
  auto tray = start_tray();
  const std::string item = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
  ASSERT_TRUE(desktop.client().name_has_owner(item));
  desktop.control("ClickMenu", g_variant_new("(i)", notify::kMenuQuit));
  ASSERT_TRUE(FakeDesktop::eventually([&] { return clicks->exit_code == 0; }));
  EXPECT_FALSE(desktop.client().name_has_owner(item));
  EXPECT_FALSE(notify::tray_item_shown(tray));
  EXPECT_TRUE(FakeDesktop::eventually([&] { return desktop.calls("ItemGone").size() == 1; }));
}

// The real Quit in a program of its own: the item goes, the program ends with 0 at once, and a
// child that watches its parent (as the call program does) ends after it.
TEST_F(TrayDesktopTest, QuitEndsTheProgramAndWhatWatchesIt) {
  PrivateBus bus;
  FakeDesktop desktop(bus);
  ASSERT_TRUE(desktop.ready());
  quorb_test::Child program({QUORB_TRAY_STUB});
  const auto ready = program.line().value_or("");
  ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
  int child = 0, shown = 0;
  ASSERT_EQ(std::sscanf(ready.c_str(), "ready %d %d", &child, &shown), 2);
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(desktop.calls("RegisterStatusNotifierItem").size(), 1u);

  desktop.control("ClickMenu", g_variant_new("(i)", notify::kMenuQuit));
  int status = -1;
  ASSERT_TRUE(
      FakeDesktop::eventually([&] { return waitpid(program.pid(), &status, WNOHANG) == program.pid(); }));
  program.forget();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(FakeDesktop::eventually([&] { return desktop.calls("ItemGone").size() == 1; }));
  EXPECT_TRUE(FakeDesktop::eventually([&] { return kill(child, 0) != 0; })) << "the watching child stayed";
}

// The program's own forms: the item brings back the window titled "QUORB Chat" on the X
// display, and the menu writes the start-with-the-system entry for the running program.
TEST_F(TrayDesktopTest, TheShippedActionsShowTheWindowAndWriteTheEntry) {
  quorb_test::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok());
  platform::x11::Connection x;
  const auto window = platform::x11::create_marker(x, "stub_main", "QUORB Chat");  // unmapped
  ASSERT_NE(window, 0u);
  PrivateBus bus;
  FakeDesktop desktop(bus);
  ASSERT_TRUE(desktop.ready());
  quorb_test::Child program({QUORB_TRAY_STUB});
  ASSERT_EQ(program.line().value_or("").rfind("ready ", 0), 0u);

  desktop.control("Activate");
  EXPECT_TRUE(FakeDesktop::eventually([&] { return platform::x11::is_mapped(x, window) == true; }));
  platform::x11::hide(x, window);
  desktop.control("ClickMenu", g_variant_new("(i)", notify::kMenuOpen));
  EXPECT_TRUE(FakeDesktop::eventually([&] { return platform::x11::is_mapped(x, window) == true; }));

  desktop.control("ClickMenu", g_variant_new("(i)", notify::kMenuAutostart));
  ASSERT_TRUE(FakeDesktop::eventually([] { return platform::autostart_enabled(); }));
  std::ifstream entry(platform::autostart_file());
  const std::string text((std::istreambuf_iterator<char>(entry)), {});
  EXPECT_NE(text.find(std::string("Exec=\"") + QUORB_TRAY_STUB + "\" --tray\n"), std::string::npos) << text;
  platform::x11::destroy_window(x, window);
}

// What the application object starts by default is this tray, and its removal is this one's.
TEST_F(TrayDesktopTest, TheApplicationsDesktopHooksDriveTheRealTray) {
  PrivateBus bus;
  FakeDesktop desktop(bus);
  ASSERT_TRUE(desktop.ready());
  app::DesktopHooks hooks;
  const auto tray = hooks.start_tray_thread();
  ASSERT_TRUE(tray.window);
  EXPECT_TRUE(notify::tray_item_shown(tray.handle));
  notify::queue_balloon(tray.handle, 9, "Ada", "hi");
  EXPECT_TRUE(FakeDesktop::eventually([&] { return desktop.calls("Notify").size() == 1; }));

  EXPECT_FALSE(hooks.autostart_enabled());
  hooks.set_autostart(true);
  EXPECT_TRUE(hooks.autostart_enabled());
  EXPECT_EQ(platform::autostart_exec_line(platform::program_path()).value_or(""),
            "\"" + platform::program_path().string() + "\" --tray");
  hooks.set_autostart(false);
  EXPECT_FALSE(hooks.autostart_enabled());

  hooks.remove_tray_icon(*tray.window);
  EXPECT_FALSE(notify::tray_item_shown(tray.handle));
  EXPECT_TRUE(FakeDesktop::eventually([&] { return desktop.calls("ItemGone").size() == 1; }));
}

// A watcher that comes later gets the item then; after the item was removed it gets nothing.
TEST_F(TrayDesktopTest, AWatcherThatComesLaterGetsTheItemUnlessItWasRemoved) {
  for (const bool removed_first : {false, true}) {
    SCOPED_TRACE(removed_first ? "removed first" : "still there");
    PrivateBus bus;
    FakeDesktopOptions options;
    options.watcher = false;
    FakeDesktop desktop(bus, options);
    ASSERT_TRUE(desktop.ready());
    const auto started = std::chrono::steady_clock::now();
    auto tray = start_tray();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_FALSE(notify::tray_item_shown(tray));
    if (removed_first) notify::remove_tray_icon(tray);
    desktop.control("ServeWatcher");
    if (removed_first) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_TRUE(desktop.calls("RegisterStatusNotifierItem").empty());
      EXPECT_FALSE(notify::tray_item_shown(tray));
    } else {
      EXPECT_TRUE(FakeDesktop::eventually([&] { return notify::tray_item_shown(tray); }));
      EXPECT_EQ(desktop.calls("RegisterStatusNotifierItem").size(), 1u);
    }
  }
}

// No bus at all: nothing is shown, nothing waits, and balloons are dropped quietly.
TEST_F(TrayDesktopTest, WithoutABusEverythingStaysInert) {
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::optional<std::string> old = saved ? std::optional<std::string>(saved) : std::nullopt;
  const char* saved_runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> old_runtime =
      saved_runtime ? std::optional<std::string>(saved_runtime) : std::nullopt;
  for (const char* address : {"", "autolaunch:", "unix:path=/nonexistent/quorb-bus"}) {
    SCOPED_TRACE(address);
    setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
    setenv("XDG_RUNTIME_DIR", config_.c_str(), 1);
    const auto started = std::chrono::steady_clock::now();
    auto tray = start_tray();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_FALSE(notify::tray_item_shown(tray));
    notify::queue_balloon(tray, 5, "t", "b");
    notify::remove_tray_icon(tray);
    EXPECT_FALSE(notify::tray_item_shown(tray));
  }
  if (old)
    setenv("DBUS_SESSION_BUS_ADDRESS", old->c_str(), 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  if (old_runtime)
    setenv("XDG_RUNTIME_DIR", old_runtime->c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
