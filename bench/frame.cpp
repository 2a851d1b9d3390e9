// A whole headless frame of the toolkit: a scroll area of 50 message rows, each a galley with
// a hover-sensing row, a rounded card and an avatar circle, through to ImGui's draw data.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/sample_text.hpp"
#include "toolkit/area.hpp"
#include "toolkit/context.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"
#include "toolkit/scroll_area.hpp"

namespace {

using bench::words;

// The argument to words runs 160, 180 up to 280 and then starts again, so the rows differ in text
// and not all need the same height.
void BM_FullFrame50Messages(benchmark::State& state) {
  tk::Context ctx;
  std::vector<std::string> texts;
  for (unsigned i = 0; i < 50; ++i) texts.push_back(words(160 + i % 7 * 20, i));
  double t = 1.0;
  auto frame = [&] {
    tk::RawInput in;
    in.screen_rect = tk::Rect({0, 0}, {1120, 760});
    in.time = t += 1.0 / 60.0;
    in.events.push_back(tk::ev::PointerMoved{{400, 300}});
    ctx.run(std::move(in), [&](tk::Context& c) {
      tk::central_panel(c, std::nullopt, 0, [&](tk::Ui& ui) {
        tk::ScrollArea(tk::Id("msgs")).auto_shrink(false).stick_to_bottom(true).show(ui, [&](tk::Ui& list) {
          for (std::size_t i = 0; i < texts.size(); ++i) {
            // The text is laid out first because the row takes its height from it: the galley plus
            // 16 points, which the 8-point offset below splits evenly above and under the text.
            auto g = c.layout(
                tk::LayoutJob::simple(texts[i], tk::FontId::proportional(15), tk::Color32::kWhite, 600));
            const tk::Rect row = list.allocate_space({list.available_width(), g->size().y + 16});
            const auto r = list.interact(row, tk::Id("msg", i), tk::Sense::click_only());
            // The highlight is painted before the avatar and the text, so it lies beneath them.
            if (r.hovered) list.painter().rect_filled(row, 6, tk::Color32::from_white_alpha(10));
            list.painter().circle_filled(row.min + tk::Vec2{28, 20}, 16, tk::Color32::from_rgb(90, 120, 200));
            list.painter().galley(row.min + tk::Vec2{56, 8}, g, tk::Color32::kWhite);
          }
        });
      });
    });
    // No renderer consumes the texture changes here, so each frame takes and drops its own.
    ctx.textures().take_delta();
  };
  // Two untimed frames keep first-time work, such as the initial text layout, out of the
  // measurement.
  frame();
  frame();
  for (auto _ : state) frame();
}
BENCHMARK(BM_FullFrame50Messages)->Unit(benchmark::kMicrosecond);

}  // namespace
