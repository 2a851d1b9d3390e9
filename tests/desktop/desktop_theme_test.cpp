// The desktop's light or dark preference from a fake desktop portal on a private session bus:
// read at start from either form of the portal, changes taken only from the portal itself, and
// through the shipped window bridge as the system theme at start and the theme-changed event.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake_desktop.hpp"
#include "platform/desktop_theme.hpp"
#include "tests/support/xvfb.hpp"
#include "toolkit/runner.hpp"
#include "window_bridge/toolkit_bridge.hpp"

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

FakeDesktopOptions with_portal(std::optional<std::string> kind, unsigned color_scheme) {
  FakeDesktopOptions options;
  options.watcher = false;
  options.notifications = false;
  options.portal = std::move(kind);
  options.color_scheme = color_scheme;
  return options;
}

GVariant* change(const char* ns, const char* key, unsigned value) {
  return g_variant_new("(ssu)", ns, key, value);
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
    FakeDesktop desktop(bus, with_portal(c.portal, c.value));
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
  FakeDesktop desktop(bus, with_portal("current", 2));
  ASSERT_TRUE(desktop.ready());
  auto reports = std::make_shared<Reports>();
  auto w = watch(reports);
  ASSERT_EQ(w->at_start(), ColorScheme::Light);

  desktop.control("ChangeSetting", change("org.freedesktop.appearance", "color-scheme", 1));
  ASSERT_TRUE(FakeDesktop::eventually([&] { return reports->get().size() == 1; }));
  EXPECT_EQ(reports->get().back(), ColorScheme::Dark);

  // Another setting, another namespace, and a preference withdrawn: nothing to report.
  desktop.control("ChangeSetting", change("org.freedesktop.appearance", "accent-color", 2));
  desktop.control("ChangeSetting", change("org.gnome.desktop.interface", "color-scheme", 2));
  desktop.control("ChangeSetting", change("org.freedesktop.appearance", "color-scheme", 0));
  // The same signal from someone else on the bus.
  g_dbus_connection_emit_signal(
      desktop.client().get(), nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
      "SettingChanged",
      g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(2)), nullptr);
  g_dbus_connection_flush_sync(desktop.client().get(), nullptr, nullptr);
  // A last real change, so that everything sent before it has been seen.
  desktop.control("ChangeSetting", change("org.freedesktop.appearance", "color-scheme", 1));
  ASSERT_TRUE(FakeDesktop::eventually([&] { return reports->get().size() == 2; }));
  EXPECT_EQ(reports->get(), (std::vector<ColorScheme>{ColorScheme::Dark, ColorScheme::Dark}));

  PrivateBus other;
  FakeDesktop late(other, with_portal(std::nullopt, 0));
  ASSERT_TRUE(late.ready());
  auto late_reports = std::make_shared<Reports>();
  auto late_watch = watch(late_reports);
  EXPECT_EQ(late_watch->at_start(), std::nullopt);
  late.control("ServePortal", g_variant_new("(us)", 1u, "older"));
  ASSERT_TRUE(FakeDesktop::eventually([&] { return !late_reports->get().empty(); }));
  EXPECT_EQ(late_reports->get(), std::vector<ColorScheme>{ColorScheme::Dark});
}

// What the application saw: the system theme when it was made (before any frame) and in each
// frame. It turns the desktop dark after its first frame and ends once a frame shows that.
struct Seen {
  std::optional<tk::Theme> at_creation;
  std::vector<std::optional<tk::Theme>> frames;
};

class ThemeApp : public tk::App {
 public:
  ThemeApp(Seen& seen, FakeDesktop& desktop) : seen_(seen), desktop_(desktop) {}
  void update(tk::Context& ctx) override {
    seen_.frames.push_back(ctx.input().raw().system_theme);
    if (seen_.frames.size() == 1) {
      desktop_.control("ChangeSetting", change("org.freedesktop.appearance", "color-scheme", 1));
    }
    if (seen_.frames.back() == tk::Theme::Dark) ctx.send_viewport_cmd(tk::cmd::Close{});
  }

 private:
  Seen& seen_;
  FakeDesktop& desktop_;
};

TEST(DesktopTheme, TheShippedBridgeStartsWithTheDesktopsThemeAndFollowsItsChange) {
  quorb_test::Xvfb x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  setenv("DISPLAY", x.display().c_str(), 1);
  PrivateBus bus;
  FakeDesktop desktop(bus, with_portal("current", 2));
  ASSERT_TRUE(desktop.ready());
  Seen seen;
  tk::NativeOptions options;
  options.viewport.inner_size = tk::Vec2{320, 200};
  options.max_seconds = 20;
  options.make_bridge = wb::sdl_bridge_factory(options.viewport);
  auto result = tk::run_native("theme test", options, [&](tk::Context& ctx) {
    seen.at_creation = ctx.input().raw().system_theme;
    return std::make_unique<ThemeApp>(seen, desktop);
  });
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(seen.at_creation, tk::Theme::Light);
  ASSERT_GE(seen.frames.size(), 2u);
  EXPECT_EQ(seen.frames.front(), tk::Theme::Light);
  // No frame was asked for by the test: the change itself woke the window.
  EXPECT_EQ(seen.frames.back(), tk::Theme::Dark);
}

}  // namespace
