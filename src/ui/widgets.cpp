/*
 * Draws the shared widgets in immediate mode: a call registers its rectangle with the toolkit
 * first, then paints from the response, so hover shows in the same frame. The public variants
 * differ mainly in how they build the widget key and pass it to one shared routine per kind of
 * widget. Every interactive rectangle goes through one helper that also notes it for the UI map.
 * Shapes are painted back to front, so shadow, fill, border and label must keep their order.
 */
#include "ui/widgets.hpp"

#include <cmath>
#include <string>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "bidi_edit/bidi_display.hpp"
#include "i18n/translate.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "toolkit/area.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"
#include "ui/widget_map.hpp"

namespace ui {

namespace {

constexpr float kTabsRounding = 12.0f;
constexpr float kTabsInset = 4.0f;
constexpr float kTabsGap = 4.0f;
constexpr float kSegmentRounding = 9.0f;
constexpr float kCardRounding = 12.0f;
constexpr float kHeaderGapFirst = 6.0f;
constexpr float kHeaderGap = 14.0f;
// 22 points, without the gap above; section_header adds the gap when it reserves space.
constexpr float kHeaderRow = 18.0f + 4.0f;
constexpr float kHeaderIndent = 18.0f;

// The one place where this kit's keyed widgets meet the toolkit. The same key gives the
// interaction id and the map entry, so a widget that called ui.interact directly would work on
// screen but be absent from the UI map.
tk::Response sense(tk::Ui& ui, const tk::Rect& rect, const WidgetKey& key, tk::Sense how) {
  const tk::Response r = ui.interact(rect, key.id(), how);
  note_widget(ui.ctx(), key, r);
  return r;
}

void centred_label(tk::Ui& ui, const tk::Rect& rect, std::string_view label, const tk::FontId& font,
                   tk::Color32 color) {
  richtext::layout_translated(ui.painter(), ui.ctx().fonts(), rect.center(), tk::Align2::center_center(),
                              label, font, color);
}

tk::Response icon_button_at(tk::Ui& ui, const tk::Rect& rect, const WidgetKey& key, Icon icon,
                            tk::Color32 color, tk::Color32 hover_fill, float rounding, float icon_size) {
  const tk::Response r = clickable_area(ui, rect, key);
  // Painted before the icon, which would otherwise be covered by the fill.
  if (r.hovered) ui.painter().rect_filled(rect, rounding, hover_fill);
  paint_icon(ui.painter(), icon, tk::Rect::from_center_size(rect.center(), {icon_size, icon_size}), color,
             kIconStroke);
  return r;
}

bool outline_button_at(tk::Ui& ui, const tk::Rect& rect, const WidgetKey& key, std::string_view label,
                       const theme::Palette& p) {
  const tk::Response r = clickable_area(ui, rect, key);
  ui.painter().rect_filled(rect, kButtonRounding, r.hovered ? p.hover : p.button);
  paint_outline_rect(ui.painter(), rect, kButtonRounding, p.border);
  centred_label(ui, rect, label, tk::FontId::proportional(14), p.text);
  return r.clicked();
}

// Enabled or not, the button keeps the same key and is still registered, so it stays in the UI map
// while disabled. Only the sense, the fill and the cursor change; the label colour is the same in
// each state.
bool primary_button_at(tk::Ui& ui, const tk::Rect& rect, const WidgetKey& key, std::string_view label,
                       const theme::Palette& p, bool enabled) {
  const tk::Response r = sense(ui, rect, key, enabled ? tk::Sense::click_focusable() : tk::Sense::hover());
  // Added before the fill, so the button covers the part of its shadow that lies beneath it.
  ui.painter().add(button_shadow_shape(rect, kButtonRounding, p, kPrimaryShadowOffset, kPrimaryShadowBlur));
  tk::Color32 fill = p.primary;
  if (!enabled) {
    fill = disabled_primary_fill(p);
  } else if (r.hovered) {
    // Hover goes to the extreme of the theme, white in dark mode and black in light mode, instead
    // of a shade of the primary colour.
    fill = p.is_dark ? tk::Color32::kWhite : tk::Color32::kBlack;
  }
  ui.painter().rect_filled(rect, kButtonRounding, fill);
  centred_label(ui, rect, label, theme::font_regular(15), p.on_primary);
  // Returns before the cursor is set, so a disabled button does not show the pointing hand.
  if (!enabled) return false;
  r.on_hover_cursor(tk::CursorIcon::PointingHand);
  return r.clicked();
}

}  // namespace

std::string upper_cased(const std::string& text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  // The root locale keeps the result the same on every machine; under Turkish rules, for instance,
  // "i" would become a dotted capital İ.
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// The other clickable_area variants end here, as do the icon buttons, outline buttons and tabs, so
// a change of sense or cursor affects them all. The primary button does not: it picks its own
// sense.
tk::Response clickable_area(tk::Ui& ui, const tk::Rect& rect, const WidgetKey& key) {
  const tk::Response r = sense(ui, rect, key, tk::Sense::click_tab_focusable());
  r.on_hover_cursor(tk::CursorIcon::PointingHand);
  return r;
}

// The id is the whole key, so two areas with the same id in one frame would share their
// interaction state and a single UI map entry. Repeated items need one of the variants with more
// parts.
tk::Response clickable_area(tk::Ui& ui, const tk::Rect& rect, std::string_view id) {
  return clickable_area(ui, rect, WidgetKey(id));
}

tk::Response clickable_area_text_text(tk::Ui& ui, const tk::Rect& rect, std::string_view id,
                                      std::string_view text) {
  return clickable_area(ui, rect, WidgetKey(id, text));
}

// Uses all three parts a key can hold. Their order matters: the same text and number swapped, as
// in clickable_area_text_id_text, make a different key text.
tk::Response clickable_area_text_text_id(tk::Ui& ui, const tk::Rect& rect, std::string_view id,
                                         std::string_view text, std::uint64_t number) {
  return clickable_area(ui, rect, WidgetKey(id, text, number));
}

tk::Response clickable_area_text_id(tk::Ui& ui, const tk::Rect& rect, std::string_view id,
                                    std::uint64_t number) {
  return clickable_area(ui, rect, WidgetKey(id, number));
}

tk::Response clickable_area_text_id_text(tk::Ui& ui, const tk::Rect& rect, std::string_view id,
                                         std::uint64_t number, std::string_view text) {
  return clickable_area(ui, rect, WidgetKey(id, number, text));
}

// Two numbers tell apart items that are only unique within a parent: "row", 3 and 12 are noted as
// "row/3/12".
tk::Response clickable_area_text_id_id(tk::Ui& ui, const tk::Rect& rect, std::string_view id, std::uint64_t a,
                                       std::uint64_t b) {
  return clickable_area(ui, rect, WidgetKey(id, a, b));
}

tk::Response icon_button(tk::Ui& ui, const tk::Rect& rect, std::string_view id, Icon icon, tk::Color32 color,
                         tk::Color32 hover_fill, float rounding, float icon_size) {
  return icon_button_at(ui, rect, WidgetKey(id), icon, color, hover_fill, rounding, icon_size);
}

// For buttons repeated per item: the number separates their hover, focus and clicks, while the id
// stays the same for all of them.
tk::Response icon_button_keyed(tk::Ui& ui, const tk::Rect& rect, std::string_view id, std::uint64_t number,
                               Icon icon, tk::Color32 color, tk::Color32 hover_fill, float rounding,
                               float icon_size) {
  return icon_button_at(ui, rect, WidgetKey(id, number), icon, color, hover_fill, rounding, icon_size);
}

bool outline_button(tk::Ui& ui, const tk::Rect& rect, std::string_view id, std::string_view label,
                    const theme::Palette& palette) {
  return outline_button_at(ui, rect, WidgetKey(id), label, palette);
}

bool outline_button_keyed(tk::Ui& ui, const tk::Rect& rect, std::string_view id, std::uint64_t number,
                          std::string_view label, const theme::Palette& palette) {
  return outline_button_at(ui, rect, WidgetKey(id, number), label, palette);
}

bool primary_button(tk::Ui& ui, const tk::Rect& rect, std::string_view id, std::string_view label,
                    const theme::Palette& palette, bool enabled) {
  return primary_button_at(ui, rect, WidgetKey(id), label, palette, enabled);
}

// The number must stay with its item from frame to frame, because the toolkit recognises the
// button only by the id made from it.
bool primary_button_keyed(tk::Ui& ui, const tk::Rect& rect, std::string_view id, std::uint64_t number,
                          std::string_view label, const theme::Palette& palette, bool enabled) {
  return primary_button_at(ui, rect, WidgetKey(id, number), label, palette, enabled);
}

// Keeps no state of its own: the caller passes the selected index in and has to store the returned
// one for the next frame to show it. A `selected` other than 0 or 1 highlights neither segment.
std::optional<int> segmented_tabs(tk::Ui& ui, const tk::Rect& rect, std::string_view id,
                                  std::string_view label0, std::string_view label1, int selected,
                                  const theme::Palette& p) {
  const tk::Painter& painter = ui.painter();
  painter.rect_filled(rect, kTabsRounding, p.card);
  paint_outline_rect(painter, rect, kTabsRounding, p.card_border);
  const tk::Rect inner = rect.shrink(kTabsInset);
  // The inset comes off both sides and the gap once. A 200-point bar leaves 192 inside, so each
  // segment is 94 wide, and they start 4 and 102 points from the bar's left edge.
  const float w = (inner.width() - kTabsGap) / 2;
  std::optional<int> clicked;
  for (int i = 0; i < 2; ++i) {
    const float left = inner.left() + static_cast<float>(i) * (w + kTabsGap);
    const tk::Rect seg({left, inner.top()}, {left + w, inner.bottom()});
    // The index is the key's second part, so the segments are noted as id/0 and id/1.
    const tk::Response r = clickable_area(ui, seg, WidgetKey(id, i));
    const bool is_selected = i == selected;
    if (is_selected) {
      // The selected segment looks raised: a shadow one point lower, then the fill, then the
      // border, all before the label so that it stays on top.
      painter.shadow(seg.translate({0, 1}), kSegmentRounding, p.shadow, 4);
      painter.rect_filled(seg, kSegmentRounding, p.raised);
      paint_outline_rect(painter, seg, kSegmentRounding, p.border);
    }
    centred_label(ui, seg, i == 0 ? label0 : label1, tk::FontId::proportional(14),
                  is_selected || r.hovered ? p.text : p.text_dim);
    if (r.clicked()) clicked = i;
  }
  return clicked;
}

tk::Rect section_header(tk::Ui& ui, const theme::Palette& p, std::string_view label, bool first) {
  const float gap = first ? kHeaderGapFirst : kHeaderGap;
  // Reserves the gap and the row in one piece, 28 points high for a first section and 36 for the
  // others, and so moves the layout on past both.
  const tk::Response row = ui.allocate_response({ui.available_width(), gap + kHeaderRow}, tk::Sense::hover());
  // Translation comes first, so it is given the label as the caller wrote it and not in capitals.
  const std::string caption = upper_cased(bidi::to_visual(i18n::translate(label)));
  tk::TextFormat format = tk::TextFormat::simple(theme::font_medium(11.5f), p.text_faint);
  format.extra_letter_spacing = 0.7f;
  tk::LayoutJob job = tk::LayoutJob::single_section(caption, format);
  // Holds the caption to one row, since the reserved height has room for no more.
  job.wrap.max_rows = 1;
  auto galley = ui.ctx().fonts().layout(std::move(job));
  ui.painter().galley(row.rect.min + tk::Vec2{kHeaderIndent, gap + 2}, std::move(galley), p.text_faint);
  // Starts below the gap, so whatever the caller places in this rectangle lines up with the
  // caption and not with the space above it.
  return tk::Rect({row.rect.left(), row.rect.top() + gap}, row.rect.max);
}

void paint_outline_rect(const tk::Painter& painter, const tk::Rect& rect, float rounding, tk::Color32 color) {
  painter.border(rect, rounding, color);
}

// Only builds the shape; the caller adds it to the painter, and has to do so before painting the
// button's own fill.
tk::RectShape button_shadow_shape(const tk::Rect& rect, float rounding, const theme::Palette& p, float offset,
                                  float blur) {
  return tk::RectShape{rect.translate({0, offset}), rounding, p.shadow, {}, blur};
}

void paint_dot_grid(const tk::Painter& painter, const tk::Rect& rect, const theme::Palette& p) {
  // Dots outside the clip rectangle would not show; leaving them out keeps a huge rect cheap.
  const tk::Rect r = rect.intersect(painter.clip_rect());
  // An infinite edge would keep the loops below from ending.
  if (!r.min.finite() || !r.max.finite()) return;
  const float half = kDotSpacing / 2;
  // Starts from a multiple of 22 plus 11, not from the rectangle's edge, so the dots stay on one
  // fixed grid. A left edge of 50 gives 55, one of 40 gives 33. floor, unlike truncation, keeps
  // the spacing even below zero: -5 gives -11.
  const float x0 = std::floor(r.left() / kDotSpacing) * kDotSpacing + half;
  const float y0 = std::floor(r.top() / kDotSpacing) * kDotSpacing + half;
  for (float y = y0; y < r.bottom(); y += kDotSpacing) {
    for (float x = x0; x < r.right(); x += kDotSpacing) painter.circle_filled({x, y}, 1, p.faint);
  }
}

void paint_card_background(const tk::Painter& painter, const tk::Rect& rect, const theme::Palette& p) {
  painter.rect_filled(rect, kCardRounding, p.card);
  paint_outline_rect(painter, rect, kCardRounding, p.card_border);
}

// The channels are premultiplied, so they are halved along with the alpha and must not exceed it.
// Halves round up, 255 to 128 and 1 to 1, which makes 128 the largest possible channel, equal to
// the alpha. The sum c + 1 is computed as int, so 255 does not wrap to 0.
tk::Color32 disabled_primary_fill(const theme::Palette& p) {
  auto half = [](std::uint8_t c) { return static_cast<std::uint8_t>((c + 1) / 2); };
  return tk::Color32::from_rgba_premultiplied(half(p.primary.r()), half(p.primary.g()), half(p.primary.b()),
                                              128);
}

}  // namespace ui
