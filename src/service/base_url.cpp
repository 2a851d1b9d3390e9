#include "service/base_url.hpp"

#include <cstdlib>
#include <string_view>

#include "service/utf8_text.hpp"

namespace svc {

std::string base_url() {
  std::string url = kBuiltInBaseUrl;
  if (const char* env = std::getenv("QUORB_SERVER"); env != nullptr && is_valid_utf8(env)) url = env;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

const std::string& cached_base_url() {
  // Initialised once, thread-safe, and never destroyed: detached workers may still read it while
  // the program exits.
  static const std::string* const url = new std::string(base_url());
  return *url;
}

}  // namespace svc
