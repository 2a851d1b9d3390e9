#pragma once

// The user card popup: a person's avatar, name, handle and presence, a "Message" button for
// anyone but me, and, to the owner and the admins of the selected group, the owner, kick and ban
// entries for its other members. It is redrawn from the current data every frame.

#include <cstdint>

#include "app/chat_app.hpp"
#include "toolkit/ui.hpp"

namespace dialogs {

inline constexpr float kCardBlockHeight = 150.0f;
inline constexpr float kCardAvatarSize = 64.0f;
inline constexpr float kCardButtonRow = 40.0f;

// Which group actions the card offers; all false when it offers none.
struct CardActions {
  bool owner = false;   // "Make owner" or, for an admin, "Remove as owner"
  bool remove = false;  // "Kick" and "Ban"
};

// The actions for the person `user_id` as the selected group and my role in it allow.
CardActions card_actions(const app::ChatApp& app, std::int64_t user_id);

void user_card(app::ChatApp& app, tk::Ui& ui, std::int64_t user_id);

}  // namespace dialogs
