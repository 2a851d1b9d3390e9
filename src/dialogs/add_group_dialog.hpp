#pragma once

// "Add a group": the Create tab (type and name of a new group) and the Join tab (an invite
// number or link). Drawn by the dialog host's dispatch while the AddGroup dialog is open.

#include <string>
#include <string_view>

#include "app/chat_app.hpp"
#include "theme/palette.hpp"
#include "toolkit/ui.hpp"

namespace dialogs {

inline constexpr float kGroupTypeRowHeight = 96.0f;
inline constexpr float kGroupTypeGap = 10.0f;
inline constexpr const char* kInviteExampleCode = "abcd2345";

// The name sent for a new group: the typed name trimmed, or "{}'s group" with the user's name.
std::string new_group_name(std::string_view typed, std::string_view my_name);
// The code a typed invite number or link joins with: the part after the last "/", reduced to its
// digits when it holds only digits, spaces and dashes; empty when there is nothing to send.
std::string join_code(std::string_view typed);

void add_group_dialog(app::ChatApp& app, tk::Ui& ui, const theme::Palette& palette);

}  // namespace dialogs
