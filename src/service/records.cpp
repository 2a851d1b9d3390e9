/*
 * Turns JSON into records by two routes that share one field table per record: read_value walks an
 * nlohmann tree and words each fault, fast_value walks simdjson's tape and only says whether it
 * worked. The readers that take text try the tape first and turn to the tree readers when a list
 * fails there; a result of none means the text was not taken at all. The tape route must therefore
 * accept nothing that the tree route refuses or reads differently, so a change to one overload set
 * usually needs its twin in the other.
 */
#include "service/records.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include <fmt/format.h>
#include <simdjson.h>

#include "service/json_values.hpp"
#include "service/records_text.hpp"

namespace svc {

namespace {

using nlohmann::json;
using Status = std::expected<void, std::string>;

// Lists never reserve more than this up front, whatever length the array claims.
constexpr std::size_t kMaxListReserveBytes = std::size_t{1} << 20;

using Element = simdjson::dom::element;
using ElementType = simdjson::dom::element_type;

// One row of a record's table. The readers are plain function pointers whose type depends only on
// the record, so members of different types fit in one constexpr array.
template <class R>
struct FieldRule {
  std::string_view key;
  // A missing field fails the read only when this is set; otherwise it keeps its value from R{}. A
  // field that is present but of the wrong type fails either way.
  bool required;
  Status (*read)(R& record, const json& value);
  // The same read from simdjson's tape; false for any fault, whose wording only the nlohmann
  // path gives.
  bool (*read_fast)(R& record, Element value);
};

// Left undefined for types that are not records. The requires clauses on kName rely on that: the
// record overloads drop out for any type without a specialization.
template <class R>
struct RecordLayout;

// Which numbers are accepted is decided by json_to_i64, whose error text passes through unchanged.
Status read_value(const json& v, std::int64_t& out) {
  auto n = json_to_i64(v);
  if (!n) return std::unexpected(std::move(n.error()));
  out = *n;
  return {};
}

Status read_value(const json& v, std::string& out) {
  if (!v.is_string()) return std::unexpected(invalid_type_error(v, "a string"));
  out = v.get_ref<const std::string&>();
  return {};
}

Status read_value(const json& v, bool& out) {
  if (!v.is_boolean()) return std::unexpected(invalid_type_error(v, "a boolean"));
  out = v.get<bool>();
  return {};
}

// Declared ahead of the optional and list readers because they call it for records; an overload
// first declared further down would not be found from inside them.
template <class R>
Status read_value(const json& v, R& out) requires requires {
  RecordLayout<R>::kName;
};

template <class T>
Status read_value(const json& v, std::optional<T>& out) {
  // Null means no value. Anything else must read as T, and a fault there fails the read instead of
  // becoming an empty optional.
  if (v.is_null()) {
    out.reset();
    return {};
  }
  T inner{};
  if (auto st = read_value(v, inner); !st) return st;
  out = std::move(inner);
  return {};
}

template <class T>
Status read_value(const json& v, std::vector<T>& out) {
  if (!v.is_array()) return std::unexpected(invalid_type_error(v, "a sequence"));
  std::vector<T> items;
  // For 8-byte ids the cap is 1048576 / 8 = 131072 entries. A longer list is still read in full
  // and grows as it is filled.
  items.reserve(std::min(v.size(), kMaxListReserveBytes / sizeof(T)));
  for (const json& element : v) {
    T item{};
    // One bad element fails the whole list. The caller's vector is untouched then, since items is
    // moved into it only after the loop.
    if (auto st = read_value(element, item); !st) return st;
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return {};
}

// get_int64 refuses fractions and integers beyond the int64 range, so such a number counts as a
// failed tape read and is left for the tree reader to judge.
bool fast_value(Element v, std::int64_t& out) {
  return v.get_int64().get(out) == simdjson::SUCCESS;
}

bool fast_value(Element v, std::string& out) {
  std::string_view text;
  if (v.get_string().get(text) != simdjson::SUCCESS) return false;
  // The view points into the parser's own buffer, so the text must be copied: the record outlives
  // the parser.
  out.assign(text);
  return true;
}

bool fast_value(Element v, bool& out) {
  return v.get_bool().get(out) == simdjson::SUCCESS;
}

// Declared early for the same lookup reason as its read_value twin.
template <class R>
bool fast_value(Element v, R& out) requires requires {
  RecordLayout<R>::kName;
};

template <class T>
bool fast_value(Element v, std::optional<T>& out) {
  if (v.is_null()) {
    out.reset();
    return true;
  }
  T inner{};
  if (!fast_value(v, inner)) return false;
  out = std::move(inner);
  return true;
}

template <class T>
bool fast_value(Element v, std::vector<T>& out) {
  simdjson::dom::array array;
  if (v.get_array().get(array) != simdjson::SUCCESS) return false;
  std::vector<T> items;
  // The array size simdjson reports is capped for very long arrays, so it serves only as a hint
  // here; the loop decides how many items there are.
  items.reserve(std::min(array.size(), kMaxListReserveBytes / sizeof(T)));
  for (Element element : array) {
    T item{};
    if (!fast_value(element, item)) return false;
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return true;
}

// Recovers the record type from a member pointer, so that &User::id alone is enough to name User.
// The primary template stays undefined, which makes any other argument a compile error.
template <auto M>
struct MemberOf;
template <class R, class T, T R::*M>
struct MemberOf<M> {
  using Record = R;
};

// Each member gets its own instantiation, a function with the signature FieldRule wants. The
// member's type picks the read_value overload.
template <auto M>
Status read_member(typename MemberOf<M>::Record& record, const json& value) {
  return read_value(value, record.*M);
}

template <auto M>
bool read_member_fast(typename MemberOf<M>::Record& record, Element value) {
  return fast_value(value, record.*M);
}

// Builds a table row: field<&User::id>("id", true) gives the key, the required flag and both
// readers. Both come from the same pointer, so the two routes cannot fill different members.
template <auto M>
constexpr FieldRule<typename MemberOf<M>::Record> field(std::string_view key, bool required = false) {
  return {key, required, &read_member<M>, &read_member_fast<M>};
}

// The order of rows is part of the format: in the array form, element 0 is read into id and
// element 1 into handle. Moving a row or inserting one in the middle changes how arrays are read,
// and kName appears in error texts.
template <>
struct RecordLayout<User> {
  static constexpr std::string_view kName = "struct User";
  static constexpr std::array kFields = {
      field<&User::id>("id", true),       field<&User::handle>("handle"),
      field<&User::name>("name"),         field<&User::color>("color"),
      field<&User::guest>("guest"),       field<&User::online>("online"),
      field<&User::mail>("mail"),         field<&User::avatar>("avatar"),
      field<&User::verified>("verified"), field<&User::must_verify>("must_verify"),
  };
};

template <>
struct RecordLayout<Channel> {
  static constexpr std::string_view kName = "struct Channel";
  static constexpr std::array kFields = {
      field<&Channel::id>("id", true), field<&Channel::kind>("kind"),         field<&Channel::name>("name"),
      field<&Channel::topic>("topic"), field<&Channel::position>("position"),
  };
};

template <>
struct RecordLayout<Server> {
  static constexpr std::string_view kName = "struct Server";
  static constexpr std::array kFields = {
      field<&Server::id>("id", true),       field<&Server::name>("name"),
      field<&Server::color>("color"),       field<&Server::invite>("invite"),
      field<&Server::pin>("pin"),           field<&Server::channels>("channels"),
      field<&Server::owner_id>("owner_id"), field<&Server::admins>("admins"),
      field<&Server::members>("members"),   field<&Server::icon>("icon"),
      field<&Server::special>("special"),
  };
};

// Only id is required and it comes first, so an array with a single element is long enough; users
// and last_id then keep their defaults.
template <>
struct RecordLayout<Dm> {
  static constexpr std::string_view kName = "struct Dm";
  static constexpr std::array kFields = {
      field<&Dm::id>("id", true),
      field<&Dm::users>("users"),
      field<&Dm::last_id>("last_id"),
  };
};

// No field is required, so an empty object or an empty array reads as an attachment of default
// values.
template <>
struct RecordLayout<Attachment> {
  static constexpr std::string_view kName = "struct Attachment";
  static constexpr std::array kFields = {
      field<&Attachment::id>("id"),     field<&Attachment::mime>("mime"), field<&Attachment::name>("name"),
      field<&Attachment::size>("size"), field<&Attachment::url>("url"),
  };
};

template <>
struct RecordLayout<Reply> {
  static constexpr std::string_view kName = "struct Reply";
  static constexpr std::array kFields = {
      field<&Reply::id>("id"),       field<&Reply::author_id>("author_id"), field<&Reply::content>("content"),
      field<&Reply::files>("files"), field<&Reply::deleted>("deleted"),
  };
};

template <>
struct RecordLayout<Reaction> {
  static constexpr std::string_view kName = "struct Reaction";
  static constexpr std::array kFields = {
      field<&Reaction::emoji>("emoji", true),
      field<&Reaction::users>("users"),
  };
};

// The three required fields come first, so the array form takes from 3 to 10 elements.
template <>
struct RecordLayout<Message> {
  static constexpr std::string_view kName = "struct Message";
  static constexpr std::array kFields = {
      field<&Message::id>("id", true),
      field<&Message::channel_id>("channel_id", true),
      field<&Message::author_id>("author_id", true),
      field<&Message::content>("content"),
      field<&Message::kind>("kind"),
      field<&Message::created>("created"),
      field<&Message::edited>("edited"),
      field<&Message::attachments>("attachments"),
      field<&Message::reply>("reply"),
      field<&Message::reactions>("reactions"),
  };
};

// The shortest array that can hold every required field: one past the last required row. That is 3
// for Message, 1 for User and 0 for Reply. Optional rows standing before a required one would be
// counted too.
template <class R>
constexpr std::size_t required_prefix() {
  std::size_t n = 0;
  for (std::size_t i = 0; i < RecordLayout<R>::kFields.size(); ++i) {
    if (RecordLayout<R>::kFields[i].required) n = i + 1;
  }
  return n;
}

template <class R>
Status read_object_form(const json& object, R& record) {
  constexpr auto& fields = RecordLayout<R>::kFields;
  std::array<bool, fields.size()> seen{};
  // The object keeps its keys sorted by bytes, so the fault reported is that of the first key.
  for (const auto& [key, value] : object.items()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // A key without a row runs through the loop unread, so members unknown to the table are
      // ignored.
      if (fields[i].key != key) continue;
      if (auto st = fields[i].read(record, value); !st) return st;
      seen[i] = true;
      break;
    }
  }
  // Comes after all values are read, so a wrong type in a known field is reported ahead of a
  // missing one. Among missing fields, the first in table order is named.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !seen[i]) {
      return std::unexpected(fmt::format("missing field `{}`", fields[i].key));
    }
  }
  return {};
}

// Fills fields by position and checks the length last, so a fault in an element wins over a wrong
// count. For Message, 2 readable elements give "invalid length 2, expected struct Message with 10
// elements", and 11 give "invalid length 11, expected fewer elements in array".
template <class R>
Status read_array_form(const json& array, R& record) {
  constexpr auto& fields = RecordLayout<R>::kFields;
  const std::size_t count = array.size();
  const std::size_t present = std::min(count, fields.size());
  for (std::size_t i = 0; i < present; ++i) {
    if (auto st = fields[i].read(record, array[i]); !st) return st;
  }
  if (count < required_prefix<R>()) {
    return std::unexpected(fmt::format("invalid length {}, expected {} with {} elements", count,
                                       RecordLayout<R>::kName, fields.size()));
  }
  if (count > fields.size()) {
    return std::unexpected(fmt::format("invalid length {}, expected fewer elements in array", count));
  }
  return {};
}

template <class R>
Status read_value(const json& v, R& out) requires requires {
  RecordLayout<R>::kName;
}
{
  // A fresh record gives omitted fields their defaults instead of whatever out held, and a failed
  // read leaves out unchanged.
  R record{};
  Status st;
  if (v.is_object()) {
    st = read_object_form(v, record);
  } else if (v.is_array()) {
    st = read_array_form(v, record);
  } else {
    return std::unexpected(invalid_type_error(v, RecordLayout<R>::kName));
  }
  if (!st) return st;
  out = std::move(record);
  return {};
}

// The tape's objects keep their members in text order, repeats included; nlohmann keeps the last
// of a repeated key, so that is the one read here too.
template <class R>
bool fast_object_form(simdjson::dom::object object, R& record) {
  constexpr auto& fields = RecordLayout<R>::kFields;
  std::array<std::optional<Element>, fields.size()> values{};
  for (const auto member : object) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key == member.key) {
        // Overwriting keeps the last repeat, and nothing is read until the whole object is
        // scanned. For {"id":"x","id":7} only the 7 is read, so the earlier string is no fault.
        values[i] = member.value;
        break;
      }
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!values[i]) {
      // A missing required field ends the tape read; a missing optional one keeps its default.
      if (fields[i].required) return false;
      continue;
    }
    if (!fields[i].read_fast(record, *values[i])) return false;
  }
  return true;
}

template <class R>
bool fast_array_form(simdjson::dom::array array, R& record) {
  constexpr auto& fields = RecordLayout<R>::kFields;
  std::size_t count = 0;
  for (const Element element : array) {
    // Elements are counted while walking, so a surplus one stops the read at once. The check for
    // too few has to wait until the end.
    if (count >= fields.size()) return false;
    if (!fields[count].read_fast(record, element)) return false;
    ++count;
  }
  return count >= required_prefix<R>();
}

template <class R>
bool fast_value(Element v, R& out) requires requires {
  RecordLayout<R>::kName;
}
{
  R record{};
  // Stays false for a value that is neither an object nor an array.
  bool ok = false;
  if (v.type() == ElementType::OBJECT) {
    simdjson::dom::object object;
    ok = v.get_object().get(object) == simdjson::SUCCESS && fast_object_form(object, record);
  } else if (v.type() == ElementType::ARRAY) {
    simdjson::dom::array array;
    ok = v.get_array().get(array) == simdjson::SUCCESS && fast_array_form(array, record);
  }
  if (!ok) return false;
  out = std::move(record);
  return true;
}

// Joins the Status and the out parameter of read_value into one result, holding either the
// finished value or the error text, never a half-read value.
template <class T>
ReadResult<T> read_as(const json& value) {
  // The readers are built not to throw; this guard keeps a library surprise (a bad_alloc on a
  // huge list, say) from leaving the reader as an exception.
  try {
    T out{};
    if (auto st = read_value(value, out); !st) return std::unexpected(std::move(st.error()));
    return out;
  } catch (const std::exception& e) {
    return std::unexpected(fmt::format("unreadable value: {}", e.what()));
  }
}

}  // namespace

ReadResult<User> read_user(const json& value) {
  return read_as<User>(value);
}
ReadResult<Server> read_server(const json& value) {
  return read_as<Server>(value);
}
ReadResult<Channel> read_channel(const json& value) {
  return read_as<Channel>(value);
}
ReadResult<Dm> read_dm(const json& value) {
  return read_as<Dm>(value);
}
ReadResult<Message> read_message(const json& value) {
  return read_as<Message>(value);
}
ReadResult<Attachment> read_attachment(const json& value) {
  return read_as<Attachment>(value);
}
ReadResult<Reply> read_reply(const json& value) {
  return read_as<Reply>(value);
}
ReadResult<Reaction> read_reaction(const json& value) {
  return read_as<Reaction>(value);
}

// Lists are all or nothing: a single bad element turns the result into that element's error text,
// which does not say at which index it stood.
ReadResult<std::vector<User>> read_user_list(const json& value) {
  return read_as<std::vector<User>>(value);
}
ReadResult<std::vector<Server>> read_server_list(const json& value) {
  return read_as<std::vector<Server>>(value);
}
ReadResult<std::vector<Dm>> read_dm_list(const json& value) {
  return read_as<std::vector<Dm>>(value);
}
ReadResult<std::vector<Message>> read_message_list(const json& value) {
  return read_as<std::vector<Message>>(value);
}
ReadResult<std::vector<Channel>> read_channel_list(const json& value) {
  return read_as<std::vector<Channel>>(value);
}
ReadResult<std::vector<Attachment>> read_attachment_list(const json& value) {
  return read_as<std::vector<Attachment>>(value);
}
ReadResult<std::vector<Reaction>> read_reaction_list(const json& value) {
  return read_as<std::vector<Reaction>>(value);
}
// Ids have no field table; each element goes straight to the integer overload.
ReadResult<std::vector<std::int64_t>> read_id_list(const json& value) {
  return read_as<std::vector<std::int64_t>>(value);
}

namespace {

// The value as nlohmann would have parsed it from the same text: non-negative integers unsigned,
// the last of repeated keys kept.
json to_json(Element v) {
  // A get that fails breaks out of the switch and yields null, the same as a JSON null.
  switch (v.type()) {
    case ElementType::ARRAY: {
      json out = json::array();
      simdjson::dom::array array;
      if (v.get_array().get(array) != simdjson::SUCCESS) break;
      // Recurses once per nesting level. simdjson refuses text nested beyond its parser's depth
      // limit, which bounds the recursion.
      for (const Element e : array) out.push_back(to_json(e));
      return out;
    }
    case ElementType::OBJECT: {
      json out = json::object();
      simdjson::dom::object object;
      if (v.get_object().get(object) != simdjson::SUCCESS) break;
      // operator[] overwrites an existing entry, and that is what keeps the last of repeated keys.
      for (const auto member : object) out[std::string(member.key)] = to_json(member.value);
      return out;
    }
    case ElementType::INT64: {
      std::int64_t n = 0;
      if (v.get_int64().get(n) != simdjson::SUCCESS) break;
      // simdjson types 5 as INT64 while nlohmann's parser stores it as unsigned, so the cast is
      // needed for the stored number type to match; -5 stays signed.
      return n >= 0 ? json(static_cast<std::uint64_t>(n)) : json(n);
    }
    // simdjson uses this type only for integers above the int64 maximum.
    case ElementType::UINT64: {
      std::uint64_t n = 0;
      if (v.get_uint64().get(n) != simdjson::SUCCESS) break;
      return json(n);
    }
    case ElementType::DOUBLE: {
      double d = 0;
      if (v.get_double().get(d) != simdjson::SUCCESS) break;
      return json(d);
    }
    case ElementType::STRING: {
      std::string_view text;
      if (v.get_string().get(text) != simdjson::SUCCESS) break;
      return json(std::string(text));
    }
    case ElementType::BOOL: {
      bool b = false;
      if (v.get_bool().get(b) != simdjson::SUCCESS) break;
      return json(b);
    }
    case ElementType::NULL_VALUE: break;
  }
  return json(nullptr);
}

// Text nlohmann reads differently from simdjson, or not at all, is left to nlohmann.
std::optional<Element> parse_tape(simdjson::dom::parser& parser, std::string_view text) {
  // These bytes are the UTF-8 byte order mark; text that begins with it never reaches simdjson.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  Element root;
  if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return std::nullopt;
  // The element points into the parser's buffers. The parser must outlive it and must not parse
  // again while it is in use, which is why callers pass in their own.
  return root;
}

// A list read from the tape, or by the nlohmann reader from the value converted when the tape
// read fails (the rare case, and the one whose error text only that reader words).
template <class T>
ReadResult<std::vector<T>> read_list(Element value,
                                     ReadResult<std::vector<T>> (*slow)(const nlohmann::json&)) {
  try {
    std::vector<T> out;
    if (fast_value(value, out)) return out;
  } catch (const std::exception&) {
    // Left to the nlohmann reader, which words it.
  }
  // For a user list with one entry lacking its id, the tape read only says false; this second read
  // yields "missing field `id`". The cost of the conversion falls only on lists that failed.
  return slow(to_json(value));
}

// The last member of that key (nlohmann keeps the last of repeats).
std::optional<Element> last_member(simdjson::dom::object object, std::string_view key) {
  std::optional<Element> found;
  for (const auto member : object) {
    // The scan does not stop at a match, since a later repeat must replace it.
    if (member.key == key) found = member.value;
  }
  return found;
}

// Two layers of failure: an empty optional means simdjson did not take the text, while an error
// inside means it was JSON but not a readable list of T. The list owns its data, so the parser can
// end with this function.
template <class T>
std::optional<ReadResult<std::vector<T>>> read_list_text(
    std::string_view text, ReadResult<std::vector<T>> (*slow)(const nlohmann::json&)) {
  simdjson::dom::parser parser;
  const auto root = parse_tape(parser, text);
  if (!root) return std::nullopt;
  return read_list<T>(*root, slow);
}

}  // namespace

std::optional<ReadyFrame> read_ready_text(std::string_view text) {
  try {
    simdjson::dom::parser parser;
    const auto root = parse_tape(parser, text);
    simdjson::dom::object object;
    if (!root || root->get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
    std::string_view kind;
    const auto t = last_member(object, "t");
    // The kind is known only after a full parse, so other events are parsed a second time by a
    // caller that falls back to nlohmann.
    if (!t || t->get_string().get(kind) != simdjson::SUCCESS || kind != "ready") return std::nullopt;

    auto lists = std::make_shared<ReadyLists>();
    ReadyFrame out{json::object(), nullptr};
    for (const auto member : object) {
      // The three lists are held back from this copy; each one present goes below either into
      // lists as records or into the frame as JSON, not both.
      if (member.key == "users" || member.key == "servers" || member.key == "dms") continue;
      out.frame[std::string(member.key)] = to_json(member.value);
    }
    // A list whose read fails stays in the frame for the event's own reader.
    auto take = [&]<class T>(std::string_view key, std::optional<std::vector<T>>& into) {
      const auto value = last_member(object, key);
      // A missing key leaves the optional unset and the frame without it, which keeps it distinct
      // from an empty list, read as a set optional with no items.
      if (!value) return;
      std::vector<T> list;
      // Each list is judged alone: if users fails, it goes into the frame as JSON while servers
      // and dms can still arrive as records.
      if (fast_value(*value, list)) {
        into = std::move(list);
      } else {
        out.frame[std::string(key)] = to_json(*value);
      }
    };
    take(std::string_view("users"), lists->users);
    take(std::string_view("servers"), lists->servers);
    take(std::string_view("dms"), lists->dms);
    // Must follow the three takes, which write through this pointer; after the move it is null.
    out.lists = std::move(lists);
    return out;
  } catch (const std::exception&) {
    // Any partly built frame is dropped, and the caller sees the same none as for text that is not
    // a ready event.
    return std::nullopt;
  }
}

std::optional<HistoryText> read_history_text(std::string_view text) {
  try {
    simdjson::dom::parser parser;
    const auto root = parse_tape(parser, text);
    if (!root) return std::nullopt;
    HistoryText out;
    simdjson::dom::object object;
    // JSON that is not an object gives a default page, not none, so the caller does not parse the
    // text again.
    if (root->get_object().get(object) != simdjson::SUCCESS) return out;
    // Messages that neither reader accepts become an empty list and their error text is dropped;
    // users and "more" are read regardless.
    if (const auto messages = last_member(object, "messages"))
      out.messages = read_list<Message>(*messages, &read_message_list).value_or(std::vector<Message>{});
    if (const auto users = last_member(object, "users"))
      out.users = read_list<User>(*users, &read_user_list).value_or(std::vector<User>{});
    bool more = false;
    // A missing or non-boolean "more" leaves the default of HistoryText in place.
    if (const auto value = last_member(object, "more");
        value && value->get_bool().get(more) == simdjson::SUCCESS)
      out.more = more;
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The tree reader passed along must be the one for the same record type; it supplies the error
// text when the tape read fails.
std::optional<ReadResult<std::vector<User>>> read_user_list_text(std::string_view text) {
  return read_list_text<User>(text, &read_user_list);
}
std::optional<ReadResult<std::vector<Server>>> read_server_list_text(std::string_view text) {
  return read_list_text<Server>(text, &read_server_list);
}
std::optional<ReadResult<std::vector<Dm>>> read_dm_list_text(std::string_view text) {
  return read_list_text<Dm>(text, &read_dm_list);
}
std::optional<ReadResult<std::vector<Message>>> read_message_list_text(std::string_view text) {
  return read_list_text<Message>(text, &read_message_list);
}

}  // namespace svc
