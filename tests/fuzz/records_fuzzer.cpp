// Feeds arbitrary bytes, parsed as JSON, to every record reader and to parse_id_map, at the top
// level and one level down (answers hand the readers a member of a parsed object). The same
// bytes go to the readers from text (simdjson's tape), which must give what the tree readers
// give: the same records, the same fault wording, and no text taken that nlohmann refuses.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "service/records.hpp"
#include "service/records_text.hpp"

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

[[noreturn]] void differ(const char* what) {
  std::fprintf(stderr, "the text reader differs from the tree reader: %s\n", what);
  std::abort();
}

template <class T>
void compare_list(const char* what, const json* tree,
                  const std::optional<svc::ReadResult<std::vector<T>>>& fast,
                  svc::ReadResult<std::vector<T>> (*read)(const json&)) {
  if (!fast) return;  // handed back to nlohmann
  if (!tree) differ(what);
  const auto slow = read(*tree);
  if (fast->has_value() != slow.has_value()) differ(what);
  if (*fast ? **fast != *slow : fast->error() != slow.error()) differ(what);
}

const json& member_or_null(const json& value, const char* key) {
  static const json null_value;
  if (!value.is_object()) return null_value;
  const auto it = value.find(key);
  return it == value.end() ? null_value : *it;
}

void compare_text_readers(std::string_view text, const json* tree) {
  compare_list("users", tree, svc::read_user_list_text(text), &svc::read_user_list);
  compare_list("servers", tree, svc::read_server_list_text(text), &svc::read_server_list);
  compare_list("dms", tree, svc::read_dm_list_text(text), &svc::read_dm_list);
  compare_list("messages", tree, svc::read_message_list_text(text), &svc::read_message_list);

  if (const auto page = svc::read_history_text(text)) {
    if (!tree) differ("history page taken");
    const auto messages = svc::read_message_list(member_or_null(*tree, "messages"));
    const auto users = svc::read_user_list(member_or_null(*tree, "users"));
    const json& more = member_or_null(*tree, "more");
    if (page->messages != messages.value_or(std::vector<svc::Message>{}) ||
        page->users != users.value_or(std::vector<svc::User>{}) ||
        page->more != (more.is_boolean() && more.get<bool>()))
      differ("history page");
  }
  if (const auto ready = svc::read_ready_text(text)) {
    if (!tree || !ready->lists) differ("ready taken");
    json rest = *tree;
    const auto& lists = *ready->lists;
    auto check = [&]<class T>(const char* key, const std::optional<std::vector<T>>& ahead,
                              svc::ReadResult<std::vector<T>> (*read)(const json&)) {
      if (!ahead) return;
      const auto slow = read(member_or_null(*tree, key));
      if (!slow || *slow != *ahead) differ(key);
      rest.erase(key);
    };
    check("users", lists.users, &svc::read_user_list);
    check("servers", lists.servers, &svc::read_server_list);
    check("dms", lists.dms, &svc::read_dm_list);
    if (rest != ready->frame) differ("the rest of the ready frame");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // No exceptions: malformed text (invalid UTF-8 included) comes back as a discarded value.
  const json value = json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  compare_text_readers(std::string_view(reinterpret_cast<const char*>(data), size),
                       value.is_discarded() ? nullptr : &value);
  if (value.is_discarded()) return 0;
  read_everything(value);
  if (value.is_object() || value.is_array()) {
    for (const json& member : value) read_everything(member);
  }
  return 0;
}
