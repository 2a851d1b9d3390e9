// The frame step: how many frames the window runs for one piece of input (a pointer move, a
// click's press or release, a keystroke, a burst of all of them), and what an empty frame costs
// when many layers were shown once and are gone (a layer per hovered message, as the hover bar
// once made).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/area.hpp"
#include "toolkit/context.hpp"
#include "toolkit/frame_step.hpp"
#include "toolkit/text_edit.hpp"

namespace {

constexpr tk::Vec2 kScreen{1120, 760};

// A list of 40 rows whose state shows in a header drawn above it, and a text field below.
struct Screen {
  int selected = -1;
  std::string text;

  void draw(tk::Context& c) {
    tk::central_panel(c, std::nullopt, 0, [&](tk::Ui& ui) {
      const auto shade = static_cast<std::uint8_t>(41 + selected);
      ui.painter().rect_filled(tk::Rect({0, 0}, {kScreen.x, 40}), 0, tk::Color32::from_rgb(shade, shade, shade));
      for (int i = 0; i < 40; ++i) {
        const tk::Rect row({0, 40 + 16.0f * i}, {300, 56 + 16.0f * i});
        const auto r = ui.interact(row, tk::Id("row", i), tk::Sense::click_only());
        if (r.hovered) ui.painter().rect_filled(row, 4, tk::Color32::from_white_alpha(20));
        if (r.clicked()) {
          selected = i;
          ui.memory().request_focus(tk::Id("field"));
        }
      }
      tk::Ui field = ui.child_ui(tk::Rect({0, 700}, {600, 730}), tk::Direction::TopDown);
      tk::TextEdit::singleline(text).id(tk::Id("field")).desired_width(600).show(field);
    });
  }
};

tk::Vec2 row_centre(int i) {
  return {150, 48 + 16.0f * i};
}

// Frames per step for each kind of input, reported as counters (median and worst).
void BM_FramesPerInput(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  tk::Context ctx;
  Screen screen;
  double t = 1.0;
  std::vector<int> counts;
  auto step = [&](std::vector<tk::Event> events) {
    tk::RawInput in;
    in.screen_rect = tk::Rect({0, 0}, kScreen);
    in.time = t += 0.05;
    in.events = std::move(events);
    const auto s = tk::run_frame_step(ctx, std::move(in), [&](tk::Context& c) { screen.draw(c); });
    ctx.textures().take_delta();
    return s.frames;
  };
  step({});
  int i = 0;
  for (auto _ : state) {
    const tk::Vec2 at = row_centre(i++ % 40);
    switch (kind) {
      case 0: counts.push_back(step({tk::ev::PointerMoved{at}})); break;
      case 1:
        step({tk::ev::PointerMoved{at}});
        counts.push_back(step({tk::ev::PointerButton{at, {}, true, {}}}));
        counts.push_back(step({tk::ev::PointerButton{at, {}, false, {}}}));
        break;
      case 2: counts.push_back(step({tk::ev::Key{tk::Key::A, {}, true, false, {}}, tk::ev::Text{"a"},
                                     tk::ev::Key{tk::Key::A, {}, false, false, {}}}));
        break;
      case 3:
        counts.push_back(step({tk::ev::PointerMoved{at}, tk::ev::PointerButton{at, {}, true, {}},
                               tk::ev::PointerButton{at, {}, false, {}}, tk::ev::Text{"x"}, tk::ev::Text{"y"}}));
        break;
    }
  }
  std::sort(counts.begin(), counts.end());
  state.counters["frames_median"] = counts.empty() ? 0 : counts[counts.size() / 2];
  state.counters["frames_worst"] = counts.empty() ? 0 : counts.back();
}
BENCHMARK(BM_FramesPerInput)->ArgName("move0_click1_key2_burst3")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// An empty frame after `n` layers were each shown in one frame and are not shown any more.
void BM_EmptyFrameAfterGoneLayers(benchmark::State& state) {
  const auto n = static_cast<std::uint64_t>(state.range(0));
  tk::Context ctx;
  double t = 1.0;
  auto frame = [&](const std::function<void(tk::Context&)>& draw) {
    tk::RawInput in;
    in.screen_rect = tk::Rect({0, 0}, kScreen);
    in.time = t += 1.0 / 60.0;
    ctx.run(std::move(in), draw);
    ctx.textures().take_delta();
  };
  for (std::uint64_t i = 0; i < n; ++i) {
    frame([&](tk::Context& c) {
      tk::Area(tk::Id("acts", i)).order(tk::Order::Foreground).fixed_pos({10, 10}).fixed_size({100, 30}).show(
          c, [](tk::Ui& ui) { ui.painter().rect_filled(tk::Rect({10, 10}, {110, 40}), 4, tk::Color32::kWhite); });
    });
  }
  for (auto _ : state) frame([](tk::Context&) {});
}
BENCHMARK(BM_EmptyFrameAfterGoneLayers)->Arg(0)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
