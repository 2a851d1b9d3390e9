/*
 * Draws the user card popup and starts what its buttons ask for. Each frame looks the person up
 * again and has card_actions work out the permitted entries from the selected group, so a change
 * of role or membership shows without any state kept here. A click closes the popup first, then
 * starts the action and returns, so nothing more is drawn for a card that is gone.
 */
#include "dialogs/user_card.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "dialogs/menus.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "ui/avatars.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace dialogs {

namespace {

constexpr float kInset = 10.0f;
// Vertical offsets from the block's top: the avatar takes 10 to 74, then come the name at 84, the
// handle at 108 and the middle of the presence line at 138, within a block 150 high. A larger
// avatar means moving them all.
constexpr float kNameTop = 84.0f;
// Room kept beside the name for the guest tag: in a width of 260 the name may take 180, ends at
// 190, and the tag starts at 198.
constexpr float kNameRightGap = 80.0f;
constexpr float kHandleTop = 108.0f;
constexpr float kPresenceY = 138.0f;
constexpr float kPresenceDot = 4.0f;
constexpr float kPresenceTextLeft = 24.0f;
constexpr float kGap = 6.0f;

bool contains(const std::vector<std::int64_t>& ids, std::int64_t id) {
  return std::ranges::find(ids, id) != ids.end();
}

// The pointer refers into app.servers and holds only until that list changes, so use it within the
// frame. Null when the selection is not a group or its id is not in the list.
const svc::Server* selected_group(const app::ChatApp& app) {
  if (app.selection.kind != app::Selection::Kind::Group) return nullptr;
  const auto it = std::ranges::find(app.servers, app.selection.id, &svc::Server::id);
  return it == app.servers.end() ? nullptr : &*it;
}

// "guest" on a small box whose top-left corner is `at`.
void guest_tag(tk::Ui& ui, const theme::Palette& p, tk::Vec2 at) {
  const auto tag = ui::translated_galley(ui.ctx().fonts(), "guest", theme::font_regular(11), p.text_dim);
  // The box is the text plus 10 by 2, and the text is drawn at an offset of 5 by 1, which centres
  // it.
  ui.painter().rect_filled(tk::Rect::from_min_size(at, tag->size() + tk::Vec2{10, 2}), 6.0f, p.button);
  ui.painter().galley(at + tk::Vec2{5, 1}, tag, p.text_dim);
}

void person_block(tk::Ui& ui, const theme::Palette& p, const svc::User& user) {
  auto& fonts = ui.ctx().fonts();
  const float w = ui.available_width();
  const tk::Rect block = ui.allocate_space({w, kCardBlockHeight});
  const tk::Vec2 o = block.min;
  const tk::Rect avatar =
      tk::Rect::from_min_size(o + tk::Vec2{kInset, kInset}, {kCardAvatarSize, kCardAvatarSize});
  ui::paint_avatar(fonts, ui.painter(), avatar.center().x, avatar.center().y, kCardAvatarSize, user);
  // An unknown presence is shown as offline, by the avatar's dot and the line below alike.
  const bool online = user.online.value_or(false);
  ui::paint_presence_dot(ui.painter(), avatar, online, p, p.raised);

  // The lower bound keeps the wrapping width positive when the popup is narrower than the gap.
  const auto name = ui::translated_bidi_galley(fonts, user.name, theme::font_medium(17), p.text,
                                               std::max(w - kNameRightGap, 1.0f));
  const tk::Vec2 name_at = o + tk::Vec2{kInset, kNameTop};
  ui.painter().galley(name_at, name, p.text);
  if (user.guest) guest_tag(ui, p, name_at + tk::Vec2{name->size().x + 8, 4});

  const auto handle =
      ui::translated_galley_string(fonts, "@" + user.handle, theme::font_regular(13.5f), p.text_dim);
  ui.painter().galley(o + tk::Vec2{kInset, kHandleTop}, handle, p.text_dim);

  // A radius of 4 around 14 puts the dot's left edge at 10, in line with the name and the handle.
  ui.painter().circle_filled(o + tk::Vec2{14, kPresenceY}, kPresenceDot, online ? p.online : p.offline);
  richtext::layout_translated(ui.painter(), fonts, o + tk::Vec2{kPresenceTextLeft, kPresenceY},
                              tk::Align2{0.0f, 0.5f}, online ? "Online" : "Offline", theme::font_regular(13),
                              p.text_dim);
}

// What the card calls an owner is an entry in the group's admins; owner_id marks the creator. One
// request serves both directions, with "admin" giving the new state.
void owner_action(app::ChatApp& app, std::int64_t group_id, const svc::User& user, bool make) {
  app.start_api_action("POST", fmt::format("/api/servers/{}/admins/{}", group_id, user.id),
                       nlohmann::json{{"admin", make}},
                       fill_in(make ? "{} is now an owner" : "{} is no longer an owner", user.name), false);
}

}  // namespace

// Example: with creator 1, admins 2 and 3 and members 1 to 4, user 2 gets both actions on 4, user
// 1 gets both on 3, and user 4 gets none on anyone.
CardActions card_actions(const app::ChatApp& app, std::int64_t user_id) {
  const svc::Server* group = selected_group(app);
  if (!group || !app.me) return {};
  const std::int64_t me = app.me->id;
  const bool i_own = group->owner_id == me;
  if (!(i_own || contains(group->admins, me))) return {};
  // No actions on myself, on the creator, or on someone who is not a member of the selected group.
  if (user_id == me || user_id == group->owner_id || !contains(group->members, user_id)) return {};
  // Owners act on members; only the creator acts on other owners.
  return {true, i_own || !contains(group->admins, user_id)};
}

void user_card(app::ChatApp& app, tk::Ui& ui, std::int64_t user_id) {
  const auto p = theme::Palette::of(app.dark_theme);
  // Held by value, so it can still be used after app.popup is reset.
  const svc::User user = app.user_display(user_id);
  person_block(ui, p, user);
  if (app.me && user.id == app.me->id) return;

  ui.add_space(kGap);
  const tk::Rect row = ui.allocate_space({ui.available_width(), kCardButtonRow});
  if (ui::primary_button(ui, row.shrink2({kGap, 0}), "uc-msg", "Message", p, true)) {
    app.popup.reset();
    app.start_open_dm(user.id);
    return;
  }

  const CardActions actions = card_actions(app, user.id);
  if (!actions.owner) return;
  const std::int64_t group_id = app.selection.id;
  // Not null here: card_actions grants the owner action only when selected_group finds the group,
  // and nothing has changed the selection since.
  const svc::Server* group = selected_group(app);
  const bool admin = contains(group->admins, user.id);
  ui.add_space(kGap);
  if (menu_item(app, ui, "uc-owner", ui::Icon::Crown, admin ? "Remove as owner" : "Make owner", p.text)) {
    app.popup.reset();
    owner_action(app, group_id, user, !admin);
    return;
  }
  if (!actions.remove) return;
  // Kick comes first, then Ban; each needs its own id because both rows are drawn in the same
  // frame.
  for (const bool ban : {false, true}) {
    if (menu_item(app, ui, ban ? "uc-ban" : "uc-kick", ban ? ui::Icon::Close : ui::Icon::SignOut,
                  ban ? "Ban" : "Kick", p.danger)) {
      app.popup.reset();
      confirm_remove_member(app, group_id, user, ban);
      return;
    }
  }
}

}  // namespace dialogs
