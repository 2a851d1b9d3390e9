#pragma once

// The request paths of the service's endpoints that carry ids or text. Text the user typed
// reaches a path only through `percent_encode`, so the service gets exactly what was typed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "service/form_urlencoded.hpp"  // percent_encode

namespace svc {

// "/api/channels/{channel}/messages", with "?before={id}" for the page older than that message.
std::string messages_path(std::int64_t channel_id, std::optional<std::int64_t> before = std::nullopt);

// "/api/messages/{message}/reactions/{emoji form-encoded}" (added with "PUT", removed with "DELETE").
std::string reaction_path(std::int64_t message_id, std::string_view emoji);

// "/api/invite/{code}": an invite code, or a group invite number, as the user gave it.
std::string invite_path(std::string_view code);

// "/api/users/search?q={query}".
std::string user_search_path(std::string_view query);

}  // namespace svc
