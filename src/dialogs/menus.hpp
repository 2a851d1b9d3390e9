#pragma once

// The popup menus: group, channel, account, language and message. Each is drawn every frame
// from the application's state and acts in the frame its entry is clicked; most entries close
// the popup, the ones that open a dialog replace any dialog that is open.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/chat_app.hpp"
#include "service/records.hpp"
#include "theme/palette.hpp"
#include "toolkit/ui.hpp"
#include "ui/icons.hpp"
#include "ui/overlays.hpp"

namespace dialogs {

inline constexpr float kMenuRowHeight = 38.0f;
inline constexpr float kSeparatorHeight = 9.0f;

// One entry: a row of the full width under the id "menu"/`id`; true when it was clicked.
bool menu_item(app::ChatApp& app, tk::Ui& ui, std::string_view id, ui::Icon icon, std::string_view label,
               tk::Color32 color);
void menu_separator(app::ChatApp& app, tk::Ui& ui);

void group_menu(app::ChatApp& app, tk::Ui& ui, std::int64_t group_id);
void channel_menu(app::ChatApp& app, tk::Ui& ui, std::int64_t channel_id);
void account_menu(app::ChatApp& app, tk::Ui& ui);
void language_menu(app::ChatApp& app, tk::Ui& ui);
void message_menu(app::ChatApp& app, tk::Ui& ui, const svc::Message& message);

// What the signed-in user may do with a message beyond reacting and replying; the message menu
// and the message hover bar offer the same. Only the author edits; a message without text has
// nothing to copy; the author, or the owner or an admin of the message's group, deletes it (a
// direct conversation belongs to no group).
struct MessageRights {
  bool edit = false;
  bool copy = false;
  bool remove = false;
};
MessageRights message_rights(const app::ChatApp& app, const svc::Message& message);

// The contents of the open popup when it is one of the menus above; other kinds are left alone.
// It may close or replace the popup, so the caller must not touch `popup` afterwards.
void menu_contents(app::ChatApp& app, tk::Ui& ui, const ui::Popup& popup);

// Openers shared with the user card, the group settings dialog, the user bar and the home screen.
void confirm_remove_member(app::ChatApp& app, std::int64_t group_id, const svc::User& user, bool ban);
void confirm_delete_group(app::ChatApp& app, const svc::Server& group);
void open_settings(app::ChatApp& app, int tab);

// The first "{}" of a template replaced by `value`; the value itself is never expanded.
std::string fill_in(std::string_view text, std::string_view value);

}  // namespace dialogs
