// The desktop portal's theme through the shipped window bridge in a real window: the system
// theme the application sees when it is made, and a change delivered as the theme-changed
// event. A real window on a private X server and bus; not part of the sanitizer run (the GL
// driver's own allocations).

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "fake_desktop.hpp"
#include "tests/support/xvfb.hpp"
#include "toolkit/runner.hpp"
#include "window_bridge/toolkit_bridge.hpp"

namespace {

using quorb_test::FakeDesktop;
using quorb_test::FakeDesktopOptions;
using quorb_test::PrivateBus;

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
      desktop_.change_setting("org.freedesktop.appearance", "color-scheme", 1);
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
  FakeDesktop desktop(bus, FakeDesktopOptions::portal_only("current", 2));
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
