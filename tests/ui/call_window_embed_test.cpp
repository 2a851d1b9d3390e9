// The call window as the chat program sees it on the X server: a child of a host window found
// by its class at the parked position, showing the page where it is placed and the host's own
// colour around it (with and without a window manager), taking the focus on a click, ending
// with its parent; and the window of its own with its size, title, marks, the background
// colour shown before the page has loaded, and its end when it is closed.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/xvfb.hpp"
#include "tests/ui/call_window_harness.hpp"

namespace {

using namespace callwin_test;

constexpr std::uint32_t kPageColour = 0x00FF00;
constexpr std::uint32_t kHostColour = 0x3366CC;

const char* const kPage = R"html(<!doctype html>
<html><body style="background:#00ff00;margin:0">
<script>
window.QUORBCtl = { focused: function () { QUORBApp.state(document.hasFocus() ? "focused" : "not focused"); } };
QUORBApp.state("loaded");
</script></body></html>
)html";

std::string hex(std::optional<std::uint32_t> v) {
  if (!v) return "none";
  char text[16];
  std::snprintf(text, sizeof text, "%06x", *v);
  return text;
}

class CallWindowEmbed : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << "Xvfb did not start";
    ASSERT_TRUE(x_.ok());
  }

  // openbox on the private display; the window manager's check window shows it is running.
  std::unique_ptr<Child> start_window_manager() {
    auto wm = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                      base_environment(home_.path()));
    EXPECT_TRUE(eventually([&] { return !x_.property(x_.root(), "_NET_SUPPORTING_WM_CHECK").empty(); }))
        << wm->error_output();
    return wm;
  }

  std::unique_ptr<Child> start_call(const PageServer& page, const std::string& parent,
                                    const std::string& colour) {
    std::vector<std::string> argv = {call_program(),
                                     page.origin() + "/",
                                     "Voice \xc2\xb7 Group",
                                     home_.path() + "/web",
                                     page.origin(),
                                     parent,
                                     colour};
    return std::make_unique<Child>(argv, base_environment(home_.path()));
  }

  quorb_test::Xvfb xvfb_;
  XConnection x_;
  TempDir home_;
};

TEST_P(CallWindowEmbed, ChildWindowIsParkedThenShowsThePageWherePlaced) {
  std::unique_ptr<Child> wm;
  if (GetParam()) wm = start_window_manager();
  const xcb_window_t host = x_.host_window(900, 700, kHostColour);
  // The page is held back until the window has been found, as the chat program finds it early.
  PageServer page(kPage, true);
  auto call = start_call(page, std::to_string(host), "202020");

  // Watched closely from the start: where the window is when it first appears in the host.
  std::vector<xcb_window_t> found;
  std::optional<XConnection::Geometry> parked;
  ASSERT_TRUE(eventually(
      [&] {
        for (xcb_window_t w : x_.children(host)) {
          parked = x_.geometry(w);
          found = x_.find_by_class(host, "webview");
          return true;
        }
        return false;
      },
      20s, 1ms));
  ASSERT_EQ(found.size(), 1u);
  const xcb_window_t window = found[0];
  EXPECT_EQ(x_.children(host), std::vector<xcb_window_t>{window});
  ASSERT_TRUE(parked);
  EXPECT_EQ(parked->x, -32000);
  EXPECT_EQ(parked->y, -32000);
  EXPECT_EQ(x_.cardinal(window, "_NET_WM_PID"), static_cast<std::uint32_t>(call->pid()));
  page.release();
  ASSERT_EQ(call->line(60s), R"(state ["loaded"])") << call->error_output();
  EXPECT_EQ(x_.children(host), std::vector<xcb_window_t>{window}) << "the window was made anew";

  x_.place(window, 100, 80, 400, 300);
  const auto [hx, hy] = x_.on_screen(host);
  EXPECT_TRUE(eventually([&] { return x_.pixel(hx + 300, hy + 230) == kPageColour; }))
      << "inside: " << hex(x_.pixel(hx + 300, hy + 230));
  EXPECT_TRUE(eventually([&] { return x_.pixel(hx + 102, hy + 82) == kPageColour; }))
      << "inside, at the corner: " << hex(x_.pixel(hx + 102, hy + 82));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{50, 50}, {98, 230}, {300, 385}, {600, 500}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(x_.pixel(hx + x, hy + y), kHostColour) << hex(x_.pixel(hx + x, hy + y));
  }
  const auto placed = x_.geometry(window);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->width, 400);
  EXPECT_EQ(placed->height, 300);

  // A click into the embedded page gives it the keyboard focus.
  const std::string at = std::to_string(hx + 300) + " " + std::to_string(hy + 230);
  ASSERT_EQ(std::system(("xdotool mousemove " + at + " click 1").c_str()), 0);
  EXPECT_TRUE(eventually([&] { return x_.is_inside(x_.focus(), window); }));

  // The end of the host window ends the call window with 0.
  x_.destroy(host);
  EXPECT_EQ(call->wait_exit(20s), 0) << call->error_output();
}

INSTANTIATE_TEST_SUITE_P(WindowManager, CallWindowEmbed, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "openbox" : "bare"; });

class CallWindowOwn : public CallWindowEmbed {};

TEST_F(CallWindowOwn, OwnWindowShowsTheBackgroundColourBeforeThePage) {
  // The page is held back, so what the window shows first is the background colour.
  PageServer page(kPage, true);
  auto call = start_call(page, "0", "1e1f22");

  xcb_window_t window = 0;
  ASSERT_TRUE(eventually([&] {
    for (xcb_window_t w : x_.find_by_class(x_.root(), "webview")) {
      if (x_.cardinal(w, "_NET_WM_PID") == static_cast<std::uint32_t>(call->pid())) window = w;
    }
    return window != 0;
  })) << call->error_output();
  const auto size = x_.geometry(window);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 980);
  EXPECT_EQ(size->height, 680);
  EXPECT_EQ(x_.property(window, "_NET_WM_NAME"), "Voice \xc2\xb7 Group");
  // Found by its class as soon as that is set; the frame and the icon follow.
  EXPECT_TRUE(eventually([&] { return x_.property(window, "_GTK_THEME_VARIANT") == "dark"; }));
  EXPECT_TRUE(eventually([&] { return !x_.property(window, "_NET_WM_ICON").empty(); }));

  const auto [wx, wy] = x_.on_screen(window);
  EXPECT_TRUE(eventually([&] { return x_.pixel(wx + 490, wy + 340) == 0x1E1F22u; }))
      << hex(x_.pixel(wx + 490, wy + 340));
  page.release();
  ASSERT_EQ(call->line(60s), R"(state ["loaded"])") << call->error_output();
  // The window found first is still the window: it was not made anew when the page came.
  const auto marked = x_.find_by_class(x_.root(), "webview");
  EXPECT_NE(std::find(marked.begin(), marked.end(), window), marked.end());
  EXPECT_TRUE(eventually([&] { return x_.pixel(wx + 490, wy + 340) == kPageColour; }))
      << hex(x_.pixel(wx + 490, wy + 340));

  // Closing the window ends the program with 0.
  x_.ask_to_close(window);
  EXPECT_EQ(call->wait_exit(20s), 0) << call->error_output();
}

}  // namespace
