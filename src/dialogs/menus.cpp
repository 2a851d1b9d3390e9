/*
 * Draws the popup menu that is open and turns a click on an entry into a change of application
 * state. menu_contents picks the drawing function by the popup's kind. That function looks its
 * record up afresh or copies it, lays out rows through menu_item and acts in the same pass when
 * one reports a click. Popup and dialog are separate slots in the application, so an entry that
 * leads to a dialog empties the first and fills the second. Deleting, leaving and removing a
 * member are not carried out here: confirm stores a ConfirmAction with the ids it needs in a
 * Confirm dialog.
 */
#include "dialogs/menus.hpp"

#include <algorithm>
#include <utility>

#include "app/settings.hpp"
#include "dialogs/group_settings_dialog.hpp"
#include "i18n/translate.hpp"
#include "i18n/ui_language.hpp"
#include "service/base_url.hpp"
#include "theme/fonts.hpp"
#include "ui/avatars.hpp"
#include "ui/dialog.hpp"
#include "ui/dialog_host.hpp"
#include "ui/input_queries.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace dialogs {

namespace {

using ui::Icon;

// The host of the service's built-in address, named by the account menu's web entry.
constexpr std::string_view kWebHost = "quorb.chat";

constexpr float kRowRounding = 8.0f;
// The icon spans 10 to 26 from the row's left edge, which leaves a gap of 10 before the label at
// 36.
constexpr float kIconLeft = 10.0f;
constexpr float kIconSize = 16.0f;
constexpr float kIconStroke = 1.5f;
constexpr float kLabelLeft = 36.0f;

theme::Palette palette_of(const app::ChatApp& app) {
  return theme::Palette::of(app.dark_theme);
}

// Destroys the popup's contents at once, so a reference into them dangles afterwards. The calling
// menu still runs to its end in this frame and must work from ids or copies.
void close(app::ChatApp& app) {
  app.popup.reset();
}

bool is_admin(const svc::Server& group, std::int64_t user) {
  return std::ranges::find(group.admins, user) != group.admins.end();
}

const svc::Server* find_group(const app::ChatApp& app, std::int64_t id) {
  const auto it = std::ranges::find(app.servers, id, &svc::Server::id);
  return it == app.servers.end() ? nullptr : &*it;
}

// Scans the groups in order and writes `owner` only on a hit, so the caller should start it at
// null. Both pointers lead into app.servers and last only as long as that list is unchanged.
const svc::Channel* find_channel(const app::ChatApp& app, std::int64_t id,
                                 const svc::Server** owner = nullptr) {
  for (const auto& group : app.servers) {
    const auto it = std::ranges::find(group.channels, id, &svc::Channel::id);
    if (it != group.channels.end()) {
      if (owner) *owner = &group;
      return &*it;
    }
  }
  return nullptr;
}

// The title is used as given, so callers translate it and fill it in first; the text and the
// button label are translated here. Assigning app.dialog replaces a dialog that is already open.
void confirm(app::ChatApp& app, std::string title, std::string_view text, std::string_view button,
             ui::ConfirmAction::Kind action) {
  app.dialog = ui::Dialog{ui::Dialog::Confirm{std::move(title), i18n::translate(text),
                                              i18n::translate(button), ui::ConfirmAction{action}}};
}

// Label text at the left edge `left` of the row, centred vertically, wrapped at `right`.
void row_label(tk::Ui& ui, const tk::Rect& row, float left, float right, std::string_view text,
               tk::Color32 color, bool translated) {
  auto& fonts = ui.ctx().fonts();
  // A row narrower than its margins would give a zero or negative width, so at least 1 is passed
  // on.
  const float wrap = std::max(right - left, 1.0f);
  const auto galley = translated
                          ? ui::translated_bidi_galley(fonts, text, theme::font_regular(14), color, wrap)
                          : ui::visual_truncated_galley(fonts, text, theme::font_regular(14), color, wrap);
  ui.painter().galley({left, row.center().y - galley->size().y / 2.0f}, galley, color);
}

// A row clicked this frame, or hovered while the primary button completes a click: a press
// started just outside the row still counts once it is released over it.
bool row_clicked(tk::Ui& ui, const tk::Response& r) {
  return r.clicked() || (r.hovered && ui::pointer_clicked(ui.ctx(), tk::PointerButton::Primary));
}

}  // namespace

// Without a "{}" the text comes back unchanged and the value is dropped.
std::string fill_in(std::string_view text, std::string_view value) {
  const auto at = text.find("{}");
  if (at == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, at));
  out += value;
  // `at + 2` is at most the text's length, so a placeholder at the very end yields an empty tail
  // instead of an exception.
  out += text.substr(at + 2);
  return out;
}

// Each call takes up a row, so the callers test their condition before it with `&&`: the short
// circuit is what keeps an entry that does not apply from being drawn or leaving a gap. Ids must
// differ within a menu, since the widget key is built from them.
bool menu_item(app::ChatApp& app, tk::Ui& ui, std::string_view id, Icon icon, std::string_view label,
               tk::Color32 color) {
  const auto p = palette_of(app);
  const tk::Rect row = ui.allocate_space({ui.available_width(), kMenuRowHeight});
  const tk::Response r = ui::clickable_area(ui, row, ui::WidgetKey("menu", id));
  if (r.hovered) ui.painter().rect_filled(row, kRowRounding, p.button);
  const auto box = tk::Rect::from_min_size({row.left() + kIconLeft, row.center().y - kIconSize / 2.0f},
                                           {kIconSize, kIconSize});
  // Only the danger colour carries over to the icon; with every other label colour the icon is
  // dim.
  ui::paint_icon(ui.painter(), icon, box, color == p.danger ? p.danger : p.text_dim, kIconStroke);
  row_label(ui, row, row.left() + kLabelLeft, row.right() - 8.0f, label, color, true);
  return row_clicked(ui, r);
}

void menu_separator(app::ChatApp& app, tk::Ui& ui) {
  const tk::Rect row = ui.allocate_space({ui.available_width(), kSeparatorHeight});
  const float y = row.center().y;
  ui.painter().line_segment({row.left() + 6.0f, y}, {row.right() - 6.0f, y}, {1.0f, palette_of(app).border});
}

// The name goes in after the template is translated, so the lookup uses the fixed text "Kick {}?"
// or "Ban {}?" and not one that varies with the user.
void confirm_remove_member(app::ChatApp& app, std::int64_t group_id, const svc::User& user, bool ban) {
  const std::string title = fill_in(i18n::translate(ban ? "Ban {}?" : "Kick {}?"), user.name);
  confirm(app, title,
          ban ? "They're removed and can't join again, even with an invite."
              : "They're removed but can join again with an invite.",
          ban ? "Ban" : "Kick", ui::ConfirmAction::RemoveMember{ban, group_id, user.id});
}

void confirm_delete_group(app::ChatApp& app, const svc::Server& group) {
  confirm(app, fill_in(i18n::translate("Delete “{}”?"), group.name),
          "Every channel, message and sound in it is deleted for everyone. This can't be undone.",
          "Delete group", ui::ConfirmAction::DeleteGroup{group.id});
}

void open_settings(app::ChatApp& app, int tab) {
  // The form is made fresh from the signed-in user each time the dialog opens.
  ui::SettingsForm form;
  // With nobody signed in the form keeps its default values.
  if (app.me) {
    form.name = app.me->name;
    form.handle = app.me->handle;
    form.picture_shown = app.me->avatar;
    form.color = app.me->color;
  }
  // Clamped before the narrowing cast: -1 becomes 0 and 5 becomes 2, whereas casting -1 first
  // would give 255.
  form.tab = static_cast<std::uint8_t>(std::clamp(tab, 0, 2));
  app.dialog = ui::Dialog{ui::Dialog::Settings{std::move(form)}};
}

// The entries are separate `if`s, so after a click the rest of the menu is still drawn in that
// frame. A group that has vanished since the popup opened just closes it.
void group_menu(app::ChatApp& app, tk::Ui& ui, std::int64_t group_id) {
  const svc::Server* found = find_group(app, group_id);
  if (!found) {
    close(app);
    return;
  }
  // Entries may change the groups list's owner (a dialog, a flash); work from a copy.
  const svc::Server group = *found;
  const auto p = palette_of(app);
  // The 0 is only a filler: owner and manager also test app.me, so it can't match a stored id when
  // nobody is signed in.
  const std::int64_t me = app.me ? app.me->id : 0;
  const bool owner = app.me && group.owner_id == me;
  // The owner counts as a manager even when absent from the admin list.
  const bool manager = owner || (app.me && is_admin(group, me));

  if (menu_item(app, ui, "s-invite", Icon::Link, "Invite people", p.text)) {
    close(app);
    app.dialog = ui::Dialog{ui::Dialog::Invite{group.id}};
  }
  if (!group.pin.empty() && menu_item(app, ui, "s-pin", Icon::Copy,
                                      fill_in(i18n::translate("Copy group invite number · {}"),
                                              ui::format_invite_number(group.pin)),
                                      p.text)) {
    // The number is formatted for the label only; the clipboard gets it as stored.
    ui.ctx().copy_text(group.pin);
    app.set_flash("Group invite number copied");
    close(app);
  }
  if (!group.invite.empty() && menu_item(app, ui, "s-link", Icon::Copy, "Copy invite link", p.text)) {
    ui.ctx().copy_text(svc::base_url() + "/invite/" + group.invite);
    app.set_flash("Invite link copied");
    close(app);
  }
  if (manager && menu_item(app, ui, "s-settings", Icon::Gear, "Group settings", p.text)) {
    close(app);
    open_group_settings(app, group);
  }
  if (manager && menu_item(app, ui, "s-chan", Icon::Plus, "Create channel", p.text)) {
    close(app);
    ui::Dialog::CreateChannel form;
    form.group = group.id;
    app.dialog = ui::Dialog{std::move(form)};
  }
  // A group marked "class" offers neither deleting nor leaving, even to its owner. Returning
  // before the separator avoids a line with nothing under it.
  if (group.special == "class") return;
  menu_separator(app, ui);
  // The owner is offered deletion and everyone else leaving, never both.
  if (owner) {
    if (menu_item(app, ui, "s-del", Icon::Trash, "Delete group", p.danger)) {
      close(app);
      confirm_delete_group(app, group);
    }
  } else if (menu_item(app, ui, "s-leave", Icon::SignOut, "Leave group", p.danger)) {
    close(app);
    confirm(app, fill_in(i18n::translate("Leave “{}”?"), group.name),
            "You can come back with an invite link.", "Leave group", ui::ConfirmAction::LeaveGroup{group.id});
  }
}

void channel_menu(app::ChatApp& app, tk::Ui& ui, std::int64_t channel_id) {
  const svc::Channel* found = find_channel(app, channel_id);
  if (!found) {
    close(app);
    return;
  }
  // A copy for the same reason as in group_menu: `found` points into app.servers.
  const svc::Channel channel = *found;
  const auto p = palette_of(app);
  // Decides both whether there is a topic entry and whether the name gets a "#" in the delete
  // question.
  const bool text = channel.kind == "text";
  if (menu_item(app, ui, "c-rename", Icon::Pencil, "Rename", p.text)) {
    close(app);
    // The current text in the field: saving at once must not blank the name or topic.
    ui::Dialog::RenameChannel form;
    form.text = channel.name;
    form.channel = channel.id;
    app.dialog = ui::Dialog{std::move(form)};
  }
  if (text && menu_item(app, ui, "c-topic", Icon::Hash, "Edit topic", p.text)) {
    close(app);
    ui::Dialog::ChannelTopic form;
    form.text = channel.topic;
    form.channel = channel.id;
    app.dialog = ui::Dialog{std::move(form)};
  }
  menu_separator(app, ui);
  if (menu_item(app, ui, "c-del", Icon::Trash, "Delete channel", p.danger)) {
    close(app);
    // Two passes fill the two placeholders in order. In English, a text channel "general" goes
    // from "Delete {}{}?" to "Delete #{}?" and then "Delete #general?"; for other kinds the first
    // pass inserts nothing. The channel name goes in last, so braces inside it are not taken for a
    // placeholder.
    const std::string title = fill_in(i18n::translate("Delete {}{}?"), text ? "#" : "");
    confirm(app, fill_in(title, channel.name), "All its messages are deleted too. This can't be undone.",
            "Delete channel", ui::ConfirmAction::DeleteChannel{channel.id});
  }
}

void account_menu(app::ChatApp& app, tk::Ui& ui) {
  // A copy, or a blank record when nobody is signed in, so the rest of the menu can read it
  // without checks, even after sign_out below.
  const svc::User user = app.me.value_or(svc::User{});
  const auto p = palette_of(app);
  auto& fonts = ui.ctx().fonts();

  const tk::Rect header = ui.allocate_space({ui.available_width(), 64.0f});
  const float mid = header.center().y;
  ui::paint_avatar(fonts, ui.painter(), header.left() + 29.0f, mid, 38.0f, user);
  // The text starts at 58, so a limit of the width less 70 keeps 12 free at the right edge.
  const auto name = ui::translated_bidi_galley(fonts, user.name, theme::font_medium(15), p.text,
                                               std::max(header.width() - 70.0f, 1.0f));
  ui.painter().galley({header.left() + 58.0f, mid - 19.0f}, name, p.text);
  std::string sub;
  // Being a guest takes precedence over having a mail address; the handle alone is the last
  // resort.
  if (user.guest) {
    sub = fill_in(i18n::translate("guest · @{}"), user.handle);
  } else if (user.mail) {
    sub = *user.mail;
  } else {
    sub = "@" + user.handle;
  }
  const auto below = ui::translated_bidi_galley(fonts, sub, theme::font_regular(12.5f), p.text_faint,
                                                std::max(header.width() - 70.0f, 1.0f));
  ui.painter().galley({header.left() + 58.0f, mid + 2.0f}, below, p.text_faint);
  menu_separator(app, ui);

  if (menu_item(app, ui, "a-settings", Icon::Gear, "Settings", p.text)) {
    close(app);
    open_settings(app, 0);
  }
  // Read once before the click is handled, so icon, label and stored value all refer to the theme
  // being left. The label names the theme a click switches to.
  const bool dark = app.dark_theme;
  if (menu_item(app, ui, "a-theme", dark ? Icon::Sun : Icon::Moon,
                dark ? "Switch to light mode" : "Switch to dark mode", p.text)) {
    // The choice, the current flag, the saved setting and the toolkit's theme have to change
    // together. The popup stays open; `p` still holds the old palette, so the entries below change
    // colour in the next frame.
    app.theme_choice = !dark;
    app.dark_theme = !dark;
    app::write_setting("theme", dark ? "light" : "dark");
    app.ui->apply_theme(!dark);
  }
  if (menu_item(app, ui, "a-web", Icon::ArrowRight, fill_in("Open {}", kWebHost), p.text)) {
    ui.ctx().open_url({svc::base_url(), true});
    close(app);
  }
  // Once an update is staged, restarting into it takes the place of the check, so the two are not
  // shown together.
  if (!app.staged_update) {
    if (menu_item(app, ui, "a-check", Icon::Download, "Check for updates", p.text)) {
      app.start_update_check();
      close(app);
    }
  } else if (menu_item(app, ui, "a-update", Icon::Download,
                       fill_in(i18n::translate("Restart to update ({})"), app.staged_update->build),
                       p.text)) {
    app.install_update(false);
  }
  if (!user.guest && menu_item(app, ui, "a-out", Icon::SignOut, "Sign out", p.danger)) {
    close(app);
    app.sign_out();
  }

  // A plain line of text with no click area, unlike the rows above.
  const tk::Rect version = ui.allocate_space({ui.available_width(), 26.0f});
  const auto g = ui::translated_galley_string(fonts, fill_in(i18n::translate("Version {}"), app::kBuildId),
                                              theme::font_regular(12), p.text_faint);
  ui.painter().galley({version.left() + 10.0f, version.center().y - g->size().y / 2.0f}, g, p.text_faint);
}

// Draws its rows itself, with menu_item's geometry and key scheme, because the icon appears only
// beside the active language and the names must not be translated.
void language_menu(app::ChatApp& app, tk::Ui& ui) {
  struct Choice {
    std::string_view id, label, setting;
    bool hebrew;
  };
  static constexpr Choice kChoices[] = {{"l-en", "English", "en", false},
                                        {"l-he", "\u05e2\u05d1\u05e8\u05d9\u05ea", "he", true}};
  const auto p = palette_of(app);
  for (const auto& c : kChoices) {
    const tk::Rect row = ui.allocate_space({ui.available_width(), kMenuRowHeight});
    const tk::Response r = ui::clickable_area(ui, row, ui::WidgetKey("menu", c.id));
    if (r.hovered) ui.painter().rect_filled(row, kRowRounding, p.button);
    // The mark is centred at 18, the middle of the 10 to 26 span where menu_item puts its icons.
    if (c.hebrew == i18n::ui_is_hebrew()) {
      const auto box =
          tk::Rect::from_center_size({row.left() + 18.0f, row.center().y}, {kIconSize, kIconSize});
      ui::paint_icon(ui.painter(), Icon::Check, box, p.text_dim, kIconStroke);
    }
    row_label(ui, row, row.left() + kLabelLeft, row.right() - 8.0f, c.label, p.text, false);
    if (row_clicked(ui, r)) {
      // Picking the language already in use runs all of this too: it is saved and counts as the
      // user's own choice.
      close(app);
      // Chosen here, so a later guess from the country or the mail address leaves it alone.
      app.language_chosen = true;
      app::write_setting("lang", c.setting);
      i18n::set_ui_hebrew(c.hebrew);
    }
  }
}

MessageRights message_rights(const app::ChatApp& app, const svc::Message& message) {
  MessageRights may;
  // Set before the sign-in test, since copying depends on the text alone.
  may.copy = !message.content.empty();
  if (!app.me) return may;
  const std::int64_t me = app.me->id;
  may.edit = message.author_id == me;
  may.remove = may.edit;
  const svc::Server* group = nullptr;
  // The groups are searched only when the user is not the author. No group lists a direct
  // conversation's channel, so `group` stays null there and the other person's messages can't be
  // removed.
  if (!may.remove && find_channel(app, message.channel_id, &group) && group)
    may.remove = group->owner_id == me || is_admin(*group, me);
  return may;
}

void message_menu(app::ChatApp& app, tk::Ui& ui, const svc::Message& shown) {
  const svc::Message message = shown;  // the popup holding `shown` may close below
  const auto p = palette_of(app);
  const MessageRights may = message_rights(app, message);

  if (menu_item(app, ui, "m-react", Icon::Smiley, "Add reaction", p.text)) {
    const auto at = ui.ctx().input().pointer().pos.value_or(tk::Vec2{0, 0});
    // Replaces the popup this menu lives in, placing the picker at the pointer, or at the origin
    // if there is no pointer position. The return matters: the remaining entries belong to the
    // replaced menu, and a close() from one would discard the picker.
    app.popup = ui::Popup{ui::Popup::EmojiPicker{message.id}, at.x, at.y};
    return;
  }
  if (menu_item(app, ui, "m-reply", Icon::Reply, "Reply", p.text)) {
    app.reply_to = message;
    app.composer_focus = true;
    close(app);
  }
  if (may.edit && menu_item(app, ui, "m-edit", Icon::Pencil, "Edit", p.text)) {
    // The id is kept with the current text, so editing starts from what the message says now.
    app.editing = std::pair{message.id, message.content};
    app.edit_focus = true;
    close(app);
  }
  if (may.copy && menu_item(app, ui, "m-copy", Icon::Copy, "Copy text", p.text)) {
    ui.ctx().copy_text(message.content);
    app.set_flash("Message copied");
    close(app);
  }
  // Leaving here also skips the separator, which would otherwise end the menu.
  if (!may.remove) return;
  menu_separator(app, ui);
  if (menu_item(app, ui, "m-del", Icon::Trash, "Delete for everyone", p.danger)) {
    close(app);
    confirm(app, i18n::translate("Delete message for everyone?"),
            "It disappears for everyone in this chat. This can't be undone. (Tip: hold Shift while clicking "
            "delete to skip this.)",
            "Delete for everyone", ui::ConfirmAction::DeleteMessage{message.id});
  }
}

// The `else if` chain draws at most one menu, even if that menu puts a different popup in place.
// Group and channel ids are passed by value and outlive the popup; the message is passed by
// reference into it, which is why message_menu copies it first.
void menu_contents(app::ChatApp& app, tk::Ui& ui, const ui::Popup& popup) {
  using P = ui::Popup;
  if (const auto* g = popup.as<P::GroupMenu>()) {
    group_menu(app, ui, g->group_id);
  } else if (const auto* c = popup.as<P::ChannelMenu>()) {
    channel_menu(app, ui, c->channel_id);
  } else if (popup.as<P::AccountMenu>()) {
    account_menu(app, ui);
  } else if (popup.as<P::LanguageMenu>()) {
    language_menu(app, ui);
  } else if (const auto* m = popup.as<P::MessageMenu>()) {
    message_menu(app, ui, m->message);
  }
}

}  // namespace dialogs
