/*
 * Pulls the session token out of an answer's set-cookie values, working on views and copying text
 * only for a non-empty match.
 */
#include "service/session_cookie.hpp"

#include <string_view>

namespace svc {

std::optional<std::string> session_cookie_in(const HttpAnswer& answer) {
  static constexpr std::string_view kPrefix = "chat_session=";
  std::optional<std::string> token;
  for (const auto& value : answer.header_values("set-cookie")) {
    std::string_view v = value;
    if (!v.starts_with(kPrefix)) continue;
    v.remove_prefix(kPrefix.size());
    // With no ";" find gives npos, so substr keeps the whole rest.
    v = v.substr(0, v.find(';'));
    if (!v.empty()) token = std::string(v);
  }
  return token;
}

}  // namespace svc
