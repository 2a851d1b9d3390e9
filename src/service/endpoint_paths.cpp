/*
 * Builds request paths below the base address, encoding caller-supplied text so that it stays
 * within its own segment or query value.
 */
#include "service/endpoint_paths.hpp"

#include <fmt/format.h>

#include "service/form_urlencoded.hpp"

namespace svc {

std::string messages_path(std::int64_t channel_id, std::optional<std::int64_t> before) {
  std::string path = fmt::format("/api/channels/{}/messages", channel_id);
  // Channel 7 with before 120 gives "/api/channels/7/messages?before=120"; without before there is
  // no query.
  if (before) path += fmt::format("?before={}", *before);
  return path;
}

std::string reaction_path(std::int64_t message_id, std::string_view emoji) {
  return fmt::format("/api/messages/{}/reactions/{}", message_id, form_urlencode(emoji));
}

std::string invite_path(std::string_view code) {
  // A segment of only dots would be folded away as "." or ".." by the HTTP library.
  if (!code.empty() && code.find_first_not_of('.') == std::string_view::npos) {
    // A code of ".." gives "/api/invite/%2E%2E", while "a.b" and an empty code take the return
    // below.
    std::string path = "/api/invite/";
    for (std::size_t i = 0; i < code.size(); ++i) path += "%2E";
    return path;
  }
  return "/api/invite/" + percent_encode(code);
}

std::string user_search_path(std::string_view query) {
  return "/api/users/search?q=" + percent_encode(query);
}

}  // namespace svc
