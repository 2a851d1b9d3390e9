#pragma once

// The body of the member panel: a group's members in an Online and an Offline section, each in
// the group's own order, one row per member with avatar, presence, name, a crown for the creator
// and the admins, and a guest tag. A click on a row is reported to the caller, which opens the
// member's user card. Drawn inside the panel's scroll area; it keeps no state.

#include <cstdint>
#include <optional>
#include <vector>

#include "service/records.hpp"
#include "theme/palette.hpp"
#include "toolkit/ui.hpp"

namespace chat {

inline constexpr float kMemberRowHeight = 40.0f;
inline constexpr float kMemberAvatar = 30.0f;
inline constexpr float kMemberNameLeft = 50.0f;
// Room kept right of the name for the crown and the guest tag.
inline constexpr float kMemberNameReserve = 56.0f;

// The member of a clicked row, and the top-left corner of the row's inner rectangle.
struct ClickedMember {
  std::int64_t user_id = 0;
  tk::Vec2 anchor;
};

// `members` holds one record per id of the group's members, in that order.
void member_list(tk::Ui& ui, const std::vector<svc::User>& members, const svc::Server& group,
                 const theme::Palette& palette, std::optional<ClickedMember>& clicked);

}  // namespace chat
