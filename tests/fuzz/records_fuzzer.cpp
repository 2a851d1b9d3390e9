// Feeds arbitrary bytes, parsed as JSON, to every record reader and to parse_id_map, at the top
// level and one level down (answers hand the readers a member of a parsed object).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "service/records.hpp"

namespace {

using nlohmann::json;

// The readers turn a stray exception into an error text with this opening; reaching it means
// some path of theirs throws, which is a fault of its own.
constexpr std::string_view kCaughtPrefix = "unreadable value:";

template <class T>
void check(const svc::ReadResult<T>& result) {
  if (!result && result.error().starts_with(kCaughtPrefix)) {
    std::fprintf(stderr, "reader threw: %s\n", result.error().c_str());
    std::abort();
  }
}

template <class T>
void check_list(const json& value, const svc::ReadResult<std::vector<T>>& result) {
  check(result);
  if (result && (!value.is_array() || result->size() != value.size())) {
    std::fprintf(stderr, "a list read returned %zu records for a value that is not an array of as many\n",
                 result->size());
    std::abort();
  }
}

void read_everything(const json& value) {
  check(svc::read_user(value));
  check(svc::read_server(value));
  check(svc::read_channel(value));
  check(svc::read_dm(value));
  check(svc::read_message(value));
  check(svc::read_attachment(value));
  check(svc::read_reply(value));
  check(svc::read_reaction(value));
  check_list(value, svc::read_user_list(value));
  check_list(value, svc::read_server_list(value));
  check_list(value, svc::read_dm_list(value));
  check_list(value, svc::read_message_list(value));
  check_list(value, svc::read_channel_list(value));
  check_list(value, svc::read_attachment_list(value));
  check_list(value, svc::read_reaction_list(value));
  check_list(value, svc::read_id_list(value));

  const svc::IdMap map = svc::parse_id_map(value);
  if (!value.is_object() && !map.empty()) std::abort();
  if (map.size() > value.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // No exceptions: malformed text (invalid UTF-8 included) comes back as a discarded value.
  const json value = json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  read_everything(value);
  if (value.is_object() || value.is_array()) {
    for (const json& member : value) read_everything(member);
  }
  return 0;
}
