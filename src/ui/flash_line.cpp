#include "ui/flash_line.hpp"

#include <algorithm>

#include "bidi_edit/bidi_display.hpp"
#include "bidi_edit/layout/bidi_layout.hpp"
#include "i18n/translate.hpp"
#include "toolkit/area.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"
#include "ui/widget_map.hpp"

namespace ui {

namespace {

constexpr tk::Vec2 kPadding{16.0f, 9.0f};
constexpr float kPillRounding = 999.0f;
constexpr float kFlashSideMargin = 16.0f;
constexpr float kFlashMinWrap = 40.0f;

// The translated line in display order; a line wider than the wrap width is wrapped, its
// right-to-left rows standing at the right edge of the widest row.
std::shared_ptr<const tk::Galley> flash_galley(tk::Fonts& fonts, const std::string& text, tk::Color32 color,
                                               float wrap) {
  const tk::FontId font = tk::FontId::proportional(14);
  const std::string shown = i18n::translate(text);
  auto line = fonts.layout(tk::LayoutJob::simple_singleline(bidi::to_visual(shown), font, color));
  if (line->size().x <= wrap) return line;
  if (!bidi::has_rtl(shown)) return fonts.layout(tk::LayoutJob::simple(shown, font, color, wrap));
  auto rows = bidi::bidi_layout(fonts, shown, font, color, wrap);
  return bidi::bidi_layout(fonts, shown, font, color, wrap, rows->size().x);
}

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
  // A long line wraps so that the pill stays inside the window and both its ends can be read.
  const float wrap = std::max(ctx.screen_rect().width() - 2 * (kFlashSideMargin + kPadding.x), kFlashMinWrap);
  auto galley = flash_galley(ctx.fonts(), flash->text, p.text, wrap);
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
