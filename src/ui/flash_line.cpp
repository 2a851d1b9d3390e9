#include "ui/flash_line.hpp"

#include "richtext/translated_display.hpp"
#include "toolkit/area.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"
#include "ui/widget_map.hpp"

namespace ui {

namespace {

constexpr tk::Vec2 kPadding{16.0f, 9.0f};
constexpr float kPillRounding = 999.0f;

}  // namespace

void show_flash(tk::Context& ctx, const theme::Palette& p, std::optional<Flash>& flash,
                std::chrono::steady_clock::time_point now) {
  if (!flash) return;
  // Exactly 3.5 s old still shows; the next frame after that drops it.
  if (now - flash->since > kFlashDuration) {
    flash.reset();
    return;
  }
  ctx.request_repaint_after(kFlashRepaint);
  auto galley = ctx.layout(tk::LayoutJob::simple_singleline(richtext::translated_visual(flash->text),
                                                            tk::FontId::proportional(14), p.text));
  const tk::Vec2 size = galley->size() + kPadding * 2;
  const tk::Response area = tk::Area(tk::Id(kFlashAreaKey))
                                .order(tk::Order::Tooltip)
                                .interactable(false)
                                .anchor(tk::Align2::center_bottom(), {0, -kFlashBottomGap})
                                .fixed_size(size)
                                .show(ctx, [&](tk::Ui& ui) {
                                  const tk::Rect pill = ui.max_rect();
                                  ui.painter().shadow(pill.translate({0, 8}), kPillRounding, p.shadow, 24);
                                  ui.painter().rect(pill, kPillRounding, p.button, {1.0f, p.border});
                                  ui.painter().galley(pill.min + kPadding, galley, p.text);
                                });
  note_area(ctx, kFlashAreaKey, area.rect);
}

}  // namespace ui
