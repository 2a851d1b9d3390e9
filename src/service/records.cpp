#include "service/records.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include <fmt/format.h>

#include "service/json_values.hpp"

namespace svc {

namespace {

using nlohmann::json;
using Status = std::expected<void, std::string>;

// Lists never reserve more than this up front, whatever length the array claims.
constexpr std::size_t kMaxListReserveBytes = std::size_t{1} << 20;

template <class R>
struct FieldRule {
  std::string_view key;
  bool required;
  Status (*read)(R& record, const json& value);
};

template <class R>
struct RecordLayout;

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

template <class R>
Status read_value(const json& v, R& out) requires requires {
  RecordLayout<R>::kName;
};

template <class T>
Status read_value(const json& v, std::optional<T>& out) {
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
  items.reserve(std::min(v.size(), kMaxListReserveBytes / sizeof(T)));
  for (const json& element : v) {
    T item{};
    if (auto st = read_value(element, item); !st) return st;
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return {};
}

template <auto M>
struct MemberOf;
template <class R, class T, T R::*M>
struct MemberOf<M> {
  using Record = R;
};

template <auto M>
Status read_member(typename MemberOf<M>::Record& record, const json& value) {
  return read_value(value, record.*M);
}

template <auto M>
constexpr FieldRule<typename MemberOf<M>::Record> field(std::string_view key, bool required = false) {
  return {key, required, &read_member<M>};
}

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

template <>
struct RecordLayout<Dm> {
  static constexpr std::string_view kName = "struct Dm";
  static constexpr std::array kFields = {
      field<&Dm::id>("id", true),
      field<&Dm::users>("users"),
      field<&Dm::last_id>("last_id"),
  };
};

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
      if (fields[i].key != key) continue;
      if (auto st = fields[i].read(record, value); !st) return st;
      seen[i] = true;
      break;
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !seen[i]) {
      return std::unexpected(fmt::format("missing field `{}`", fields[i].key));
    }
  }
  return {};
}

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
ReadResult<std::vector<std::int64_t>> read_id_list(const json& value) {
  return read_as<std::vector<std::int64_t>>(value);
}

}  // namespace svc
