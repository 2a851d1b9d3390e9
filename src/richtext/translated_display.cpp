/*
 * Translates interface strings, puts them in display order, and then either paints them at an
 * anchored position or attaches them as hover text. The painting variants all end in
 * layout_translated_string and the hover variants in hover_translated_string. Both take their text
 * from translated_visual, so callers pass the untranslated string.
 */
#include "richtext/translated_display.hpp"

#include "bidi_edit/bidi_display.hpp"
#include "i18n/translate.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"
#include "toolkit/widgets.hpp"

namespace richtext {

std::string translated_visual(std::string text) {
  // Translation comes first because the reordering must work on the words finally shown, not on
  // the source text.
  return bidi::to_visual(i18n::translate(text));
}

tk::Rect layout_translated_string(const tk::Painter& painter, tk::Fonts& fonts, tk::Vec2 pos,
                                  tk::Align2 anchor, std::string text, const tk::FontId& font,
                                  tk::Color32 color) {
  auto galley =
      fonts.layout(tk::LayoutJob::simple_singleline(translated_visual(std::move(text)), font, color));
  // The size must be read before the galley is moved away below. With a centre anchor, a 100 by 20
  // galley at (200, 50) starts at (150, 40).
  const tk::Rect rect = anchor.anchor_rect(pos, galley->size());
  painter.galley(rect.min, std::move(galley), color);
  return rect;
}

tk::Rect layout_translated(const tk::Painter& painter, tk::Fonts& fonts, tk::Vec2 pos, tk::Align2 anchor,
                           std::string_view text, const tk::FontId& font, tk::Color32 color) {
  return layout_translated_string(painter, fonts, pos, anchor, std::string(text), font, color);
}

tk::Rect layout_translated_fmt(const tk::Painter& painter, tk::Fonts& fonts, tk::Vec2 pos, tk::Align2 anchor,
                               const std::string& text, const tk::FontId& font, tk::Color32 color) {
  return layout_translated_string(painter, fonts, pos, anchor, text, font, color);
}

tk::Response hover_translated_string(const tk::Response& response, std::string text) {
  tk::on_hover_text(response, translated_visual(std::move(text)));
  return response;
}

tk::Response hover_translated(const tk::Response& response, std::string_view text) {
  return hover_translated_string(response, std::string(text));
}

tk::Response hover_translated_fmt(const tk::Response& response, const std::string& text) {
  return hover_translated_string(response, text);
}

}  // namespace richtext
