#include <gtest/gtest.h>

#include <cstdlib>

#include "window_bridge/toolkit_bridge.hpp"
#include "toolkit/area.hpp"
#include "toolkit/runner.hpp"
#include "toolkit/widgets.hpp"
#include "tests/support/xvfb.hpp"

namespace {

const tk::Color32 kBackground = tk::Color32::from_rgb(0x12, 0x12, 0x12);

struct Seen {
  std::shared_ptr<const tk::ColorImage> shot;
  tk::Rect text_rect;
  int frames = 0;
};

// Draws a text on a dark panel, asks for a screenshot and closes once it has it.
class TextApp : public tk::App {
 public:
  explicit TextApp(Seen& seen) : seen_(seen) {}

  void update(tk::Context& ctx) override {
    ++seen_.frames;
    for (const auto& e : ctx.input().events()) {
      if (const auto* s = std::get_if<tk::ev::Screenshot>(&e)) seen_.shot = s->image;
    }
    tk::central_panel(ctx, kBackground, 20, [&](tk::Ui& ui) {
      seen_.text_rect = tk::label(ui, "Hello, \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80",
                                  tk::FontId::proportional(32), tk::Color32::from_rgb(0xEC, 0xEC, 0xEC))
                            .rect;
    });
    if (seen_.shot) {
      ctx.send_viewport_cmd(tk::cmd::Close{});
    } else if (seen_.frames == 2) {
      ctx.send_viewport_cmd(tk::cmd::Screenshot{});
    }
    ctx.request_repaint();
  }

 private:
  Seen& seen_;
};

TEST(RunnerWindow, DrawsTextIntoARealWindow) {
  quorb_test::Xvfb x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  setenv("DISPLAY", x.display().c_str(), 1);
  Seen seen;
  tk::NativeOptions options;
  options.viewport.inner_size = tk::Vec2{480, 160};
  options.max_frames = 30;
  options.max_seconds = 30;
  options.make_bridge = wb::sdl_bridge_factory(options.viewport);
  auto result =
      tk::run_native("runner test", options, [&](tk::Context&) { return std::make_unique<TextApp>(seen); });
  ASSERT_TRUE(result) << result.error();
  ASSERT_TRUE(seen.shot) << "no screenshot after " << seen.frames << " frames";
  const tk::ColorImage& img = *seen.shot;
  ASSERT_EQ(img.width, 480u);
  ASSERT_EQ(img.height, 160u);
  auto px = [&](int x, int y) { return img.rgba.data() + (std::size_t(y) * img.width + x) * 4; };
  // The corner is the panel; somewhere in the text's rectangle glyphs cover it.
  EXPECT_EQ(px(2, 2)[0], 0x12);
  int lit = 0;
  for (int y = int(seen.text_rect.min.y); y < int(seen.text_rect.max.y); ++y) {
    for (int x = int(seen.text_rect.min.x); x < int(seen.text_rect.max.x); ++x) {
      if (px(x, y)[0] > 0x80) ++lit;
    }
  }
  EXPECT_GT(lit, 100) << "text rect " << seen.text_rect.min.x << "," << seen.text_rect.min.y;
}

}  // namespace
