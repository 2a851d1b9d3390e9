/*
 * Checks the step from what the toolkit asks of a window to what the native window is told, and
 * the state read back from it. Sizes and positions are given in points and multiplied by zoom and
 * monitor scale, with rounding and clamping at the edges. The scale itself can come from desktop
 * settings, whose order of precedence has its own table. Commands run against a fake window that
 * logs its calls, while requests that the window cannot serve end up in the info or in a set of
 * actions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/unit/window_bridge/bridge_fakes.hpp"
#include "window_bridge/window_setup.hpp"
#include "window_bridge/x11_dpi.hpp"

namespace wb {
namespace {

using testing::FakeWindow;
using V = std::vector<std::string>;

// Shared by the sizing and the builder tests; their expected pixel sizes are these values times
// zoom and scale.
tk::ViewportBuilder main_window() {
  tk::ViewportBuilder b;
  b.title = "QUORB Chat";
  b.inner_size = tk::Vec2{1120, 760};
  b.min_inner_size = tk::Vec2{820, 520};
  return b;
}

TEST(WindowAttributes, SizesFollowTheMonitorScale) {
  struct Case {
    float zoom;
    double scale;
    PixelSize size, min;
  };
  // Zoom and scale multiply: at 1.25 and 2.0 the factor is 2.5, so 1120x760 becomes 2800x1900 and
  // the minimum 820x520 becomes 2050x1300.
  const Case cases[] = {
      {1.0f, 1.5, {1680, 1140}, {1230, 780}},
      {1.0f, 1.0, {1120, 760}, {820, 520}},
      {1.25f, 2.0, {2800, 1900}, {2050, 1300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    const WindowAttributes a = create_window_attributes(c.zoom, main_window(), c.scale);
    EXPECT_EQ(a.inner_size, c.size);
    EXPECT_EQ(a.min_inner_size, c.min);
    EXPECT_EQ(a.title, "QUORB Chat");
  }
}

// The first usable setting wins and the later ones are not combined with it. A value that is not a
// positive number counts as unset and passes the choice on, down to 1.0 when nothing is left.
TEST(DesktopScaleSettings, XftDpiThenGdkThenQtThenOne) {
  struct Case {
    const char* name;
    std::optional<std::string_view> xft;
    const char* gdk;
    const char* qt;
    double scale;
  };
  // Xft.dpi is measured against 96 dots per inch: 144 / 96 = 1.5 and 120 / 96 = 1.25. The other
  // two are scale factors already and are taken as they are.
  const Case cases[] = {
      {"Xft.dpi", "144", "2", "3", 1.5},
      {"Xft.dpi with a fraction", "120.0", nullptr, nullptr, 1.25},
      {"unusable Xft.dpi", "none", "2", nullptr, 2.0},
      {"zero Xft.dpi", "0", nullptr, "1.5", 1.5},
      {"GDK_SCALE", std::nullopt, "2", "3", 2.0},
      {"QT_SCALE_FACTOR", std::nullopt, "", "1.75", 1.75},
      {"negative", std::nullopt, "-2", "nan", 1.0},
      {"nothing", std::nullopt, nullptr, nullptr, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scale_from_settings(c.xft, c.gdk, c.qt), c.scale);
  }
}

// The resource text has one name and value per line. The value comes back without the tab before
// it and the newline after it, and a text lacking the entry gives nothing.
TEST(DesktopScaleSettings, XftDpiFromTheResourceText) {
  EXPECT_EQ(xft_dpi_resource("Xcursor.size:\t24\nXft.dpi:\t144\nXft.hinting:\t1\n"), "144");
  EXPECT_EQ(xft_dpi_resource("Xcursor.size: 24\n"), std::nullopt);
  EXPECT_EQ(xft_dpi_resource(""), std::nullopt);
}

TEST(WindowAttributes, Defaults) {
  // An empty builder stands for no wishes at all, so size, position and icon stay unset instead of
  // getting a made-up value.
  const WindowAttributes a = create_window_attributes(1.0f, {}, 1.0);
  EXPECT_EQ(a.title, kDefaultWindowTitle);
  EXPECT_TRUE(a.decorations && a.resizable && a.visible && a.active && a.close_button && a.taskbar);
  EXPECT_FALSE(a.transparent || a.maximized || a.fullscreen);
  EXPECT_FALSE(a.inner_size || a.position || a.icon);
}

// Converting a float that is NaN or out of range to an integer is undefined in C++, so such values
// must be dealt with before the cast. Lengths are held between 0 and the largest 32-bit unsigned
// value, coordinates stop at the smallest 32-bit signed value, and NaN becomes 0.
TEST(WindowAttributes, PixelRounding) {
  EXPECT_EQ(to_pixel_length(0.5f, 1.0f), 1u);  // half away from zero
  EXPECT_EQ(to_pixel_length(-3.0f, 1.0f), 0u);
  EXPECT_EQ(to_pixel_length(1e12f, 1.0f), 4294967295u);
  EXPECT_EQ(to_pixel_coord(-0.5f, 1.0f), -1);
  EXPECT_EQ(to_pixel_coord(std::nanf(""), 1.0f), 0);
  EXPECT_EQ(to_pixel_coord(-1e12f, 1.0f), std::numeric_limits<std::int32_t>::min());
}

// RGBA takes four bytes per pixel, so a 2x2 icon needs 2 * 2 * 4 = 16 bytes and 15 are refused. A
// 0x0 icon matches its zero bytes but is refused too, so the size needs a check of its own.
TEST(WindowAttributes, IconMustHoldExactlyItsPixels) {
  auto icon = [](std::size_t bytes, std::uint32_t w, std::uint32_t h) {
    auto d = std::make_shared<tk::IconData>();
    d->rgba.assign(bytes, 0xFF);
    d->width = w;
    d->height = h;
    return d;
  };
  tk::ViewportBuilder b;
  b.icon = icon(16, 2, 2);
  EXPECT_TRUE(create_window_attributes(1, b, 1).icon);
  b.icon = icon(15, 2, 2);
  EXPECT_FALSE(create_window_attributes(1, b, 1).icon);
  b.icon = icon(0, 0, 0);
  EXPECT_FALSE(create_window_attributes(1, b, 1).icon);
}

// No scale is passed in; it is read from the window. At 2.0 the position 10,20 becomes 20,40.
// Letting the mouse pass through means switching hit testing off, hence the inverted word in the
// log.
TEST(WindowSetup, ApplyBuilderUsesTheWindowsOwnScale) {
  FakeWindow w;
  w.scale = 2.0;
  tk::ViewportBuilder b = main_window();
  b.position = tk::Vec2{10, 20};
  b.mouse_passthrough = true;
  apply_builder_to_window(1.0f, w, b);
  EXPECT_EQ(w.calls, (V{"hittest off", "size 2240x1520", "min 1640x1040", "move 20,40"}));
}

TEST(WindowSetup, RefreshInfo) {
  FakeWindow w;
  w.scale = 2.0;
  tk::ViewportInfo info;
  refresh_window_info(info, 1.0f, w);
  ASSERT_TRUE(info.inner_rect && info.outer_rect && info.monitor_size);
  // At two pixels per point this 400x300 area stands for 800x600 pixels.
  EXPECT_EQ(*info.inner_rect, tk::Rect({50, 25}, {450, 325}));
  EXPECT_EQ(*info.monitor_size, tk::Vec2(960, 540));
  EXPECT_EQ(info.native_pixels_per_point, 2.0f);
  EXPECT_EQ(info.focused, true);

  // The same info is filled again on purpose: the rectangles from the first call must be cleared,
  // not left over. The monitor size remains known while the window is minimized.
  w.minimized = true;
  refresh_window_info(info, 1.0f, w);
  EXPECT_FALSE(info.inner_rect || info.outer_rect);
  EXPECT_TRUE(info.monitor_size);
  EXPECT_EQ(info.minimized, true);
}

TEST(WindowCommands, EffectsOnTheWindow) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    tk::ViewportCommand command;
    bool focused;
    bool active;
    V calls;
  };
  // The one-point floor for the inner size applies before scaling, so 0.5x0 becomes 1x1 points and
  // then 2x2 pixels. A minimum with one zero side is still a limit, giving 0x20, but two zeros or
  // a non-finite side remove it. The cursor at 3.3,4.5 scales to 6.6,9 and rounds to 7,9.
  const Case cases[] = {
      {"inner size keeps at least one point", tk::cmd::InnerSize{{0.5f, 0}}, true, true, {"size 2x2"}},
      {"zero minimum removes it", tk::cmd::MinInnerSize{{0, 0}}, true, true, {"min none"}},
      {"non-finite minimum removes it", tk::cmd::MinInnerSize{{inf, 10}}, true, true, {"min none"}},
      {"minimum", tk::cmd::MinInnerSize{{0, 10}}, true, true, {"min 0x20"}},
      {"infinite maximum removes it", tk::cmd::MaxInnerSize{{100, inf}}, true, true, {"max none"}},
      {"focus on a focused window does nothing", tk::cmd::Focus{}, true, true, {}},
      {"focus", tk::cmd::Focus{}, false, false, {"focus"}},
      {"drag without focus does nothing", tk::cmd::StartDrag{}, false, true, {}},
      {"drag", tk::cmd::StartDrag{}, true, true, {"drag"}},
      {"attention while active does nothing",
       tk::cmd::RequestUserAttention{tk::UserAttention::Critical},
       true,
       true,
       {}},
      {"attention",
       tk::cmd::RequestUserAttention{tk::UserAttention::Informational},
       false,
       false,
       {"attention"}},
      {"attention reset",
       tk::cmd::RequestUserAttention{tk::UserAttention::Reset},
       false,
       false,
       {"attention reset"}},
      {"ime purpose changes nothing", tk::cmd::SetImePurpose{tk::ImePurpose::Password}, true, true, {}},
      {"cancel close changes nothing", tk::cmd::CancelClose{}, true, true, {}},
      {"ime rect", tk::cmd::ImeRect{tk::Rect({1, 2}, {11, 12})}, true, true, {"ime area 2,4 20x20"}},
      {"cursor position", tk::cmd::CursorPosition{{3.3f, 4.5f}}, true, true, {"warp 7,9"}},
      {"passthrough", tk::cmd::MousePassthrough{true}, true, true, {"hittest off"}},
      {"an icon without pixels removes it",
       tk::cmd::Icon{std::make_shared<tk::IconData>()},
       true,
       true,
       {"icon removed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindow w;
    w.scale = 2.0;
    // Focused and active are set separately because commands look at different ones: the drag row
    // has an active window without focus and still expects no call.
    w.focused = c.focused;
    w.active = c.active;
    tk::ViewportInfo info;
    std::set<RequestedAction> actions;
    run_window_command(1.0f, w, c.command, info, actions);
    EXPECT_EQ(w.calls, c.calls);
  }
}

// These commands leave their result in the info or in the actions for the caller to pick up. Close
// is recorded as an event, and Minimized is written to the info at once, without waiting for the
// window to confirm it.
TEST(WindowCommands, InfoAndRequestedActions) {
  FakeWindow w;
  tk::ViewportInfo info;
  std::set<RequestedAction> actions;
  run_window_command(1, w, tk::cmd::Minimized{true}, info, actions);
  EXPECT_EQ(info.minimized, true);  // before the window has said anything
  run_window_command(1, w, tk::cmd::Close{}, info, actions);
  EXPECT_EQ(info.events, std::vector<tk::ViewportEvent>{tk::ViewportEvent::Close});
  run_window_command(1, w, tk::cmd::RequestPaste{}, info, actions);
  run_window_command(1, w, tk::cmd::RequestPaste{}, info, actions);
  run_window_command(1, w, tk::cmd::Screenshot{}, info, actions);
  // A set holds equal requests once, so two paste requests in the same round lead to one paste.
  EXPECT_EQ(actions, (std::set<RequestedAction>{RequestedAction::Screenshot, RequestedAction::Paste}));
}

}  // namespace
}  // namespace wb
