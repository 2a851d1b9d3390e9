/*
 * Draws the top-bar buttons and acts on their clicks. The language and web-site buttons take a
 * right edge and a middle line, size themselves from their label and return where they ended up,
 * so a caller can build the bar from right to left. The click area comes first in each button,
 * because the hover state it reports decides the colours painted after it.
 */
#include "welcome/top_bar_buttons.hpp"

#include "i18n/ui_language.hpp"
#include "richtext/translated_display.hpp"
#include "theme/palette.hpp"
#include "toolkit/context.hpp"
#include "ui/icons.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace welcome {

namespace {

constexpr float kRounding = 12.0f;
constexpr float kLanguageMenuWidth = 170.0f;
constexpr float kLanguageMenuGap = 8.0f;

}  // namespace

void top_button_body(tk::Ui& ui, const tk::Rect& rect, bool hovered, const theme::Palette& p) {
  ui.painter().rect_filled(rect, kRounding, hovered ? p.hover : p.button);
  ui::paint_outline_rect(ui.painter(), rect, kRounding, p.border);
}

void theme_toggle_button(app::ChatApp& app, tk::Ui& ui, const tk::Rect& rect, const theme::Palette& p) {
  const tk::Response r = ui::clickable_area(ui, rect, "theme");
  top_button_body(ui, rect, r.hovered, p);
  ui::paint_icon(ui.painter(), p.is_dark ? ui::Icon::Moon : ui::Icon::Sun,
                 tk::Rect::from_center_size(rect.center(), {17.0f, 17.0f}), p.text, 1.5f);
  richtext::hover_translated(r, "Toggle dark mode");
  // The click acts after painting, so this button keeps the passed palette for the frame; callers
  // that draw more must read the palette again.
  if (r.clicked()) app.set_theme(!app.dark_theme);
}

tk::Rect language_toggle_button(app::ChatApp& app, tk::Ui& ui, float right, float middle,
                                const theme::Palette& p) {
  // The language's own short name, the same in either interface language.
  const ui::Galley label =
      ui::translated_galley(ui.ctx().fonts(), i18n::ui_is_hebrew() ? "\u05e2\u05d1" : "EN",
                            tk::FontId::proportional(13.5f), p.text);
  // 35 before the label (12 margin, 16 globe, 7 gap) and 12 after it: a label 18 wide gives a
  // button 65 wide.
  const float width = label->size().x + 47.0f;
  const tk::Rect rect({right - width, middle - kTopButtonHeight / 2.0f},
                      {right, middle + kTopButtonHeight / 2.0f});
  const tk::Response r = ui::clickable_area(ui, rect, "lang");
  top_button_body(ui, rect, r.hovered, p);
  ui::paint_icon(ui.painter(), ui::Icon::Globe,
                 tk::Rect::from_min_size({rect.min.x + 12.0f, middle - 8.0f}, {16.0f, 16.0f}), p.text, 1.4f);
  ui.painter().galley({rect.min.x + 35.0f, middle - label->size().y / 2.0f}, label, p.text);
  richtext::hover_translated(r, "Language");
  if (r.clicked()) {
    app.popup.reset();
    // The menu's left edge is set back by its own width, so its right edge lines up with the
    // button's.
    app.popup =
        ui::Popup{ui::Popup::LanguageMenu{}, rect.max.x - kLanguageMenuWidth, rect.max.y + kLanguageMenuGap};
  }
  return rect;
}

float website_link_button(tk::Ui& ui, float right, float middle, const theme::Palette& p) {
  // Laid out once just for its width: the rectangle is needed to learn the hover state, and the
  // hover state picks the colour of the label that is really drawn.
  const ui::Galley probe =
      ui::translated_galley(ui.ctx().fonts(), kWebsiteLabel, tk::FontId::proportional(14), p.text_dim);
  const float width = probe->size().x + 36.0f;
  const tk::Rect rect({right - width, middle - kTopButtonHeight / 2.0f},
                      {right, middle + kTopButtonHeight / 2.0f});
  const tk::Response r = ui::clickable_area(ui, rect, "quorb");
  if (r.hovered) ui.painter().rect_filled(rect, kRounding, p.button);
  const tk::Color32 color = r.hovered ? p.text : p.text_dim;
  const ui::Galley label =
      ui::translated_galley(ui.ctx().fonts(), kWebsiteLabel, tk::FontId::proportional(14), color);
  ui.painter().galley(rect.center() - label->size() / 2.0f, label, color);
  if (r.clicked()) ui.ctx().open_url(tk::OpenUrl{kWebsiteUrl, true});
  return rect.min.x;
}

}  // namespace welcome
