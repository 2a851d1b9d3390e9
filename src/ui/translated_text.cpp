#include "ui/translated_text.hpp"

#include <algorithm>

#include "bidi_edit/bidi_display.hpp"
#include "bidi_edit/layout/bidi_layout.hpp"
#include "i18n/translate.hpp"
#include "toolkit/layout_job.hpp"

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
  tk::LayoutJob job =
      tk::LayoutJob::single_section(bidi::to_visual(text), tk::TextFormat::simple(font, color));
  job.wrap.max_width = std::max(width, kTruncateMinWidth);
  job.wrap.max_rows = 1;
  job.wrap.break_anywhere = true;
  job.wrap.overflow_character = U'\u2026';
  return fonts.layout(std::move(job));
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
