/*
 * Draws the body of the open NewMessage dialog: a search field with a hint, a status note or the
 * people found below it. Each frame new_message_dialog reduces the typed text with
 * user_search_text and compares it with app.last_user_search to decide whether to start a search.
 * Answers are read from the form, passed through users_except to leave out the signed-in user, and
 * drawn by found_row, where a click starts opening the conversation.
 */
#include "dialogs/new_message_dialog.hpp"

#include <algorithm>

#include "theme/fonts.hpp"
#include "toolkit/layout_job.hpp"
#include "ui/avatars.hpp"
#include "ui/dialog_host.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"
#include "unicode/utf8.hpp"

namespace dialogs {

namespace {

void found_row(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p, const svc::User& user) {
  const float width = ui.available_width();
  const tk::Rect row = ui.allocate_space({width, kFoundRowHeight});
  // Keyed by the user's id and not by position, so a row keeps its identity when a new answer
  // reorders the list.
  const tk::Response r = ui::clickable_area_text_id(ui, row, "dm-pick", static_cast<std::uint64_t>(user.id));
  const tk::Painter& painter = ui.painter();
  tk::Fonts& fonts = ui.ctx().fonts();
  if (r.hovered) painter.rect_filled(row, 9.0f, p.button);
  ui::paint_avatar(fonts, painter, row.min.x + 23.0f, row.center().y, 30.0f, user);
  const ui::Galley name =
      ui::visual_truncated_galley(fonts, user.name, tk::FontId::proportional(14.5f), p.text, width - 170.0f);
  const float name_x = row.min.x + 48.0f;
  painter.galley({name_x, row.center().y - name->size().y / 2.0f}, name, p.text);
  // The handle gets what the name leaves. In a row 400 wide a long name is cut at 230 and ends at
  // 278, the handle starts at 286 and has 114; the result is kept from going below 0.
  const ui::Galley handle =
      ui::visual_truncated_galley(fonts, "@" + user.handle, tk::FontId::proportional(12.5f), p.text_faint,
                                  std::max(row.max.x - (name_x + name->size().x + 8.0f), 0.0f));
  painter.galley({name_x + name->size().x + 8.0f, row.center().y - handle->size().y / 2.0f}, handle,
                 p.text_faint);
  if (user.guest) {
    const ui::Galley guest =
        ui::translated_galley(fonts, "guest", tk::FontId::proportional(11.5f), p.text_dim);
    painter.galley({row.max.x - 10.0f - guest->size().x, row.center().y - guest->size().y / 2.0f}, guest,
                   p.text_dim);
  }
  if (r.clicked()) app.start_open_dm(user.id);
}

}  // namespace

// White space goes first, so that "@" signs behind leading blanks are reached: "  @@alex " gives
// "alex". A lone "@" gives an empty text, which counts as nothing typed.
std::string user_search_text(std::string_view typed) {
  typed = utf8::trim_white_space(typed);
  while (!typed.empty() && typed.front() == '@') typed.remove_prefix(1);
  return std::string(typed);
}

// The result refers into `users`, so that vector must outlive it and stay unchanged.
std::vector<std::reference_wrapper<const svc::User>> users_except(const std::vector<svc::User>& users,
                                                                  std::int64_t id) {
  std::vector<std::reference_wrapper<const svc::User>> out;
  for (const auto& user : users) {
    if (user.id != id) out.emplace_back(user);
  }
  return out;
}

void new_message_dialog(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p) {
  auto* form = ui::open_dialog_as<ui::Dialog::NewMessage>(app.dialog);
  if (!form) return;
  ui::text_field_row(ui, p, form->query, "Their full @username or email", "dm-search", false);
  const std::string q = user_search_text(form->query);
  // This runs every frame, and the comparison keeps it from sending a request each time. An
  // emptied field is remembered too, so typing the same name again searches anew.
  if (q != app.last_user_search) {
    app.last_user_search = q;
    if (!q.empty()) app.start_user_search(q);
  }
  ui.add_space(10.0f);
  ui::dialog_error_line(ui, p, form->error);
  const tk::FontId note = tk::FontId::proportional(13.5f);
  if (q.empty()) {
    ui::wrapped_label(ui, "Type their full username (like @alex) or their exact email.", note, p.text_faint);
    return;
  }
  // A copy: a click opens the conversation, and the answer replaces the list it came from.
  const std::vector<svc::User> found = form->found;
  const auto shown = users_except(found, app.me ? app.me->id : 0);
  if (shown.empty()) {
    // An empty list means "no one" only if the answer belongs to the current text; otherwise the
    // search is still under way.
    ui::wrapped_label(ui, form->found_for == q ? "No one found." : "Searching\u2026", note, p.text_faint);
    return;
  }
  // The limit applies after filtering, so the user's own record doesn't use up a place: nine found
  // including the user still show eight.
  for (std::size_t i = 0; i < std::min(shown.size(), kMaxFoundShown); ++i) found_row(app, ui, p, shown[i]);
}

}  // namespace dialogs
