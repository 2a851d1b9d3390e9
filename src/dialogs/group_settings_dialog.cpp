/*
 * Draws the settings form and member list from a per-frame copy of the group, while edits live in
 * the form inside app.dialog until Save sends them. Clicks on member rows are collected as
 * requests and applied after the list is drawn, because they can start requests or confirmations
 * that change the app's state. The dialog may be closed or replaced during a frame, so the form is
 * looked up again after the header and checked again before the creator's section.
 */
#include "dialogs/group_settings_dialog.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bidi_edit/bidi_display.hpp"
#include "dialogs/menus.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "toolkit/layout_job.hpp"
#include "toolkit/scroll_area.hpp"
#include "ui/avatars.hpp"
#include "ui/dialog.hpp"
#include "ui/dialog_host.hpp"
#include "ui/icons.hpp"
#include "ui/translated_text.hpp"
#include "ui/widget_key.hpp"
#include "ui/widgets.hpp"
#include "unicode/utf8.hpp"

namespace dialogs {

namespace {

using Form = ui::Dialog::GroupSettings;

constexpr float kAvatarDiameter = 30.0f;
constexpr float kNameLeft = 40.0f;
constexpr float kNameReserve = 116.0f;  // room kept right of the name for its owner tag
constexpr float kRowButtonHeight = 30.0f;
constexpr float kRowButtonPadding = 20.0f;
constexpr float kRowButtonGap = 4.0f;
constexpr float kMembersMaxShare = 0.35f;  // of the window's height
constexpr float kDeleteHeight = 38.0f;
constexpr float kDeleteRounding = 10.0f;

// The pointer leads into app.servers and holds only until that list changes, so the dialog copies
// the group at once.
const svc::Server* find_group(const app::ChatApp& app, std::int64_t id) {
  const auto it = std::ranges::find(app.servers, id, &svc::Server::id);
  return it == app.servers.end() ? nullptr : &*it;
}

// Counts the creator as an owner even when the admins list doesn't name them.
bool is_owner(const svc::Server& group, std::int64_t user) {
  return user == group.owner_id || std::ranges::find(group.admins, user) != group.admins.end();
}

// One of a row's small text buttons, ending at `right`; moves `right` past it.
bool row_action_button(tk::Ui& ui, const theme::Palette& p, const tk::Rect& row, float& right,
                       std::string_view label, bool danger, std::string_view id, std::int64_t member) {
  // This first layout serves to measure the label. The text colour depends on hovering, which is
  // known only once the button's rectangle exists, so the label is laid out again below in its
  // final colour.
  const ui::Galley measured =
      ui::translated_galley(ui.ctx().fonts(), label, tk::FontId::proportional(13.5f), p.text_dim);
  const float width = measured->size().x + kRowButtonPadding;
  const float cy = row.center().y;
  const tk::Rect button({right - width, cy - kRowButtonHeight / 2}, {right, cy + kRowButtonHeight / 2});
  // Moves the edge for the next button to the left. With a label 40 wide and right at 500, the
  // button spans 440 to 500 and the next one ends at 436.
  right -= width + kRowButtonGap;
  const tk::Response r = ui::clickable_area_text_id(ui, button, id, static_cast<std::uint64_t>(member));
  if (r.hovered) ui.painter().rect_filled(button, 8.0f, p.button);
  const tk::Color32 color = !danger     ? p.text_dim
                            : r.hovered ? p.danger
                                        : ui::color_with_opacity(p.danger, 0.85f);
  const ui::Galley g = ui::translated_galley(ui.ctx().fonts(), label, tk::FontId::proportional(13.5f), color);
  ui.painter().galley(button.center() - g->size() / 2.0f, g, color);
  return r.clicked();
}

// The member's name and " @handle" on one row, cut with "…" at the width.
ui::Galley member_name_galley(tk::Fonts& fonts, const theme::Palette& p, const svc::User& member,
                              float width) {
  // Name and handle are put into visual order separately, so a right-to-left name can't reorder
  // the handle. As both sit in one job, the cut at the width takes from the handle before it
  // reaches the name.
  tk::LayoutJob job;
  job.append(bidi::to_visual(member.name), 0.0f,
             tk::TextFormat::simple(tk::FontId::proportional(14), p.text));
  job.append(bidi::to_visual(" @" + member.handle), 0.0f,
             tk::TextFormat::simple(tk::FontId::proportional(12.5f), p.text_faint));
  job.wrap.max_width = width;
  job.wrap.max_rows = 1;
  job.wrap.break_anywhere = true;
  job.wrap.overflow_character = U'\u2026';
  return fonts.layout(std::move(job));
}

void owner_tag(tk::Ui& ui, const theme::Palette& p, float left, float cy, bool creator) {
  const ui::Galley g = ui::translated_galley(ui.ctx().fonts(), creator ? "Creator" : "Owner",
                                             tk::FontId::proportional(11), p.accent);
  const tk::Rect box = tk::Rect::from_min_size({left, cy - 9.0f}, {g->size().x + 10.0f, g->size().y + 2.0f});
  ui.painter().rect_filled(box, 6.0f, ui::color_with_opacity(p.accent, 0.14f));
  ui.painter().galley({box.left() + 5.0f, box.top() + 1.0f}, g, p.accent);
}

// Buttons are placed first, from the right edge inwards, because the name gets what room they
// leave. From left to right they read owner toggle, Kick, Ban.
void group_member_row(tk::Ui& ui, const theme::Palette& p, const svc::Server& group, std::int64_t my_id,
                      const svc::User& member, std::vector<MemberRequest>& requests) {
  const tk::Rect row = ui.allocate_space({ui.available_width(), kMemberRowHeight});
  const float cy = row.center().y;
  ui::paint_avatar(ui.ctx().fonts(), ui.painter(), row.left() + kAvatarDiameter / 2, cy, kAvatarDiameter,
                   member);

  const bool creator = member.id == group.owner_id;
  // This state travels with each request, so that the toggle later asks for the opposite of what
  // the row showed when it was clicked.
  const bool owner = is_owner(group, member.id);
  const MemberButtons buttons = member_buttons(group, member.id, my_id);
  float right = row.right();
  if (buttons.kick_and_ban) {
    if (row_action_button(ui, p, row, right, "Ban", true, "gs-ban", member.id))
      requests.push_back({member, MemberAction::Ban, owner});
    if (row_action_button(ui, p, row, right, "Kick", true, "gs-kick", member.id))
      requests.push_back({member, MemberAction::Kick, owner});
  }
  if (buttons.owner_toggle &&
      row_action_button(ui, p, row, right, owner ? "Remove owner" : "Make owner", false, "gs-own", member.id))
    requests.push_back({member, MemberAction::ToggleOwner, owner});

  // The reserve is counted from the row's left edge and so includes the 40 before the name. With
  // 316 free, the name gets 200 and ends at 240, which leaves 76 for the gap and the tag. Narrow
  // rows still give the name its minimum width.
  const float name_width = std::max(right - row.left() - kNameReserve, kMemberNameMinWidth);
  const ui::Galley name = member_name_galley(ui.ctx().fonts(), p, member, name_width);
  ui.painter().galley({row.left() + kNameLeft, cy - name->size().y / 2}, name, p.text);
  if (owner) owner_tag(ui, p, row.left() + kNameLeft + name->size().x + 8.0f, cy, creator);
}

// Only the button's rectangle reacts, not the whole row. Its width is the label plus 34 on the
// left for the icon and 16 on the right. A click asks for confirmation and sends nothing itself.
void delete_group_button(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p, const svc::Server& group) {
  const tk::Rect row = ui.allocate_space({ui.available_width(), kDeleteHeight});
  const ui::Galley label =
      ui::translated_galley(ui.ctx().fonts(), "Delete group", tk::FontId::proportional(14), p.danger);
  const tk::Rect button = tk::Rect::from_min_size(row.min, {label->size().x + 50.0f, kDeleteHeight});
  const tk::Response r = ui::clickable_area(ui, button, "gs-delete");
  ui.painter().rect_filled(button, kDeleteRounding,
                           ui::color_with_opacity(p.danger, r.hovered ? 0.2f : 0.12f));
  ui::paint_outline_rect(ui.painter(), button, kDeleteRounding, ui::color_with_opacity(p.danger, 0.25f));
  const float cy = button.center().y;
  ui::paint_icon(ui.painter(), ui::Icon::Trash,
                 tk::Rect::from_center_size({button.left() + 20, cy}, {15, 15}), p.danger, 1.5f);
  ui.painter().galley({button.left() + 34, cy - label->size().y / 2}, label, p.danger);
  if (r.clicked()) confirm_delete_group(app, group);
}

// Sends name and colour with every save, changed or not, and the icon only when one is pending.
// The dialog stays open, and clearing the old error first keeps an earlier refusal from showing
// beside the new attempt.
void save(app::ChatApp& app, Form& form) {
  form.error.clear();
  nlohmann::json body = {{"name", form.name}, {"color", form.color}};
  // A new icon stays pending until a save that carries it succeeds: a refused save must not
  // drop it from the next one, and a later save must not send it again over another owner's.
  if (form.icon_to_save) body["icon"] = *form.icon_to_save;
  // Notes which icon went with this request, separately from icon_to_save, which the Remove button
  // can still change in a later frame.
  form.icon_sending = form.icon_to_save;
  app.start_api_action("PATCH", fmt::format("/api/servers/{}", form.group), std::move(body), "Saved", false);
}

}  // namespace

// icon_to_save isn't filled here: the current picture is for display, and a save without a picture
// change must not send it back.
void open_group_settings(app::ChatApp& app, const svc::Server& group) {
  Form form;
  form.group = group.id;
  form.name = group.name;
  form.color = group.color;
  form.icon_shown = group.icon;
  app.dialog = ui::Dialog{std::move(form)};
}

// The creator's row gets no buttons at all, and another owner can be kicked or banned only by the
// creator. With creator 1 and admins 2 and 4, user 2 gets all the buttons on plain member 3 but
// only the owner toggle on 4, while user 1 gets them all on both.
MemberButtons member_buttons(const svc::Server& group, std::int64_t member_id, std::int64_t my_id) {
  const bool creator = member_id == group.owner_id;
  const bool owner = is_owner(group, member_id);
  MemberButtons b;
  b.kick_and_ban = !creator && (!owner || my_id == group.owner_id);
  b.owner_toggle = !creator;
  return b;
}

// An owner change is sent straight away, with the negated state from the click as its new value.
// Kick and ban go through a confirmation first.
void apply_member_requests(app::ChatApp& app, std::int64_t group_id,
                           const std::vector<MemberRequest>& requests) {
  for (const auto& r : requests) {
    if (r.action == MemberAction::ToggleOwner) {
      const std::string done = r.owner ? fmt::format("{} is no longer an owner", r.member.name)
                                       : fmt::format("{} is now an owner", r.member.name);
      app.start_api_action("POST", fmt::format("/api/servers/{}/admins/{}", group_id, r.member.id),
                           nlohmann::json{{"admin", !r.owner}}, done, false);
    } else {
      confirm_remove_member(app, group_id, r.member, r.action == MemberAction::Ban);
    }
  }
}

void group_settings_dialog(app::ChatApp& app, tk::Ui& ui) {
  const Form* open = ui::open_dialog_as<Form>(app.dialog);
  if (!open) return;
  const svc::Server* found = find_group(app, open->group);
  if (!found) {
    app.dialog.reset();
    return;
  }
  // A copy, because the rest of the frame calls into the app and a change to app.servers would
  // leave the pointer dangling.
  const svc::Server group = *found;
  const theme::Palette p = theme::Palette::of(app.dark_theme);
  // 0 means nobody is signed in. It is not proof of identity, which is why the creator's section
  // also tests app.me.
  const std::int64_t my_id = app.me ? app.me->id : 0;

  if (ui::dialog_header(ui, p, app.dialog, "Group settings")) return;
  // The header receives app.dialog and can close it, so the form is fetched only after it has run.
  Form* form = ui::open_dialog_as<Form>(app.dialog);
  if (!form) return;

  // A name of nothing but white space falls back to the saved name, so the picture preview isn't
  // left without text. The view points into the group copy or the form, and both outlive the call
  // below.
  const std::string_view preview =
      utf8::trim_white_space(form->name).empty() ? std::string_view(group.name) : form->name;
  const ui::PictureBlockClicks picture = ui::picture_block(ui, p, "gs-pic", form->icon_shown, form->color,
                                                           preview, form->icon_shown.has_value());
  if (picture.upload) app.start_file_picker(svc::PictureTarget::GroupIcon, group.id);
  if (picture.remove) {
    // The shown picture goes at once, but the group keeps its own until Save. The empty string
    // differs from no value: it makes the next save carry an icon field, and so the removal.
    form->icon_shown.reset();
    form->icon_to_save = std::string();
  }

  ui.add_space(12);
  ui::field_caption(ui, p, "Group name");
  const tk::TextEditOutput name = ui::text_field_row(ui, p, form->name, "", "gs-name", false);
  ui.add_space(10);
  ui::field_caption(ui, p, "Icon color");
  ui::color_swatch_grid(ui, p, "gs-color", form->color);
  ui::dialog_error_line(ui, p, form->error);
  ui.add_space(10);
  const bool save_clicked = ui::action_button_row(ui, p, "gs-save", "Save", true);
  // Enter in the name field saves just as the button does, and both use the name as edited in this
  // same frame.
  if (save_clicked || ui::field_submitted(ui.ctx(), name)) save(app, *form);

  ui.add_space(8);
  ui::dialog_section_title(ui, p, fmt::format("Members \u2014 {}", group.members.size()));
  ui::wrapped_label(ui, "Owners can change the group, its channels and members, and make other owners.",
                    tk::FontId::proportional(12.5f), p.text_faint);
  ui.add_space(8);

  std::vector<svc::User> members;
  for (const std::int64_t id : group.members) {
    if (id != my_id) members.push_back(app.user_display(id));
  }
  std::vector<MemberRequest> requests;
  if (members.empty()) {
    ui::wrapped_label(ui, "Just you so far. Invite people with a link.", tk::FontId::proportional(13),
                      p.text_faint);
  } else {
    // The list is as tall as its rows up to 35% of the window. In a window 800 high, four members
    // take 184, while ten would need 460 and get a scrolling 280.
    const float height = std::max(0.0f, std::min(static_cast<float>(members.size()) * kMemberRowHeight,
                                                 kMembersMaxShare * ui.ctx().screen_rect().height()));
    tk::ScrollArea(ui::WidgetKey("gs-members", static_cast<std::uint64_t>(group.id)).id())
        .max_height(height)
        .show(ui, [&](tk::Ui& list) {
          for (const auto& member : members) group_member_row(list, p, group, my_id, member, requests);
        });
  }
  // Runs after the scroll area has finished drawing. The form pointer must not be used below this
  // line, since a confirmation may have taken the dialog's place.
  apply_member_requests(app, group.id, requests);

  // Drawing goes on only if this dialog is still open and the viewer is the creator; other owners
  // don't get the delete button.
  if (!ui::open_dialog_as<Form>(app.dialog) || group.owner_id != my_id || !app.me) return;
  ui.add_space(8);
  ui::dialog_section_title(ui, p, "Danger zone");
  ui.add_space(6);
  delete_group_button(app, ui, p, group);
}

}  // namespace dialogs
