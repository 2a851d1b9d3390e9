#pragma once

// Invite links and the direct message that invites a friend to a group.

#include <string>
#include <string_view>

namespace svc {

// Invite links use the service's public web address, not the API base address (which tests
// and QUORB_SERVER replace).
inline constexpr const char* kInviteLinkBase = "https://quorb.chat";

// "<web address>/invite/<code>"
std::string invite_link(std::string_view invite_code);

// The direct message that invites a friend to a group, in the interface language.
std::string invitation_text(std::string_view group_name, std::string_view invite_code, bool hebrew);

}  // namespace svc
