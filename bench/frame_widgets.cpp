// A whole headless frame of the widget kit: the icon sheet (all 30 icons at seven sizes) and
// 200 buttons (primary, outline and icon buttons, with labels), through to the toolkit's draw
// data, with the pointer over one of them. CPU time per frame. Also the cost of a list's worth
// of names cut to one row, left-to-right and right-to-left (which is cut in reading order).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "theme/visuals.hpp"
#include "toolkit/area.hpp"
#include "toolkit/context.hpp"
#include "ui/icons.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace {

void draw(tk::Ui& ui, const theme::Palette& p) {
  for (int size = 13; size <= 19; ++size) {
    for (int i = 0; i < ui::kIconCount; ++i) {
      const auto cell = tk::Rect::from_min_size({20.0f + 30 * i, 20.0f + 30 * (size - 13)}, {30, 30});
      ui::paint_icon(ui.painter(), static_cast<ui::Icon>(i),
                     tk::Rect::from_center_size(cell.center(), {float(size), float(size)}), p.text,
                     ui::kIconStroke);
    }
  }
  for (int i = 0; i < 200; ++i) {
    const auto r = tk::Rect::from_min_size({20.0f + 110 * (i % 10), 250.0f + 24 * (i / 10)}, {104, 22});
    switch (i % 3) {
      case 0: ui::primary_button_keyed(ui, r, "bench-primary", i, "Continue", p, i % 6 != 0); break;
      case 1: ui::outline_button_keyed(ui, r, "bench-outline", i, "Cancel", p); break;
      default:
        ui::icon_button_keyed(ui, r, "bench-icon", i, static_cast<ui::Icon>(i % ui::kIconCount), p.text_dim,
                              p.hover, 8, 16);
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
    ctx.run(std::move(in),
            [&](tk::Context& c) { tk::central_panel(c, p.bg, 0, [&](tk::Ui& ui) { draw(ui, p); }); });
    ctx.textures().take_delta();
  };
  frame();
  frame();
  for (auto _ : state) frame();
}
BENCHMARK(BM_FrameIconSheetAnd200Buttons)->Unit(benchmark::kMicrosecond);

// 50 long names cut at 120 points per frame, the layout cache warm as in a drawn list.
void BM_Frame50CutNames(benchmark::State& state) {
  const bool hebrew = state.range(0) != 0;
  tk::Context ctx;
  theme::set_fonts(ctx);
  std::vector<std::string> names;
  for (int i = 0; i < 50; ++i) {
    std::string name = hebrew ? "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d " : "Hello ";
    for (int w = 0; w < 6; ++w) name += hebrew ? "\xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d " : "world ";
    names.push_back(name + std::to_string(i));
  }
  auto frame = [&] {
    ctx.fonts().begin_frame(1.0f);
    for (const auto& name : names) {
      benchmark::DoNotOptimize(ui::visual_truncated_galley(ctx.fonts(), name, tk::FontId::proportional(14),
                                                           tk::Color32::kWhite, 120.0f));
    }
  };
  frame();
  for (auto _ : state) frame();
}
BENCHMARK(BM_Frame50CutNames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
