/*
 * Draws a group's members as an online and an offline section of clickable rows. `member_list`
 * picks out the records of one section at a time, draws a header with their count and hands each
 * record to `member_row`, which takes the row's space and paints from left to right. Nothing is
 * kept between frames; a click leaves through the caller's `clicked`, which stays untouched when
 * no row was clicked.
 */
#include "chat/member_list.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "ui/avatars.hpp"
#include "ui/icons.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace chat {

namespace {

constexpr float kTopSpace = 8.0f;
constexpr float kRowInsetX = 8.0f;
constexpr float kRowInsetY = 1.0f;
constexpr float kRowRounding = 9.0f;
constexpr float kCrownSize = 14.0f;
constexpr float kCrownAdvance = 18.0f;
constexpr float kTagRounding = 6.0f;

// A record without an `online` value counts as offline, so each member lands in exactly one of the
// two sections.
bool is_online(const svc::User& u) {
  return u.online.value_or(false);
}

bool wears_crown(const svc::Server& group, std::int64_t id) {
  return id == group.owner_id || std::ranges::find(group.admins, id) != group.admins.end();
}

void member_row(tk::Ui& ui, const svc::User& member, const svc::Server& group, const theme::Palette& p,
                std::optional<ClickedMember>& clicked) {
  auto& fonts = ui.ctx().fonts();
  const tk::Rect row = ui.allocate_space({ui.available_width(), kMemberRowHeight});
  // A large group lists thousands of members: rows scrolled out of view only take their space.
  if (!row.intersects(ui.clip_rect())) return;
  const tk::Rect inner = row.shrink2({kRowInsetX, kRowInsetY});
  const float x = inner.left(), r = inner.right(), m = inner.center().y;
  // The id comes from the member and not from the row's position, so it stays with the person when
  // others come online and the rows shift.
  const tk::Response hit =
      ui::clickable_area_text_id(ui, inner, "mem", static_cast<std::uint64_t>(member.id));
  if (hit.hovered) ui.painter().rect_filled(inner, kRowRounding, p.button);

  const bool online = is_online(member);
  ui::paint_avatar(fonts, ui.painter(), x + 25, m, kMemberAvatar, member);
  ui::paint_presence_dot(ui.painter(), tk::Rect({x + 10, m - 15}, {x + 40, m + 15}), online, p,
                         hit.hovered ? p.button : p.card);

  const tk::Color32 colour = online ? p.text : p.text_faint;
  // The name gets what its own offset and the reserve leave: a row from 0 to 240 has x = 8 and r =
  // 232, so 232 - 58 - 56 = 118 points.
  const auto name = ui::translated_truncated_galley(fonts, member.name, tk::FontId::proportional(14), colour,
                                                    r - (x + kMemberNameLeft) - kMemberNameReserve);
  ui.painter().galley({x + kMemberNameLeft, m - name->size().y / 2}, name, colour);
  // `pos` moves right as marks are added. With x = 8 and a name 60 wide it is 124; the crown fills
  // 124 to 138 and a guest tag after it starts at 142.
  float pos = x + kMemberNameLeft + name->size().x + 6;

  if (wears_crown(group, member.id)) {
    ui::paint_icon(ui.painter(), ui::Icon::Crown,
                   tk::Rect::from_center_size({pos + kCrownSize / 2, m}, {kCrownSize, kCrownSize}), p.accent,
                   1.4f);
    pos += kCrownAdvance;
  }
  if (member.guest) {
    const auto tag = ui::translated_galley(fonts, "guest", tk::FontId::proportional(11), p.text_dim);
    ui.painter().rect_filled(tk::Rect({pos, m - 9}, {pos + tag->size().x + 10, m - 9 + tag->size().y + 2}),
                             kTagRounding, p.button);
    ui.painter().galley({pos + 5, m - 8}, tag, p.text_dim);
  }
  if (hit.clicked()) clicked = ClickedMember{member.id, inner.min};
}

}  // namespace

void member_list(tk::Ui& ui, const std::vector<svc::User>& members, const svc::Server& group,
                 const theme::Palette& p, std::optional<ClickedMember>& clicked) {
  ui.add_space(kTopSpace);
  struct Section {
    const char* name;
    bool online;
    bool first;  // the smaller gap above the header belongs to "Online" only
  };
  static constexpr Section kSections[] = {{"Online", true, true}, {"Offline", false, false}};
  for (const Section& s : kSections) {
    // Collected before drawing because the header above the rows shows how many there are.
    std::vector<const svc::User*> rows;
    for (const auto& u : members) {
      if (is_online(u) == s.online) rows.push_back(&u);
    }
    if (rows.empty()) continue;
    ui::section_header(ui, p, fmt::format("{} \u2014 {}", s.name, rows.size()), s.first);
    for (const svc::User* u : rows) member_row(ui, *u, group, p, clicked);
  }
}

}  // namespace chat
