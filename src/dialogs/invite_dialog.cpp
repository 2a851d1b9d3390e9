/*
 * Shows a group's invite number and link with copy buttons, lists the known people who aren't in
 * it yet, and offers managers a reset of the link. The dialog stores just the group's id, so each
 * frame looks the group up and copies it, and closes when it is gone. Whether a person was already
 * invited, or an invitation is on its way, is read from two sets in the app keyed by group and
 * person. Clicks in the list are acted on after it is drawn.
 */
#include "dialogs/invite_dialog.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "i18n/ui_language.hpp"
#include "service/base_url.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "toolkit/scroll_area.hpp"
#include "ui/avatars.hpp"
#include "ui/dialog.hpp"
#include "ui/dialog_host.hpp"
#include "ui/translated_text.hpp"
#include "ui/widget_key.hpp"
#include "ui/widgets.hpp"

namespace dialogs {

namespace {

constexpr float kCopyWidth = 92.0f;
constexpr float kCopyHeight = 40.0f;
constexpr float kCopyRowHeight = 44.0f;
// The button's 92 plus a gap of 8.
constexpr float kLinkBoxInset = 100.0f;  // the copy button's room right of the link box
constexpr float kAvatarDiameter = 30.0f;
constexpr float kFriendsMaxShare = 0.3f;  // of the window's height
constexpr float kResetRowHeight = 22.0f;

const svc::Server* find_group(const app::ChatApp& app, std::int64_t id) {
  const auto it = std::ranges::find(app.servers, id, &svc::Server::id);
  return it == app.servers.end() ? nullptr : &*it;
}

// Lowercases by Unicode rules rather than byte by byte, so accented and non-Latin names are
// handled too. The root locale keeps the result, and with it the sort order, the same whatever the
// user's language.
std::string lower_cased(const std::string& text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// The Copy button at the right end of a copy row.
bool copy_button(tk::Ui& ui, const theme::Palette& p, const tk::Rect& row, std::string_view id) {
  const tk::Rect button =
      tk::Rect::from_min_size({row.right() - kCopyWidth, row.top() + 2.0f}, {kCopyWidth, kCopyHeight});
  return ui::primary_button(ui, button, id, "Copy", p, true);
}

// Shows the number in its formatted form but copies the plain one.
void number_row(tk::Ui& ui, const theme::Palette& p, const std::string& pin, app::ChatApp& app) {
  ui.add_space(12);
  ui::field_caption(ui, p, "Group invite number");
  const tk::Rect row = ui.allocate_space({ui.available_width(), kCopyRowHeight});
  const ui::Galley number = ui.ctx().fonts().layout(
      tk::LayoutJob::simple_singleline(ui::format_invite_number(pin), theme::font_medium(26), p.text));
  ui.painter().galley({row.left(), row.center().y - number->size().y / 2}, number, p.text);
  if (copy_button(ui, p, row, "copy-pin")) {
    ui.ctx().copy_text(pin);
    app.set_flash("Group invite number copied");
  }
}

void link_row(tk::Ui& ui, const theme::Palette& p, const std::string& link, app::ChatApp& app) {
  ui.add_space(12);
  ui::field_caption(ui, p, "Invite link");
  const tk::Rect row = ui.allocate_space({ui.available_width(), kCopyRowHeight});
  const tk::Rect box = tk::Rect::from_min_size(row.min, {row.width() - kLinkBoxInset, kCopyRowHeight});
  ui.painter().rect_filled(box, 10.0f, p.card);
  ui::paint_outline_rect(ui.painter(), box, 10.0f, p.border);
  // Shortening affects the display alone; the copy button takes the full link. The 24 are the
  // margins of 12 on either side of the text.
  const ui::Galley shown = ui::visual_truncated_galley(ui.ctx().fonts(), link, tk::FontId::monospace(13),
                                                       p.text, box.width() - 24.0f);
  ui.painter().galley({box.left() + 12.0f, box.center().y - shown->size().y / 2}, shown, p.text);
  if (copy_button(ui, p, row, "copy-link")) {
    ui.ctx().copy_text(link);
    app.set_flash("Invite link copied");
  }
}

// One person of the friend list; true when their Invite button was clicked.
bool invite_friend_row(tk::Ui& ui, const theme::Palette& p, const app::ChatApp& app, std::int64_t group_id,
                       const svc::User& person) {
  const tk::Rect row = ui.allocate_space({ui.available_width(), kFriendRowHeight});
  const float cy = row.center().y;
  ui::paint_avatar(ui.ctx().fonts(), ui.painter(), row.left() + 16, cy, kAvatarDiameter, person);

  // The group is part of the key, so an invitation to one group doesn't mark the person as invited
  // to another.
  const std::pair key{group_id, person.id};
  const bool invited = app.friend_invites_sent.contains(key);
  const bool pending = app.friend_invites_pending.contains(key);
  const std::string_view label = invited ? "Invited" : "Invite";
  const ui::Galley measured =
      ui::translated_galley(ui.ctx().fonts(), label, theme::font_regular(14), p.text_dim);
  // Short labels share a minimum width: a label 40 wide would give 68 and gets 76, one 60 wide
  // gets 88.
  const float width = std::max(measured->size().x + 28.0f, 76.0f);
  const tk::Rect button({row.right() - 4.0f - width, cy - 16.0f}, {row.right() - 4.0f, cy + 16.0f});

  // The 120 held back are the 40 before the name and 80 for the gap and the handle. The handle's
  // own limit of 1e6 means that it is in practice not shortened.
  const ui::Galley name =
      ui::visual_truncated_galley(ui.ctx().fonts(), person.name, tk::FontId::proportional(14.5f), p.text,
                                  button.left() - row.left() - 120.0f);
  ui.painter().galley({row.left() + 40.0f, cy - name->size().y / 2}, name, p.text);
  const ui::Galley handle = ui::visual_truncated_galley(ui.ctx().fonts(), "@" + person.handle,
                                                        tk::FontId::proportional(12), p.text_faint, 1e6f);
  ui.painter().galley({row.left() + 40.0f + name->size().x + 6.0f, cy - handle->size().y / 2}, handle,
                      p.text_faint);

  // An invited person gets a plain painted label with no click area, so no second invitation can
  // start from it. A pending one keeps the button, but disabled.
  if (invited) {
    ui.painter().rect_filled(button, 10.0f, p.button);
    ui.painter().galley(button.center() - measured->size() / 2.0f, measured, p.text_dim);
    return false;
  }
  return ui::primary_button_keyed(ui, button, "inv", static_cast<std::uint64_t>(person.id), "Invite", p,
                                  !pending);
}

// "Link got out? Reset it and the old link and number stop working." with "Reset it" as the link;
// in Hebrew the three pieces run from the right edge.
bool reset_line(tk::Ui& ui, const theme::Palette& p) {
  ui.add_space(6);
  const tk::Rect row = ui.allocate_space({ui.available_width(), kResetRowHeight});
  const tk::FontId font = tk::FontId::proportional(13);
  auto& fonts = ui.ctx().fonts();
  // The blanks between the pieces belong to the outer texts, so the click area of the link covers
  // its own words alone.
  const ui::Galley before = ui::translated_galley(fonts, "Link got out? ", font, p.text_faint);
  const ui::Galley link = ui::translated_galley(fonts, "Reset it", font, p.link);
  const ui::Galley after =
      ui::translated_galley(fonts, " and the old link and number stop working.", font, p.text_faint);
  const bool rtl = i18n::ui_is_hebrew();
  float x = rtl ? row.right() : row.left();
  // Places a piece at x and moves x past it in reading direction. With widths 80 and 50, left to
  // right from 0 gives 0 to 80 and 80 to 130; right to left from 400 gives 320 to 400 and 270 to
  // 320. The calls below must therefore follow the order of the sentence.
  auto place = [&](const ui::Galley& g) {
    const float left = rtl ? x - g->size().x : x;
    x = rtl ? left : left + g->size().x;
    return tk::Rect::from_min_size({left, row.center().y - g->size().y / 2}, g->size());
  };
  const tk::Rect a = place(before);
  const tk::Rect b = place(link);
  const tk::Rect c = place(after);
  ui.painter().galley(a.min, before, p.text_faint);
  ui.painter().galley(b.min, link, p.link);
  ui.painter().galley(c.min, after, p.text_faint);
  return ui::clickable_area(ui, b, "invite-reset").clicked();
}

}  // namespace

// Puts people who are online first and counts an unknown state as offline. An online "Zoe" comes
// before an offline "Adam"; within the same state "adam" comes before "Zoe", because case is
// ignored.
bool member_order_by_name(const svc::User& a, const svc::User& b) {
  const bool a_online = a.online.value_or(false);
  const bool b_online = b.online.value_or(false);
  if (a_online != b_online) return a_online;
  // std::string compares as unsigned bytes, a prefix first.
  return lower_cased(a.name) < lower_cased(b.name);
}

// Starts from the users the app knows and drops me and the group's members.
std::vector<svc::User> invitable_people(const app::ChatApp& app, const svc::Server& group) {
  const std::int64_t my_id = app.me ? app.me->id : 0;
  std::vector<svc::User> people;
  for (const auto& [id, user] : app.users) {
    if (id == my_id || std::ranges::find(group.members, id) != group.members.end()) continue;
    people.push_back(user);
  }
  // The user map has no order of its own; ids give ties a stable one.
  std::ranges::sort(people, {}, &svc::User::id);
  // Must be a stable sort, or the id order made above would be lost among equal names and such
  // rows could swap places between frames. Two people named "Sam" with ids 7 and 3 come out as 3,
  // 7.
  std::ranges::stable_sort(people, member_order_by_name);
  return people;
}

// Builds the message that goes to the friend. Its link starts with kBuiltInBaseUrl, while the link
// row in the dialog uses base_url(), so the two can differ.
std::string friend_invitation_text(std::string_view group_name, std::string_view invite_code, bool hebrew) {
  const std::string link = std::string(svc::kBuiltInBaseUrl) + "/invite/" + std::string(invite_code);
  // Built by joining, so a "{}" in the group's name stays as it is.
  return std::string(hebrew ? "הצטרפו לקבוצה „" : "Join my group \u201c") + std::string(group_name) +
         "\u201d: " + link;
}

void invite_dialog(app::ChatApp& app, tk::Ui& ui) {
  const auto* open = ui::open_dialog_as<ui::Dialog::Invite>(app.dialog);
  if (!open) return;
  const svc::Server* found = find_group(app, open->group);
  if (!found) {
    app.dialog.reset();
    return;
  }
  // Copied because the calls below go into the app, and a change to app.servers would invalidate
  // the pointer.
  const svc::Server group = *found;
  const theme::Palette p = theme::Palette::of(app.dark_theme);

  if (ui::dialog_header(ui, p, app.dialog, fmt::format("Invite people to {}", group.name))) return;
  // The header is handed app.dialog and may have changed it, so the rest is drawn only if the
  // invite form is still there.
  if (!ui::open_dialog_as<ui::Dialog::Invite>(app.dialog)) return;

  ui::wrapped_label(ui,
                    group.special == "call"
                        ? "Anyone who opens this link or types this number is asked to join the call."
                        : "Anyone with this link or number can join. Send it in a DM or anywhere.",
                    tk::FontId::proportional(13.5f), p.text_dim);
  // A group without a number shows the link alone.
  if (!group.pin.empty()) number_row(ui, p, group.pin, app);
  link_row(ui, p, svc::base_url() + "/invite/" + group.invite, app);
  ui.add_space(12);
  ui::wrapped_label(ui, "Type the group invite number in the box at the top left to join.",
                    tk::FontId::proportional(13), p.text_faint);

  // Rebuilt every frame, so someone who joins the group drops out of the list without further
  // work. With nobody left, the caption disappears too.
  const std::vector<svc::User> people = invitable_people(app, group);
  if (!people.empty()) {
    ui.add_space(14);
    ui::field_caption(ui, p, "Invite friends");
    // Holds a copy of the person until the list is drawn, so that starting the invitation can't
    // change the app's state while the rows still read it.
    std::optional<svc::User> clicked;
    // As tall as the rows need, up to 30% of the window; beyond that the list scrolls.
    const float height = std::min(static_cast<float>(people.size()) * kFriendRowHeight,
                                  kFriendsMaxShare * ui.ctx().screen_rect().height());
    tk::ScrollArea(ui::WidgetKey("inv-friends", static_cast<std::uint64_t>(group.id)).id())
        .max_height(height)
        .show(ui, [&](tk::Ui& list) {
          for (const auto& person : people) {
            if (invite_friend_row(list, p, app, group.id, person)) clicked = person;
          }
        });
    if (clicked)
      app.start_invite_friend(group.id, clicked->id,
                              friend_invitation_text(group.name, group.invite, i18n::ui_is_hebrew()));
  }

  const std::int64_t my_id = app.me ? app.me->id : 0;
  // The creator and the admins count as managers. app.me is tested first because my_id is 0 when
  // nobody is signed in, and that must not be matched against the group's ids.
  const bool manager =
      app.me && (group.owner_id == my_id || std::ranges::find(group.admins, my_id) != group.admins.end());
  // The order matters: reset_line draws the line as well as reporting the click, so testing
  // manager first is what hides it from everyone else.
  if (manager && reset_line(ui, p)) app.start_reset_invite(group.id);
}

}  // namespace dialogs
