#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <optional>
#include <thread>
#include <vector>

#include "tests/support/xvfb.hpp"
#include "toolkit/area.hpp"
#include "toolkit/runner.hpp"
#include "toolkit/widgets.hpp"
#include "window_bridge/toolkit_bridge.hpp"

#include "tests/support/desktop_resources.hpp"  // last: Xlib's macros

namespace {

const tk::Color32 kBackground = tk::Color32::from_rgb(0x12, 0x12, 0x12);

struct Seen {
  std::shared_ptr<const tk::ColorImage> shot;
  tk::Rect text_rect;
  int frames = 0;
};

// Draws its picture, asks for a screenshot in its second frame and closes once it has it.
class ShotApp : public tk::App {
 public:
  explicit ShotApp(Seen& seen) : seen_(seen) {}

  void update(tk::Context& ctx) override {
    ++seen_.frames;
    for (const auto& e : ctx.input().events()) {
      if (const auto* s = std::get_if<tk::ev::Screenshot>(&e)) seen_.shot = s->image;
    }
    draw(ctx);
    if (seen_.shot) {
      ctx.send_viewport_cmd(tk::cmd::Close{});
    } else if (seen_.frames == 2) {
      ctx.send_viewport_cmd(tk::cmd::Screenshot{});
    }
    ctx.request_repaint();
  }

 protected:
  virtual void draw(tk::Context& ctx) = 0;
  Seen& seen_;
};

// A text on a dark panel.
class TextApp : public ShotApp {
 public:
  using ShotApp::ShotApp;

 protected:
  void draw(tk::Context& ctx) override {
    tk::central_panel(ctx, kBackground, 20, [&](tk::Ui& ui) {
      seen_.text_rect = tk::label(ui, "Hello, \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80",
                                  tk::FontId::proportional(32), tk::Color32::from_rgb(0xEC, 0xEC, 0xEC))
                            .rect;
    });
  }
};

// Nothing over the left half of the window, which shows the colour the frame asked the window to
// be cleared to; the right half is the panel colour.
class ClearApp : public ShotApp {
 public:
  using ShotApp::ShotApp;

 protected:
  void draw(tk::Context& ctx) override {
    ctx.set_clear_color(tk::Color32::from_rgb(0x16, 0x40, 0x80));
    tk::Area(tk::Id("half")).fixed_pos({240, 0}).fixed_size({240, 160}).show(ctx, [&](tk::Ui& ui) {
      ui.painter().rect_filled(tk::Rect({240, 0}, {480, 160}), 0.0f, kBackground);
    });
  }
};

// Runs an app in a 480 x 160 window through the shipped bridge on a private X server.
void run_in_window(tk::NativeOptions options, const tk::AppCreator& create) {
  quorb_test::Xvfb x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  setenv("DISPLAY", x.display().c_str(), 1);
  options.viewport.inner_size = tk::Vec2{480, 160};
  options.make_bridge = wb::sdl_bridge_factory(options.viewport);
  auto result = tk::run_native("runner test", options, create);
  ASSERT_TRUE(result) << result.error();
}

// The same for an app that takes a screenshot, which it must have by the end.
template <class App>
void run_for_shot(Seen& seen, bool flat_fills = true) {
  tk::NativeOptions options;
  options.max_frames = 30;
  options.max_seconds = 30;
  options.flat_fills = flat_fills;
  ASSERT_NO_FATAL_FAILURE(
      run_in_window(options, [&](tk::Context&) { return std::make_unique<App>(seen); }));
  ASSERT_TRUE(seen.shot) << "no screenshot after " << seen.frames << " frames";
}

// Flat and textured paint interleaved: fills opaque and translucent, a soft shadow, a circle, a
// stroke, text between them and over them.
class MixedApp : public ShotApp {
 public:
  using ShotApp::ShotApp;

 protected:
  void draw(tk::Context& ctx) override {
    tk::central_panel(ctx, kBackground, 20, [&](tk::Ui& ui) {
      const tk::Painter& p = ui.painter();
      p.shadow(tk::Rect({30, 30}, {200, 120}), 12, tk::Color32::from_black_alpha(0x66), 24);
      p.rect_filled(tk::Rect({30, 30}, {200, 120}), 12, tk::Color32::from_rgb(0x2B, 0x5C, 0xE6));
      tk::label(ui, "Flat \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", tk::FontId::proportional(24), tk::Color32::kWhite);
      p.rect_filled(tk::Rect({150, 60}, {330, 140}), 6, tk::Color32::from_rgba_unmultiplied(0xE6, 0x5C, 0x2B, 0x80));
      p.circle_filled({380, 80}, 30, tk::Color32::from_rgb(0x3C, 0xB3, 0x71));
      p.line_segment({240, 20}, {460, 150}, tk::Stroke{1.5f, tk::Color32::from_rgb(0xEC, 0xEC, 0xEC)});
      tk::label(ui, "over the fills", tk::FontId::proportional(18), tk::Color32::from_rgb(0x10, 0x10, 0x10));
    });
  }
};

TEST(RunnerWindow, FlatFillsDrawnWithoutTheirTexelGiveTheSamePixels) {
  Seen with, without;
  ASSERT_NO_FATAL_FAILURE(run_for_shot<MixedApp>(with, true));
  ASSERT_NO_FATAL_FAILURE(run_for_shot<MixedApp>(without, false));
  const tk::ColorImage &a = *with.shot, &b = *without.shot;
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  int differ = 0, worst = 0;
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
    int d = 0;
    for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
    differ += d > 0;
    worst = std::max(worst, d);
    colours.insert(std::uint32_t(a.rgba[i]) << 16 | std::uint32_t(a.rgba[i + 1]) << 8 | a.rgba[i + 2]);
  }
  EXPECT_EQ(differ, 0) << "worst difference " << worst;
  EXPECT_GT(colours.size(), 50u) << "the picture holds the fills, their soft edges and the text";
}

TEST(RunnerWindow, DrawsTextIntoARealWindow) {
  Seen seen;
  ASSERT_NO_FATAL_FAILURE(run_for_shot<TextApp>(seen));
  const tk::ColorImage& img = *seen.shot;
  ASSERT_EQ(img.width, 480u);
  ASSERT_EQ(img.height, 160u);
  auto px = [&](int x, int y) { return img.rgba.data() + (std::size_t(y) * img.width + x) * 4; };
  // The corner is the panel; somewhere in the text's rectangle glyphs cover it.
  EXPECT_EQ(px(2, 2)[0], 0x12);
  int lit = 0;
  int grey = 0;  // the text is light grey: coverage reaches every channel, not only red
  for (int y = int(seen.text_rect.min.y); y < int(seen.text_rect.max.y); ++y) {
    for (int x = int(seen.text_rect.min.x); x < int(seen.text_rect.max.x); ++x) {
      if (px(x, y)[0] > 0x80) ++lit;
      if (px(x, y)[0] > 0x80 && px(x, y)[1] > 0x80 && px(x, y)[2] > 0x80) ++grey;
    }
  }
  EXPECT_GT(lit, 100) << "text rect " << seen.text_rect.min.x << "," << seen.text_rect.min.y;
  EXPECT_GT(grey, 100);
  EXPECT_GT(grey, lit * 9 / 10);
}

TEST(RunnerWindow, TheFrameChoosesWhatTheWindowIsClearedTo) {
  Seen seen;
  ASSERT_NO_FATAL_FAILURE(run_for_shot<ClearApp>(seen));
  const tk::ColorImage& img = *seen.shot;
  ASSERT_EQ(img.width, 480u);
  auto px = [&](int x, int y) {
    const std::uint8_t* p = img.rgba.data() + (std::size_t(y) * img.width + x) * 4;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(px(100, 80), (std::vector<int>{0x16, 0x40, 0x80}));
  EXPECT_EQ(px(400, 80), (std::vector<int>{0x12, 0x12, 0x12}));
}

// The shipped bridge, watched: the order of the runner's calls, and from the given frame on an
// input without a screen rectangle, as the bridge gives for a minimised window.
class WatchedBridge : public tk::WindowBridge {
 public:
  WatchedBridge(std::unique_ptr<tk::WindowBridge> real, std::vector<std::string>& calls, int drop_screen_from)
      : real_(std::move(real)), calls_(calls), drop_screen_from_(drop_screen_from) {}
  tk::EventOutcome translate_event(tk::NativeWindow& w, const tk::NativeEvent& e) override {
    return real_->translate_event(w, e);
  }
  tk::RawInput collect_input(tk::NativeWindow& w) override {
    calls_.push_back("collect");
    tk::RawInput input = real_->collect_input(w);
    if (++frames_ >= drop_screen_from_) input.screen_rect.reset();
    return input;
  }
  void apply_output(tk::NativeWindow& w, const tk::PlatformOutput& o) override { real_->apply_output(w, o); }
  void run_command(tk::NativeWindow& w, const tk::ViewportCommand& c, tk::ViewportInfo& i) override {
    real_->run_command(w, c, i);
  }
  void refresh_info(tk::NativeWindow& w, tk::ViewportInfo& i) override {
    calls_.push_back("refresh");
    real_->refresh_info(w, i);
  }

 private:
  std::unique_ptr<tk::WindowBridge> real_;
  std::vector<std::string>& calls_;
  int drop_screen_from_;
  int frames_ = 0;
};

class ScreenApp : public tk::App {
 public:
  explicit ScreenApp(std::vector<tk::Rect>& screens) : screens_(screens) {}
  void update(tk::Context& ctx) override {
    screens_.push_back(ctx.input().screen_rect());
    ctx.request_repaint();
  }

 private:
  std::vector<tk::Rect>& screens_;
};

// At scale 1.5 pixels and points differ, so a screen made up from the window's pixel size shows.
TEST(RunnerWindow, RefreshesTheWindowFirstAndMakesUpNoScreenInPixels) {
  quorb_test::Xvfb x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  setenv("DISPLAY", x.display().c_str(), 1);
  ASSERT_TRUE(quorb_test::set_desktop_dpi(144));
  std::vector<std::string> calls;
  std::vector<tk::Rect> screens;
  tk::NativeOptions options;
  options.viewport.inner_size = tk::Vec2{480, 160};
  options.max_frames = 6;
  options.max_seconds = 30;
  options.make_bridge = [real = wb::sdl_bridge_factory(options.viewport), &calls](
                            tk::Context& ctx, tk::NativeWindow& native) -> std::unique_ptr<tk::WindowBridge> {
    auto bridge = real(ctx, native);
    if (!bridge) return nullptr;
    return std::make_unique<WatchedBridge>(std::move(bridge), calls, 3);
  };
  auto result = tk::run_native("runner test", options,
                               [&](tk::Context&) { return std::make_unique<ScreenApp>(screens); });
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(screens.size(), 6u);
  for (const tk::Rect& r : screens) {
    EXPECT_EQ(r.width(), 480.0f);
    EXPECT_EQ(r.height(), 160.0f);
  }
  // Once per step of frames: a frame and the one that confirms it drew the same.
  ASSERT_EQ(calls.size(), 6u);
  for (std::size_t i = 0; i < calls.size(); i += 2) {
    EXPECT_EQ(calls[i], "refresh");
    EXPECT_EQ(calls[i + 1], "collect");
  }
}

// Asks for nothing: after the frames of its start the window runs none until there is input.
class IdleApp : public tk::App {
 public:
  explicit IdleApp(std::vector<double>& at) : at_(at) {}
  void update(tk::Context& ctx) override {
    at_.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
    tk::central_panel(ctx, kBackground, 20, [](tk::Ui&) {});
  }

 private:
  std::vector<double>& at_;
};

TEST(RunnerWindow, AnIdleWindowRunsNoFrames) {
  std::vector<double> at;
  tk::NativeOptions options;
  options.max_seconds = 1.5;
  double start = 0.0;
  ASSERT_NO_FATAL_FAILURE(run_in_window(options, [&](tk::Context&) {
    start = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return std::make_unique<IdleApp>(at);
  }));
  ASSERT_FALSE(at.empty());
  EXPECT_LT(at.size(), 20u) << "only the frames of the start and of the window's own events";
  EXPECT_LT(at.back() - start, 1.0) << "a frame ran " << at.back() - start << " s after the start";
}

// Another thread asks for a frame while one runs, as a service thread does when it posts a
// result the running frame may already have taken. The frame that follows answers it, so the wake
// still queued for the request costs no step of its own.
class PostingApp : public tk::App {
 public:
  explicit PostingApp(std::vector<int>& frames_after_post) : after_(frames_after_post) {}
  void update(tk::Context& ctx) override {
    tk::central_panel(ctx, kBackground, 20, [](tk::Ui&) {});
    const double now = ctx.input().time();
    if (!start_) {
      start_ = now;
      ctx.request_repaint_after(std::chrono::milliseconds(600));
      return;
    }
    if (posted_) {
      ++after_.back();
    } else if (now - *start_ > 0.5) {
      // The window is quiet by now: its start's events are long handled.
      posted_ = true;
      after_.push_back(0);
      const tk::ContextHandle handle = ctx.handle();
      std::thread([handle] { handle.request_repaint(); }).join();
    }
  }

 private:
  std::vector<int>& after_;
  std::optional<double> start_;
  bool posted_ = false;
};

TEST(RunnerWindow, ARequestAnsweredByARunningStepCostsNoFurtherStep) {
  std::vector<int> after;
  tk::NativeOptions options;
  options.max_seconds = 1.5;
  ASSERT_NO_FATAL_FAILURE(
      run_in_window(options, [&](tk::Context&) { return std::make_unique<PostingApp>(after); }));
  ASSERT_EQ(after.size(), 1u) << "the delayed frame ran";
  // The frame after the posting one confirms the picture and answers the request; nothing more.
  EXPECT_EQ(after.front(), 1);
}

}  // namespace
