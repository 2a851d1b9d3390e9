// The desktop's light or dark preference from a fake desktop portal on a private session bus:
// read at start from either form of the portal, changes taken only from the portal itself.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake_desktop.hpp"
#include "platform/desktop_theme.hpp"

namespace {

using platform::ColorScheme;
using quorb_test::FakeDesktop;
using quorb_test::FakeDesktopOptions;
using quorb_test::PrivateBus;

// What the watch reported, from its own thread.
struct Reports {
  std::mutex mutex;
  std::vector<ColorScheme> seen;
  std::vector<ColorScheme> get() {
    std::lock_guard lock(mutex);
    return seen;
  }
};

std::unique_ptr<platform::DesktopColorScheme> watch(const std::shared_ptr<Reports>& reports) {
  return platform::DesktopColorScheme::start([reports](ColorScheme s) {
    std::lock_guard lock(reports->mutex);
    reports->seen.push_back(s);
  });
}

TEST(DesktopTheme, TheSettingIsReadAtStartFromEitherPortal) {
  const struct {
    const char* name;
    std::optional<std::string> portal;
    unsigned value;
    std::optional<ColorScheme> want;
  } cases[] = {
      {"prefers dark", "current", 1, ColorScheme::Dark},
      {"prefers light", "current", 2, ColorScheme::Light},
      {"no preference", "current", 0, std::nullopt},
      {"a value from a later version", "current", 7, std::nullopt},
      {"an older portal, dark", "older", 1, ColorScheme::Dark},
      {"an older portal, light", "older", 2, ColorScheme::Light},
      {"no portal", std::nullopt, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateBus bus;
    FakeDesktop desktop(bus, FakeDesktopOptions::portal_only(c.portal, c.value));
    ASSERT_TRUE(desktop.ready());
    const auto started = std::chrono::steady_clock::now();
    auto reports = std::make_shared<Reports>();
    auto w = watch(reports);
    EXPECT_EQ(w->at_start(), c.want);
    // Without a portal on the bus the answer comes at once; nothing waits for the time limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  }
}

TEST(DesktopTheme, WithoutABusNothingIsKnown) {
  PrivateBus bus;  // restores the address afterwards
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorb-bus", 1);
  auto reports = std::make_shared<Reports>();
  auto w = watch(reports);
  EXPECT_EQ(w->at_start(), std::nullopt);
}

// Only the portal's own change of the appearance's color-scheme counts, and only a dark or
// light preference is reported; a portal that comes later is read when it appears.
TEST(DesktopTheme, ChangesComeOnlyFromThePortal) {
  PrivateBus bus;
  FakeDesktop desktop(bus, FakeDesktopOptions::portal_only("current", 2));
  ASSERT_TRUE(desktop.ready());
  auto reports = std::make_shared<Reports>();
  auto w = watch(reports);
  ASSERT_EQ(w->at_start(), ColorScheme::Light);

  desktop.change_setting("org.freedesktop.appearance", "color-scheme", 1);
  ASSERT_TRUE(FakeDesktop::eventually([&] { return reports->get().size() == 1; }));
  EXPECT_EQ(reports->get().back(), ColorScheme::Dark);

  // Another setting, another namespace, and a preference withdrawn: nothing to report.
  desktop.change_setting("org.freedesktop.appearance", "accent-color", 2);
  desktop.change_setting("org.gnome.desktop.interface", "color-scheme", 2);
  desktop.change_setting("org.freedesktop.appearance", "color-scheme", 0);
  // The same signal from someone else on the bus.
  g_dbus_connection_emit_signal(
      desktop.client().get(), nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
      "SettingChanged",
      g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(2)), nullptr);
  g_dbus_connection_flush_sync(desktop.client().get(), nullptr, nullptr);
  // A last real change, so that everything sent before it has been seen.
  desktop.change_setting("org.freedesktop.appearance", "color-scheme", 1);
  ASSERT_TRUE(FakeDesktop::eventually([&] { return reports->get().size() == 2; }));
  EXPECT_EQ(reports->get(), (std::vector<ColorScheme>{ColorScheme::Dark, ColorScheme::Dark}));

  PrivateBus other;
  FakeDesktop late(other, FakeDesktopOptions::portal_only(std::nullopt, 0));
  ASSERT_TRUE(late.ready());
  auto late_reports = std::make_shared<Reports>();
  auto late_watch = watch(late_reports);
  EXPECT_EQ(late_watch->at_start(), std::nullopt);
  late.control("ServePortal", g_variant_new("(us)", 1u, "older"));
  ASSERT_TRUE(FakeDesktop::eventually([&] { return !late_reports->get().empty(); }));
  EXPECT_EQ(late_reports->get(), std::vector<ColorScheme>{ColorScheme::Dark});
}

}  // namespace
