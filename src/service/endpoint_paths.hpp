#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace svc {

// "/api/channels/{channel}/messages", with "?before={id}" for the page older than that message.
std::string messages_path(std::int64_t channel_id, std::optional<std::int64_t> before = std::nullopt);

// "/api/messages/{message}/reactions/{emoji form-encoded}" (added with "PUT", removed with "DELETE").
std::string reaction_path(std::int64_t message_id, std::string_view emoji);

}  // namespace svc
