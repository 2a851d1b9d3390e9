/*
 * Draws the invitation from the form in app.dialog, from top to bottom, and acts on its two
 * buttons. Declining clears the dialog and returns at once, because the form is gone from then on.
 * Accepting marks the form busy and starts the join with the invite code; the dialog isn't closed
 * here.
 */
#include "dialogs/invitation_dialog.hpp"

#include <fmt/format.h>

#include "service/base_url.hpp"
#include "theme/fonts.hpp"
#include "toolkit/layout_job.hpp"
#include "ui/avatars.hpp"
#include "ui/dialog_host.hpp"
#include "ui/person_colors.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace dialogs {

// Only exactly 1 takes the singular, so 0 gives "0 members".
std::string member_count_text(std::int64_t members) {
  return members == 1 ? std::string("1 member") : fmt::format("{} members", members);
}

void invitation_dialog(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p) {
  auto* form = ui::open_dialog_as<ui::Dialog::Invitation>(app.dialog);
  if (!form) return;
  const float width = ui.available_width();
  tk::Fonts& fonts = ui.ctx().fonts();
  const tk::Painter& painter = ui.painter();

  const tk::Rect mark_row = ui.allocate_space({width, 76.0f});
  const tk::Rect square =
      tk::Rect::from_center_size(mark_row.center(), {kInvitationSquare, kInvitationSquare});
  painter.rect_filled(square, 22.0f, ui::person_color(form->color));
  ui::paint_initials(fonts, painter, square.center(), form->name, theme::font_medium(24));

  ui.add_space(10.0f);
  const tk::Rect name_row = ui.allocate_space({width, 28.0f});
  const ui::Galley name =
      ui::visual_truncated_galley(fonts, form->name, theme::font_regular(20), p.text, width);
  painter.galley({name_row.center().x - name->size().x / 2.0f, name_row.min.y}, name, p.text);

  const tk::Rect count_row = ui.allocate_space({width, 22.0f});
  const ui::Galley count = ui::translated_galley(fonts, member_count_text(form->members),
                                                 tk::FontId::proportional(14), p.text_dim);
  painter.galley(count_row.center() - count->size() / 2.0f, count, p.text_dim);

  ui.add_space(16.0f);
  const tk::Rect buttons = ui.allocate_space({width, 40.0f});
  const char* join_label = form->call ? "Join call" : "Join group";
  // Both widths are measured from the translated labels, so the buttons grow with a longer
  // translation.
  const float no_w =
      ui::translated_galley(fonts, "No thanks", theme::font_regular(15), p.text)->size().x + 32.0f;
  const float yes_w =
      ui::translated_galley(fonts, join_label, theme::font_regular(15), p.on_primary)->size().x + 36.0f;
  // Centres the two buttons and their gap of 8 as one block. With widths 100 and 120 around a
  // centre of 200, the block is 228 wide: "No thanks" spans 86 to 186 and the join button 194 to
  // 314.
  const float left = buttons.center().x - (no_w + 8.0f + yes_w) / 2.0f;
  const tk::Rect no = tk::Rect::from_min_size({left, buttons.min.y}, {no_w, buttons.height()});
  const tk::Rect yes = tk::Rect::from_min_size({no.max.x + 8.0f, buttons.min.y}, {yes_w, buttons.height()});
  if (ui::outline_button(ui, no, "inv-no", "No thanks", p)) {
    app.dialog.reset();
    return;
  }
  if (ui::primary_button(ui, yes, "inv-yes", join_label, p, !form->busy) && !form->busy) {
    // Set before the request starts, so the following frames draw the button disabled and a second
    // click can't send another join.
    form->busy = true;
    // For a call, the group's web page is opened as well; the join request below goes out in both
    // cases.
    if (form->call)
      ui.ctx().open_url(tk::OpenUrl{fmt::format("{}/#/s/{}", svc::base_url(), form->group), true});
    app.start_join_by_invite(form->code);
  }
}

}  // namespace dialogs
