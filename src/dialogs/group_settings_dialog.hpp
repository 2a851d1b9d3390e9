#pragma once

// The group settings dialog (`Dialog::GroupSettings`): the group's picture, name and icon
// colour with their Save, the member list with the owner, kick and ban buttons, and for the
// creator the danger zone. Drawn by the dialog host every frame; it closes by itself when its
// group is no longer among the user's groups.

#include <cstdint>
#include <vector>

#include "app/chat_app.hpp"
#include "service/records.hpp"
#include "toolkit/ui.hpp"

namespace dialogs {

inline constexpr float kMemberRowHeight = 46.0f;
inline constexpr float kMemberNameMinWidth = 40.0f;

// Opens the dialog with its form filled from the group: name, colour and picture.
void open_group_settings(app::ChatApp& app, const svc::Server& group);

// The dialog's header and body; does nothing unless a GroupSettings dialog is open.
void group_settings_dialog(app::ChatApp& app, tk::Ui& ui);

enum class MemberAction { ToggleOwner, Kick, Ban };

// What one click on a member row asks for; applied after the whole list is drawn.
struct MemberRequest {
  svc::User member;
  MemberAction action = MemberAction::ToggleOwner;
  bool owner = false;
};

// The buttons a member's row shows to the signed-in user.
struct MemberButtons {
  bool kick_and_ban = false;
  bool owner_toggle = false;
};
MemberButtons member_buttons(const svc::Server& group, std::int64_t member_id, std::int64_t my_id);

// The owner, kick and ban requests of one frame, in click order.
void apply_member_requests(app::ChatApp& app, std::int64_t group_id,
                           const std::vector<MemberRequest>& requests);

}  // namespace dialogs
