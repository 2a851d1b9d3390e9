/*
 * Opens real SDL windows on a private X server and checks what the desktop's DPI setting and
 * actual key presses do to them. The fixture starts one server and one SDL session for the whole
 * suite, so the tests share the desktop's DPI resource and have to put it back. Effects that
 * travel through the X server arrive late, so the tests poll with a deadline or pump events before
 * they look. The last test follows a key from xdotool through SDL, the translator and the bridge
 * into the toolkit's input.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/xvfb.hpp"
#include "tests/unit/window_bridge/bridge_fakes.hpp"
#include "window_bridge/bridge_state.hpp"
#include "window_bridge/sdl_events.hpp"
#include "window_bridge/sdl_window.hpp"
#include "window_bridge/window_setup.hpp"

// Last: Xlib's macros would clash with names above.
#include "tests/support/desktop_resources.hpp"

namespace wb {
namespace {

// Returns what the command printed, without trailing newlines and spaces. The exit status is
// dropped, so a command that fails or can't be started looks like one that printed nothing.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// A failed ASSERT returns from this helper alone: the test is marked failed but its caller carries
// on.
void set_desktop_dpi(std::optional<int> dpi) {
  ASSERT_TRUE(quorb_test::set_desktop_dpi(dpi));
}

// A default Xvfb: the screen's size says 96 DPI unless -dpi says otherwise, which the scale
// must never follow.
class RealWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The server has to be up before SDL_Init, which connects to the display when it starts video.
    xvfb_ = new quorb_test::Xvfb({"-dpi", "100"});
    ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start";
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() {
    // SDL lets go of its display connection while the server still runs; Xlib's default handling
    // of a lost connection ends the process.
    SDL_Quit();
    delete xvfb_;
  }
  // Without this a test would inherit the DPI of the one before, and SizeLimitsCanBeRemoved counts
  // on points equalling pixels.
  void TearDown() override { set_desktop_dpi(std::nullopt); }
  static quorb_test::Xvfb* xvfb_;
};
quorb_test::Xvfb* RealWindow::xvfb_ = nullptr;

// Asks until the scale changes (the property change reaches the scale's own connection a moment
// after it is made), for at most two seconds.
double scale_once_changed(DesktopScale& scale, double from) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  double now = scale.get(0);
  while (now == from && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    now = scale.get(0);
  }
  // After a timeout this is still the old value, so the caller's comparison fails instead of the
  // test hanging.
  return now;
}

tk::ViewportBuilder main_window() {
  tk::ViewportBuilder b;
  b.title = "QUORB Chat";
  b.inner_size = tk::Vec2{1120, 760};
  b.min_inner_size = tk::Vec2{820, 520};
  return b;
}

TEST_F(RealWindow, ScaleIsReadOnceAndAgainWhenTheDesktopsResourcesChange) {
  DesktopScale scale;
  EXPECT_EQ(scale.get(0), 1.0);  // no Xft.dpi: 1, not the screen's 100 DPI
  for (int i = 0; i < 100; ++i) (void)scale.get(0);
  EXPECT_EQ(scale.reads(), 1);

  // 96 DPI is scale 1, so 144 / 96 = 1.5 and, further down, 192 / 96 = 2.
  set_desktop_dpi(144);
  EXPECT_EQ(scale_once_changed(scale, 1.0), 1.5);
  // Counted from here because the test doesn't fix how many reads the change itself costs, just
  // that later calls add none.
  const int reads = scale.reads();
  for (int i = 0; i < 100; ++i) (void)scale.get(0);
  EXPECT_EQ(scale.reads(), reads);

  set_desktop_dpi(192);
  EXPECT_EQ(scale_once_changed(scale, 1.5), 2.0);
  set_desktop_dpi(std::nullopt);
  EXPECT_EQ(scale_once_changed(scale, 2.0), 1.0);
}

TEST_F(RealWindow, OpensCentredAtItsSizeInPointsAtTheDesktopsScale) {
  struct Case {
    std::optional<int> dpi;
    PixelSize size;
  };
  const Case cases[] = {{std::nullopt, {1120, 760}}, {96, {1120, 760}}, {144, {1680, 1140}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi.value_or(0));
    set_desktop_dpi(c.dpi);
    auto window = open_sdl_window(1.0f, main_window());
    ASSERT_TRUE(window) << SDL_GetError();
    // About 200 ms of pumping lets SDL take in the size and position the server reports before
    // they are compared.
    for (int i = 0; i < 20; ++i) {
      SDL_PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(window->inner_size(), c.size);
    const int w = static_cast<int>(c.size.width), h = static_cast<int>(c.size.height);
    // On a 1920 x 1200 screen the 144 DPI window of 1680 x 1140 belongs at (120, 30).
    EXPECT_EQ(window->inner_position(), (PixelPos{(1920 - w) / 2, (1200 - h) / 2}));  // centred
    EXPECT_EQ(window->title(), "QUORB Chat");
    int min_w = 0, min_h = 0;
    SDL_GetWindowMinimumSize(window->sdl(), &min_w, &min_h);
    // The minimum grows with the scale: 820 * 1680 / 1120 = 1230 pixels at 144 DPI.
    EXPECT_EQ(min_w, std::lround(820 * w / 1120.0));
    SDL_DestroyWindow(window->sdl());
  }
}

TEST_F(RealWindow, SizeLimitsCanBeRemoved) {
  auto window = open_sdl_window(1.0f, main_window());
  ASSERT_TRUE(window) << SDL_GetError();
  // Minimum width and height, then maximum width and height, as SDL holds them.
  auto limits = [&] {
    int a = 0, b = 0, c = 0, d = 0;
    SDL_GetWindowMinimumSize(window->sdl(), &a, &b);
    SDL_GetWindowMaximumSize(window->sdl(), &c, &d);
    return std::vector<int>{a, b, c, d};
  };
  EXPECT_EQ(limits(), (std::vector<int>{820, 520, 0, 0}));
  window->set_max_inner_size(PixelSize{1500, 1000});
  EXPECT_EQ(limits(), (std::vector<int>{820, 520, 1500, 1000}));
  // SDL 2 refuses a limit of 0, so a removed limit shows up as the widest range instead: 1 for the
  // minimum, kLargestWindowSide for the maximum.
  window->set_min_inner_size(std::nullopt);
  window->set_max_inner_size(std::nullopt);
  EXPECT_EQ(limits(), (std::vector<int>{1, 1, kLargestWindowSide, kLargestWindowSide}));
  // Sides are raised to 1 separately: the 0 becomes 1 while the 20 stays.
  window->set_min_inner_size(PixelSize{0, 20});
  EXPECT_EQ(limits(), (std::vector<int>{1, 20, kLargestWindowSide, kLargestWindowSide}));
  SDL_DestroyWindow(window->sdl());
}

TEST_F(RealWindow, TypedKeysReachTheToolkit) {
  set_desktop_dpi(144);
  auto opened = open_sdl_window(1.0f, main_window());
  ASSERT_TRUE(opened) << SDL_GetError();
  SdlWindow& window = *opened;
  SDL_Window* raw = window.sdl();
  const double scale = window.scale_factor();
  ASSERT_EQ(scale, 1.5);

  auto toolkit = std::make_shared<testing::FakeToolkit>();
  BridgeState bridge = BridgeState::create(toolkit, tk::kRootViewport, Clipboard::open_os_clipboard(),
                                           static_cast<float>(scale), std::nullopt, std::nullopt);
  SdlEventTranslator translator;
  // Feeds queued events to the bridge until the condition holds or the time is up. The condition
  // is checked between batches, so a batch that has begun is drained completely.
  auto pump = [&](std::chrono::milliseconds for_how_long, auto&& until) {
    const auto end = std::chrono::steady_clock::now() + for_how_long;
    while (std::chrono::steady_clock::now() < end && !until()) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        // Asked again for each event, since an earlier one in the same batch may have changed the
        // size or scale.
        const PixelSize px = window.inner_size();
        for (const auto& ne : translator.translate(e, px.width, px.height, window.scale_factor())) {
          bridge.translate_window_event(window, ne);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  // The condition is never true, so this spends the full 300 ms on the events that opening the
  // window causes.
  pump(std::chrono::milliseconds(300), [] { return false; });

  const std::string id = run("xdotool search --name '^QUORB Chat$' 2>/dev/null | head -1");
  ASSERT_FALSE(id.empty()) << "no X window titled QUORB Chat";

  window.set_ime_allowed(true);  // text input on, as a focused text field would have it
  // The key goes to whichever window has the focus, hence --sync to wait for it and && to send
  // nothing if focusing failed.
  run("xdotool windowfocus --sync " + id + " && xdotool key --clearmodifiers a");
  // Looks at the pending events without collecting them, so they are still there for
  // collect_input.
  auto has_text = [&] {
    for (const auto& e : bridge.pending_input().events) {
      if (auto* t = std::get_if<tk::ev::Text>(&e); t && t->text == "a") return true;
    }
    return false;
  };
  pump(std::chrono::milliseconds(3000), has_text);

  const tk::RawInput input = bridge.collect_input(window);
  bool key_a = false, text_a = false;
  for (const auto& e : input.events) {
    if (auto* k = std::get_if<tk::ev::Key>(&e); k && k->key == tk::Key::A && k->pressed) key_a = true;
    if (auto* t = std::get_if<tk::ev::Text>(&e); t && t->text == "a") text_a = true;
  }
  EXPECT_TRUE(key_a);
  EXPECT_TRUE(text_a);
  ASSERT_TRUE(input.screen_rect);
  // The toolkit's rectangle is in points: 1680 pixels / 1.5 = 1120.
  EXPECT_NEAR(input.screen_rect->width(), 1120.0f, 0.5f);
  SDL_DestroyWindow(raw);
}

}  // namespace
}  // namespace wb
