#include "service/endpoint_paths.hpp"

#include <fmt/format.h>

#include "service/form_urlencoded.hpp"

namespace svc {

std::string messages_path(std::int64_t channel_id, std::optional<std::int64_t> before) {
  std::string path = fmt::format("/api/channels/{}/messages", channel_id);
  if (before) path += fmt::format("?before={}", *before);
  return path;
}

std::string reaction_path(std::int64_t message_id, std::string_view emoji) {
  return fmt::format("/api/messages/{}/reactions/{}", message_id, form_urlencode(emoji));
}

}  // namespace svc
