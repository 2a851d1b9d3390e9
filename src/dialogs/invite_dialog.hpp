#pragma once

// The invite dialog (`Dialog::Invite`): the group's invite number and link with their copy
// buttons, the people the user knows who are not members yet with an Invite button each, and
// for the creator and the other owners the link reset. It keeps only the group id and reads
// everything else anew each frame; it closes by itself when the group is gone.

#include <string>
#include <string_view>
#include <vector>

#include "app/chat_app.hpp"
#include "service/records.hpp"
#include "toolkit/ui.hpp"

namespace dialogs {

inline constexpr float kFriendRowHeight = 44.0f;

// The dialog's header and body; does nothing unless an Invite dialog is open.
void invite_dialog(app::ChatApp& app, tk::Ui& ui);

// The friend list's order: online people first, then names compared in lower case as bytes.
bool member_order_by_name(const svc::User& a, const svc::User& b);

// Everyone the application knows who is neither the user nor a member, in friend-list order.
std::vector<svc::User> invitable_people(const app::ChatApp& app, const svc::Server& group);

// The direct message sent to a friend, in the interface language, with a link on the service's
// public address (whatever the configured base address is).
std::string friend_invitation_text(std::string_view group_name, std::string_view invite_code, bool hebrew);

}  // namespace dialogs
