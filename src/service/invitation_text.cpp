/*
 * Puts the invite code into the link exactly as given, then sets the link at the end of a Hebrew
 * or English sentence, after the group name in quotation marks.
 */
#include "service/invitation_text.hpp"

#include <fmt/format.h>

namespace svc {

std::string invite_link(std::string_view invite_code) {
  return fmt::format("{}/invite/{}", kInviteLinkBase, invite_code);
}

std::string invitation_text(std::string_view group_name, std::string_view invite_code, bool hebrew) {
  const std::string link = invite_link(invite_code);
  if (hebrew)
    return fmt::format(
        "\u05D4\u05E6\u05D8\u05E8\u05E4\u05D5 \u05DC\u05E7\u05D1\u05D5\u05E6\u05D4 \u201E{}\u201D: {}",
        group_name, link);
  return fmt::format("Join my group \u201C{}\u201D: {}", group_name, link);
}

}  // namespace svc
