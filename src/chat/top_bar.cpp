/*
 * Draws the strip above the main card and turns its number box into a join request. The right-hand
 * controls are placed first, from the window edge inwards: each one's left edge, less a fixed gap,
 * becomes the right edge of the next, so a long account name pushes the link further left. What is
 * left over decides whether the number box is drawn at all. The typed text lives in
 * app.group_number_text, which the box edits in place and submit_group_number reads and empties.
 */
#include "chat/top_bar.hpp"

#include "bidi_edit/input_filters.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "toolkit/context.hpp"
#include "toolkit/text_edit.hpp"
#include "ui/avatars.hpp"
#include "ui/icons.hpp"
#include "ui/input_queries.hpp"
#include "ui/translated_text.hpp"
#include "ui/widget_map.hpp"
#include "ui/widgets.hpp"
#include "welcome/top_bar_buttons.hpp"

namespace chat {

namespace {

constexpr float kButtonHeight = welcome::kTopButtonHeight;
constexpr float kItemGap = 8.0f;
constexpr float kAccountMenuWidth = 250.0f;
constexpr float kBoxLeft = 112.0f, kBoxRight = 324.0f;
constexpr float kFieldLeft = 124.0f;
constexpr float kGoLeft = 286.0f, kGoRight = 320.0f;
constexpr float kBoxRoom = 16.0f;
constexpr float kNumberFont = 14.5f;

// Returns the chip's left edge.
float account_chip(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, float right, float cy) {
  // Without a signed-in record an empty User stands in, so the chip is still drawn and clickable,
  // just with no name text.
  const svc::User user = app.me.value_or(svc::User{});
  const ui::Galley name = ui::translated_truncated_galley(ui.ctx().fonts(), user.name,
                                                          tk::FontId::proportional(14), p.text, kChipNameMax);
  // The 59 is the 45 points before the name, which hold the avatar, plus 14 after it. The avatar
  // is 30 wide around x = 21, so it covers 6 to 36.
  const float width = name->size().x + 59.0f;
  const tk::Rect chip({right - width, cy - kButtonHeight / 2}, {right, cy + kButtonHeight / 2});
  const tk::Response r = ui::clickable_area(ui, chip, "account");
  welcome::top_button_body(ui, chip, r.hovered, p);
  ui::paint_avatar(ui.ctx().fonts(), ui.painter(), chip.left() + 21, cy, 30, user);
  ui.painter().galley({chip.left() + 45, cy - name->size().y / 2}, name, p.text);
  // The popup's x lies kAccountMenuWidth left of the chip's right edge, so a menu of that width
  // ends flush with the chip: a chip ending at 900 gives x = 650.
  if (r.clicked())
    app.popup = ui::Popup{ui::Popup::AccountMenu{}, chip.right() - kAccountMenuWidth, chip.bottom() + 8};
  return chip.left();
}

void number_box(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, float left, float cy) {
  const tk::Rect box({left + kBoxLeft, cy - 20}, {left + kBoxRight, cy + 20});
  ui.painter().rect_filled(box, 12.0f, p.raised);
  ui::paint_outline_rect(ui.painter(), box, 12.0f, p.border);

  const tk::Rect go({left + kGoLeft, cy - 16}, {left + kGoRight, cy + 16});
  // Ends 6 points before the arrow button, from 124 to 280 with left at 0, so the two click areas
  // never overlap.
  const tk::Rect field({left + kFieldLeft, cy - 20}, {go.left() - 6, cy + 20});
  const ui::WidgetKey key(kPinFieldId);
  tk::Ui area = ui.child_ui(field, tk::Direction::TopDown);
  const tk::FontId font = tk::FontId::proportional(kNumberFont);
  const tk::Vec2 margin{4.0f, 2.0f};
  // Centres the single text row by padding above it. The field is 40 high, so an 18 point row with
  // margins of 2 gets (40 - 18 - 4) / 2 = 9. The clamp keeps a taller font from giving negative
  // space.
  area.add_space(std::max(0.0f, (field.height() - ui.ctx().fonts().row_height(font) - 2 * margin.y) / 2));
  const tk::TextEditOutput out = tk::TextEdit::singleline(app.group_number_text)
                                     .id(key.id())
                                     .frame(false)
                                     .font(font)
                                     .text_color(p.text)
                                     .desired_width(field.width())
                                     .margin(margin)
                                     .hint_text(ui::translated_visual_text("Group invite number"))
                                     .hint_font(font)
                                     .hint_color(p.text_faint)
                                     .show(area);
  ui::note_widget(ui.ctx(), key, out.response);
  richtext::hover_translated(out.response, "Join a group or call with its 6-digit group invite number");

  const tk::Response g = ui::clickable_area(ui, go, "pin-go");
  const tk::Color32 fill = !g.hovered ? p.primary : p.is_dark ? tk::Color32::kWhite : tk::Color32::kBlack;
  ui.painter().rect_filled(go, 9.0f, fill);
  ui::paint_icon(ui.painter(), ui::Icon::ArrowRight, tk::Rect::from_center_size(go.center(), {16, 16}),
                 p.on_primary, 1.7f);

  // Losing focus counts only together with Enter, so clicking elsewhere leaves the number unsent.
  const bool entered = out.submitted || (out.response.lost_focus && ui::enter_pressed(ui.ctx()));
  if (g.clicked() || entered) submit_group_number(app);
}

}  // namespace

void submit_group_number(app::ChatApp& app) {
  // The length is checked on the filtered digits and not on the typed text, so separators don't
  // count towards the six.
  std::string digits = bidi::digits_only(app.group_number_text);
  if (digits.size() != 6) {
    app.set_flash("A group invite number has 6 digits");
    return;
  }
  // digits is a string of its own, so emptying the box first doesn't affect the number passed on.
  app.group_number_text.clear();
  app.start_pin_join(std::move(digits));
}

void top_bar(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const tk::Rect& region) {
  const float left = region.left(), right = region.right(), cy = region.top() + kTopBarHeight / 2;

  const auto ring = ui::logo_ring_points({left + 33, cy}, 0.8125f, 0.81915206f, -0.57357645f);
  ui.painter().path(ring, true, tk::Color32::kTransparent, tk::Stroke{2.6f, p.text});
  richtext::layout_translated(ui.painter(), ui.ctx().fonts(), {left + 58, cy}, tk::Align2{0.0f, 0.5f}, "Chat",
                              theme::font_regular(17), p.text);

  const tk::Rect theme_rect({right - 60, cy - 20}, {right - 20, cy + 20});
  welcome::theme_toggle_button(app, ui, theme_rect, p);
  const tk::Rect lang = welcome::language_toggle_button(app, ui, theme_rect.left() - kItemGap, cy, p);
  const float chip_left = account_chip(ui, p, app, lang.left() - kItemGap, cy);
  const float link_left = welcome::website_link_button(ui, chip_left - kItemGap, cy, p);

  // With left at 0 the link must start beyond 324 + 16 = 340. At exactly 340 the box is already
  // left out.
  if (link_left > left + kBoxRight + kBoxRoom) number_box(ui, p, app, left, cy);
}

}  // namespace chat
