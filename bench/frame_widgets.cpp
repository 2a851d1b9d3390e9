// A whole headless frame of the widget kit: the icon sheet (all 30 icons at seven sizes) and
// 200 buttons (primary, outline and icon buttons, with labels), through to the toolkit's draw
// data, with the pointer over one of them. CPU time per frame.
#include <benchmark/benchmark.h>

#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "theme/visuals.hpp"
#include "toolkit/area.hpp"
#include "toolkit/context.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace {

void draw(tk::Ui& ui, const theme::Palette& p) {
  for (int size = 13; size <= 19; ++size) {
    for (int i = 0; i < ui::kIconCount; ++i) {
      const auto cell = tk::Rect::from_min_size({20.0f + 30 * i, 20.0f + 30 * (size - 13)}, {30, 30});
      ui::paint_icon(ui.painter(), static_cast<ui::Icon>(i),
                     tk::Rect::from_center_size(cell.center(), {float(size), float(size)}), p.text, ui::kIconStroke);
    }
  }
  for (int i = 0; i < 200; ++i) {
    const auto r = tk::Rect::from_min_size({20.0f + 110 * (i % 10), 250.0f + 24 * (i / 10)}, {104, 22});
    switch (i % 3) {
      case 0: ui::primary_button_keyed(ui, r, "bench-primary", i, "Continue", p, i % 6 != 0); break;
      case 1: ui::outline_button_keyed(ui, r, "bench-outline", i, "Cancel", p); break;
      default:
        ui::icon_button_keyed(ui, r, "bench-icon", i, static_cast<ui::Icon>(i % ui::kIconCount), p.text_dim, p.hover,
                              8, 16);
    }
  }
}

void BM_FrameIconSheetAnd200Buttons(benchmark::State& state) {
  tk::Context ctx;
  theme::set_fonts(ctx);
  const theme::Palette p = theme::Palette::dark();
  theme::apply_visuals(p, ctx);
  double t = 1.0;
  auto frame = [&] {
    tk::RawInput in;
    in.screen_rect = tk::Rect({0, 0}, {1120, 760});
    in.time = t += 1.0 / 60.0;
    in.events.push_back(tk::ev::PointerMoved{{300, 300}});
    ctx.run(std::move(in), [&](tk::Context& c) {
      tk::central_panel(c, p.bg, 0, [&](tk::Ui& ui) { draw(ui, p); });
    });
    ctx.textures().take_delta();
  };
  frame();
  frame();
  for (auto _ : state) frame();
}
BENCHMARK(BM_FrameIconSheetAnd200Buttons)->Unit(benchmark::kMicrosecond);

}  // namespace
