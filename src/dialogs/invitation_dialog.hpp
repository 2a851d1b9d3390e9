#pragma once

// The invitation of an opened invite link for a group or call the user is not in: its square,
// name and member count, "No thanks" and the join button.

#include <cstdint>
#include <string>

#include "app/chat_app.hpp"
#include "theme/palette.hpp"
#include "toolkit/ui.hpp"

namespace dialogs {

inline constexpr float kInvitationSquare = 72.0f;

// "1 member", else "{} members".
std::string member_count_text(std::int64_t members);

void invitation_dialog(app::ChatApp& app, tk::Ui& ui, const theme::Palette& palette);

}  // namespace dialogs
