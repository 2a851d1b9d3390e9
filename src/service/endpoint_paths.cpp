#include "service/endpoint_paths.hpp"

#include <fmt/format.h>

#include "service/form_urlencoded.hpp"

namespace svc {

std::string percent_encode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    const bool kept = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                      b == '-' || b == '.' || b == '_' || b == '~';
    if (kept) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    }
  }
  return out;
}

std::string messages_path(std::int64_t channel_id, std::optional<std::int64_t> before) {
  std::string path = fmt::format("/api/channels/{}/messages", channel_id);
  if (before) path += fmt::format("?before={}", *before);
  return path;
}

std::string reaction_path(std::int64_t message_id, std::string_view emoji) {
  return fmt::format("/api/messages/{}/reactions/{}", message_id, form_urlencode(emoji));
}

std::string invite_path(std::string_view code) {
  // A segment of only dots would be folded away as "." or ".." by the HTTP library.
  if (!code.empty() && code.find_first_not_of('.') == std::string_view::npos) {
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
