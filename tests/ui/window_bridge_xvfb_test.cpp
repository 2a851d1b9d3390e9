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

namespace wb {
namespace {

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

class RealWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new quorb_test::Xvfb({"-dpi", "144"});
    ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start";
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() {
    SDL_Quit();
    delete xvfb_;
  }
  static quorb_test::Xvfb* xvfb_;
};
quorb_test::Xvfb* RealWindow::xvfb_ = nullptr;

tk::ViewportBuilder main_window() {
  tk::ViewportBuilder b;
  b.title = "QUORB Chat";
  b.inner_size = tk::Vec2{1120, 760};
  b.min_inner_size = tk::Vec2{820, 520};
  return b;
}

TEST_F(RealWindow, OpensAtTheDisplaysScaleAndTypedKeysReachTheToolkit) {
  const double scale = display_scale_factor(0);
  EXPECT_NEAR(scale, 1.5, 0.02);
  SDL_Window* raw = create_sdl_window(create_window_attributes(1.0f, main_window(), scale));
  ASSERT_NE(raw, nullptr) << SDL_GetError();
  SdlWindow window(raw);

  auto toolkit = std::make_shared<testing::FakeToolkit>();
  BridgeState bridge = BridgeState::create(toolkit, tk::kRootViewport, Clipboard::open_os_clipboard(),
                                           static_cast<float>(scale), std::nullopt, std::nullopt);
  SdlEventTranslator translator;
  auto pump = [&](std::chrono::milliseconds for_how_long, auto&& until) {
    const auto end = std::chrono::steady_clock::now() + for_how_long;
    while (std::chrono::steady_clock::now() < end && !until()) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        const PixelSize px = window.inner_size();
        for (const auto& ne : translator.translate(e, px.width, px.height, window.scale_factor())) {
          bridge.translate_window_event(window, ne);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  pump(std::chrono::milliseconds(300), [] { return false; });

  const PixelSize size = window.inner_size();
  EXPECT_EQ(size, (PixelSize{1680, 1140}));
  const std::string id = run("xdotool search --name '^QUORB Chat$' 2>/dev/null | head -1");
  ASSERT_FALSE(id.empty()) << "no X window titled QUORB Chat";

  window.set_ime_allowed(true);  // text input on, as a focused text field would have it
  run("xdotool windowfocus --sync " + id + " && xdotool key --clearmodifiers a");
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
  EXPECT_NEAR(input.screen_rect->width(), 1120.0f, 0.5f);
  SDL_DestroyWindow(raw);
}

}  // namespace
}  // namespace wb
