#include "ui/translated_text.hpp"

#include <algorithm>

#include "bidi_edit/bidi_display.hpp"
#include "bidi_edit/layout/bidi_layout.hpp"
#include "i18n/translate.hpp"
#include "toolkit/layout_job.hpp"
#include "unicode/utf8.hpp"

namespace ui {

namespace {

constexpr float kTruncateMinWidth = 10.0f;

}  // namespace

Galley translated_galley_string(tk::Fonts& fonts, std::string text, const tk::FontId& font,
                                tk::Color32 color) {
  return fonts.layout(tk::LayoutJob::simple_singleline(translated_visual_text(text), font, color));
}

Galley translated_galley(tk::Fonts& fonts, std::string_view text, const tk::FontId& font, tk::Color32 color) {
  return translated_galley_string(fonts, std::string(text), font, color);
}

Galley translated_galley_cloned(tk::Fonts& fonts, const std::string& text, const tk::FontId& font,
                                tk::Color32 color) {
  return translated_galley_string(fonts, text, font, color);
}

Galley translated_bidi_galley(tk::Fonts& fonts, std::string_view text, const tk::FontId& font,
                              tk::Color32 color, float wrap_width) {
  const std::string t = i18n::translate(text);
  if (bidi::has_rtl(t)) return bidi::bidi_layout(fonts, t, font, color, wrap_width);
  return fonts.layout(tk::LayoutJob::simple(t, font, color, wrap_width));
}

Galley visual_truncated_galley(tk::Fonts& fonts, std::string_view text, const tk::FontId& font,
                               tk::Color32 color, float width) {
  const float max_width = std::max(width, kTruncateMinWidth);
  if (!bidi::has_rtl(text)) {
    tk::LayoutJob job = tk::LayoutJob::single_section(std::string(text), tk::TextFormat::simple(font, color));
    job.wrap.max_width = max_width;
    job.wrap.max_rows = 1;
    job.wrap.break_anywhere = true;
    job.wrap.overflow_character = U'\u2026';
    return fonts.layout(std::move(job));
  }
  // Cutting the display-order row at its right end would drop the beginning of right-to-left
  // text, which is read from the right. So the text is cut in reading order, keeping its start,
  // with "…" where it stops, and only then put in display order.
  const std::string_view line = text.substr(0, std::min(text.find('\n'), text.size()));
  auto shown = [&](std::string_view reading) {
    return fonts.layout(tk::LayoutJob::simple_singleline(bidi::to_visual(reading), font, color));
  };
  // A character's advance does not depend on where display order puts it, so what fits is
  // measured on the reading-order layout.
  const auto logical = fonts.layout(tk::LayoutJob::simple_singleline(std::string(line), font, color));
  if (line.size() == text.size() && logical->size().x <= max_width) return shown(line);
  const bidi::CharOffsets offsets = bidi::char_offsets(line);
  auto cut_at = [&](std::size_t chars) {
    const std::string_view head = line.substr(0, offsets[chars]);
    const std::string_view kept = utf8::trim_white_space(head);
    std::string out(head.substr(0, kept.empty() ? 0 : kept.data() + kept.size() - head.data()));
    out += "\u2026";
    return out;
  };
  // The longest start that fits with its "…".
  const float ellipsis = fonts.layout(tk::LayoutJob::simple_singleline("\u2026", font, color))->size().x;
  std::size_t keep = 0;
  if (!logical->rows.empty()) {
    const auto& glyphs = logical->rows.front().glyphs;
    const std::size_t chars = std::min(glyphs.size(), offsets.size() - 1);
    while (keep < chars && glyphs[keep].max_x() + ellipsis <= max_width) ++keep;
  }
  // Kerning across the new neighbours may still push it over; then one character fewer.
  Galley best = shown(cut_at(keep));
  while (keep > 0 && best->size().x > max_width) best = shown(cut_at(--keep));
  auto cut = std::make_shared<tk::Galley>(*best);
  cut->elided = true;
  return cut;
}

Galley translated_truncated_galley(tk::Fonts& fonts, std::string_view text, const tk::FontId& font,
                                   tk::Color32 color, float width) {
  return visual_truncated_galley(fonts, i18n::translate(text), font, color, width);
}

std::string translated_visual_text(std::string_view text) {
  return bidi::to_visual(i18n::translate(text));
}

std::string translate_to_string(std::string_view text) {
  return i18n::translate(text);
}

}  // namespace ui
