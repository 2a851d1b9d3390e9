// The shipped desktop hooks' manual update check, against the stand-in service: the answer
// reaches the event channel as the account menu's check expects it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "app/chat_app.hpp"
#include "app/desktop_hooks.hpp"
#include "tests/unit/updater/updater_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using updtest::json;

TEST(SystemDesktopHooks, TheManualCheckAnswersThroughTheEventChannel) {
  updtest::StandIn service;
  ASSERT_FALSE(service.url().empty());
  // Read once per process, so set before the first check.
  ::setenv("QUORB_SERVER", service.url().c_str(), 1);
  auto hooks = app::make_system_desktop_hooks();
  auto [tx, rx] = svc::make_channel<svc::AppEvent>();
  std::atomic<int> repaints{0};

  struct Case {
    const char* name;
    json manifest;
    std::optional<std::string> error;
  } cases[] = {
      {"the running build",
       {{"build", app::kBuildId}, {"url", "/x"}, {"sha256", "a"}, {"size", 1}},
       std::nullopt},
      {"nothing offered", nullptr, "check failed: The requested URL returned error: 404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.offer(c.manifest);
    hooks->start_update_check(tx, [&] { ++repaints; });
    auto event = rx.recv_for(20s);
    ASSERT_TRUE(event.has_value());
    const auto* done = std::get_if<svc::AppEvent::UpdateCheckDone>(&event->payload);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->error, c.error);
  }
  for (int i = 0; i < 100 && repaints < 2; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(repaints, 2);
}

}  // namespace

namespace {

TEST(SystemDesktopHooks, AnInstallThatCannotPlaceTheFileIsAnErrorAndEndsNothing) {
  updtest::TempFolder local;
  ::setenv("LOCALAPPDATA", local.path().c_str(), 1);
  auto hooks = app::make_system_desktop_hooks();
  const auto done =
      hooks->install_update_and_restart({"2099.01.01-0000", local.path() / "gone" / "x.new"}, true);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error(), "can't put the new version in place: No such file or directory");
  // A failed install leaves the way open for the next one.
  EXPECT_FALSE(
      hooks->install_update_and_restart({"2099.01.01-0000", local.path() / "x.new"}, false).has_value());
  ::unsetenv("LOCALAPPDATA");
}

}  // namespace
