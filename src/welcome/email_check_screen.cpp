/*
 * Draws the e-mail code form and starts the requests behind it. The full-window screen paints a
 * card and runs the form in a child ui inside it, and a dialog can run the same form without the
 * "Change email" button. The form works in immediate mode: each frame it lays out the text, runs
 * the field, filters what was typed and then acts on clicks and Enter. The typed code, the busy
 * flag and the error text live in app.email_check, so they last from frame to frame.
 */
#include "welcome/email_check_screen.hpp"

#include <algorithm>

#include "bidi_edit/bidi_display.hpp"
#include "bidi_edit/input_filters.hpp"
#include "i18n/translate.hpp"
#include "theme/fonts.hpp"
#include "toolkit/layout_job.hpp"
#include "ui/dialog_host.hpp"
#include "ui/input_queries.hpp"
#include "ui/styled_paragraph.hpp"
#include "ui/text_field.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace welcome {

namespace {

const tk::FontId kSmall = tk::FontId::proportional(13.0f);

// "We sent a 6-digit code to {address}. It works for …" with the address in the strong style.
ui::StyledParagraph explanation(tk::Fonts& fonts, const theme::Palette& p, const std::string& address,
                                float width) {
  const tk::FontId body = tk::FontId::proportional(14);
  return ui::styled_paragraph(fonts,
                              {{"We sent a 6-digit code to ", tk::TextFormat::simple(body, p.text_dim)},
                               {address, tk::TextFormat::simple(theme::font_regular(14), p.text)},
                               {". It works for 15 minutes \u2014 check spam if you don't see it.",
                                tk::TextFormat::simple(body, p.text_dim)}},
                              width);
}

}  // namespace

// The waiting user wins over the signed-in one even when it has no mail: the result is then empty
// and app.me is not consulted.
std::string email_check_address(const app::ChatApp& app) {
  if (app.unverified_user) return app.unverified_user->mail.value_or("");
  if (app.me) return app.me->mail.value_or("");
  return "";
}

bool verify_code(app::ChatApp& app) {
  auto& form = app.email_check;
  // The code is filtered and counted again here, so a caller that does not go through the form
  // gets the same six-digit rule.
  std::string digits = bidi::digits_only(form.code);
  if (digits.size() != kCodeLength || form.busy) return false;
  // Set before the request starts, so a second click or Enter is refused while it stays set. The
  // old error goes too, so it is not shown beside the new attempt.
  form.busy = true;
  form.error.clear();
  app.start_verify_email(std::move(digits));
  return true;
}

void email_check_form(app::ChatApp& app, tk::Ui& ui, bool with_change_email) {
  const theme::Palette p = theme::Palette::of(app.dark_theme);
  auto& form = app.email_check;
  tk::Fonts& fonts = ui.ctx().fonts();
  const float width = ui.available_width();

  {
    // The paragraph is laid out before its space is taken, because its height depends on how the
    // address and the translation wrap at this width.
    const ui::StyledParagraph para = explanation(fonts, p, email_check_address(app), width);
    const tk::Rect r = ui.allocate_space({width, para.height});
    ui::paint_positioned_galleys(para, ui.painter(), r.min.x, r.min.y);
  }
  ui.add_space(14.0f);
  {
    const tk::Rect r = ui.allocate_space({width, 22.0f});
    const ui::Galley g = ui::translated_galley(fonts, "Code from the email", kSmall, p.text_dim);
    ui.painter().galley({r.min.x, r.min.y + 2.0f}, g, p.text_dim);
  }
  const tk::Rect field_row = ui.allocate_space({width, ui::kFieldRowHeight});
  // Before the field runs, so it takes the keys of the frame it gets the focus in.
  if (ui::nothing_focused(ui.ctx())) ui.memory().request_focus(ui::WidgetKey("verify-code").id());
  const tk::TextEditOutput field =
      ui::bidi_text_field(ui, field_row, form.code, "123456", p, false, "verify-code");
  // Runs after the field and before the length test below, so "12 34 56" counts as the six digits
  // "123456" in the same frame.
  form.code = bidi::digits_only_max(form.code, kCodeLength);

  if (!form.error.empty()) {
    ui.add_space(8.0f);
    const ui::Galley g =
        ui::translated_bidi_galley(fonts, form.error, tk::FontId::proportional(13.5f), p.danger, width);
    const tk::Rect r = ui.allocate_space({width, g->size().y});
    ui.painter().galley(r.min, g, p.danger);
  }

  ui.add_space(16.0f);
  const tk::Rect buttons = ui.allocate_space({width, 40.0f});
  const bool enabled = form.code.size() == kCodeLength && !form.busy;
  // The width follows the translated label, with 18 to spare on both sides: a label 44 wide gives
  // a button 80 wide. Both buttons are placed from the right edge, so "Change email" needs
  // Verify's left edge first.
  const float verify_w =
      ui::translated_galley(fonts, "Verify", theme::font_regular(15), p.on_primary)->size().x + 36.0f;
  const tk::Rect verify({buttons.max.x - verify_w, buttons.min.y}, buttons.max);
  const bool verify_clicked = ui::primary_button(ui, verify, "verify-go", "Verify", p, enabled);
  bool change = false;
  if (with_change_email) {
    const float change_w =
        ui::translated_galley(fonts, "Change email", tk::FontId::proportional(14), p.text)->size().x + 32.0f;
    const tk::Rect r({verify.min.x - 8.0f - change_w, buttons.min.y}, {verify.min.x - 8.0f, buttons.max.y});
    change = ui::outline_button(ui, r, "verify-change", "Change email", p);
  }
  // Enter in the field does not depend on the button, so it needs its own test of enabled.
  if (verify_clicked || (enabled && ui::field_submitted(ui.ctx(), field))) verify_code(app);

  ui.add_space(14.0f);
  {
    const tk::Rect r = ui.allocate_space({width, 20.0f});
    const ui::Galley lead = ui::translated_galley(fonts, "Didn't get it? ", kSmall, p.text_faint);
    const ui::Galley link = ui::translated_galley(fonts, "Send a new code", kSmall, p.link);
    ui.painter().galley(r.min, lead, p.text_faint);
    // The link starts where the measured lead text ends, and the click area is just the link, not
    // the question before it.
    const tk::Rect link_rect = tk::Rect::from_min_size({r.min.x + lead->size().x, r.min.y}, link->size());
    ui.painter().galley(link_rect.min, link, p.link);
    if (ui::clickable_area(ui, link_rect, "verify-resend").clicked()) app.start_resend_code(false);
  }

  // Last, so nothing of the form is drawn after the user has gone back to the welcome screen.
  if (change) {
    // The waiting user is cleared as well as the session, since email_check_address would
    // otherwise go on naming it.
    app.unverified_user.reset();
    app.sign_out();
  }
}

void email_check_screen(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app) {
  const tk::Rect area = ui.max_rect();
  ui::paint_dot_grid(ui.painter(), area, p);
  // Leaves 16 on both sides of a narrow window: an area 400 wide gives a card of 368, one 1000
  // wide stops at 440.
  const float K = std::min(area.width() - 32.0f, kEmailCardMaxWidth);
  const tk::Rect card = tk::Rect::from_min_size({area.center().x - K / 2.0f, area.min.y + kEmailCardTop},
                                                {K, kEmailCardHeight});
  tk::RectShape shadow;
  shadow.rect = card.translate({0.0f, 12.0f});
  shadow.rounding = 18.0f;
  shadow.fill = p.shadow;
  shadow.blur = 32.0f;
  // The shadow is added before the card's fill, which then covers all but the blurred edge showing
  // 12 lower.
  ui.painter().add(shadow);
  ui.painter().rect_filled(card, 18.0f, p.raised);
  ui::paint_outline_rect(ui.painter(), card, 18.0f, p.border);

  const tk::Rect content = card.shrink(22.0f);
  // The child ui is as wide as the card's content but reaches down to the bottom of the area, so a
  // long error text is not held to the fixed card height.
  tk::Ui inner = ui.child_ui(tk::Rect(content.min, {content.max.x, area.max.y}), tk::Direction::TopDown);
  const tk::Rect title_row = inner.allocate_space({content.width(), 30.0f});
  const ui::Galley title =
      ui::translated_galley(ui.ctx().fonts(), "Check your email", theme::font_regular(19), p.text);
  inner.painter().galley({title_row.min.x, title_row.center().y - title->size().y / 2.0f}, title, p.text);
  inner.add_space(12.0f);
  email_check_form(app, inner, true);
}

}  // namespace welcome
