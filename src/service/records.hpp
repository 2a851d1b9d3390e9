#pragma once

// The service's records: users, groups, channels, direct conversations, messages and their parts.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace svc {

struct User {
  std::int64_t id = 0;
  std::string handle;
  std::string name;
  std::int64_t color = 0;
  bool guest = false;
  std::optional<bool> online;
  std::optional<std::string> mail;
  std::optional<std::string> avatar;
  bool verified = false;
  bool must_verify = false;

  bool operator==(const User&) const = default;
};

struct Channel {
  std::int64_t id = 0;
  std::string kind;
  std::string name;
  std::string topic;
  std::int64_t position = 0;

  bool operator==(const Channel&) const = default;
};

struct Server {
  std::int64_t id = 0;
  std::string name;
  std::int64_t color = 0;
  std::string invite;
  std::string pin;
  std::vector<Channel> channels;
  std::int64_t owner_id = 0;
  std::vector<std::int64_t> admins;
  std::vector<std::int64_t> members;
  std::optional<std::string> icon;
  std::optional<std::string> special;

  bool operator==(const Server&) const = default;
};

struct Dm {
  std::int64_t id = 0;
  std::vector<std::int64_t> users;
  std::int64_t last_id = 0;

  bool operator==(const Dm&) const = default;
};

struct Attachment {
  std::string id;
  std::string mime;
  std::string name;
  std::int64_t size = 0;
  std::string url;

  bool operator==(const Attachment&) const = default;
};

struct Reply {
  std::int64_t id = 0;
  std::int64_t author_id = 0;
  std::string content;
  bool files = false;
  bool deleted = false;

  bool operator==(const Reply&) const = default;
};

struct Reaction {
  std::string emoji;
  std::vector<std::int64_t> users;

  bool operator==(const Reaction&) const = default;
};

struct Message {
  std::int64_t id = 0;
  std::int64_t channel_id = 0;
  std::int64_t author_id = 0;
  std::string content;
  std::string kind;
  std::int64_t created = 0;
  std::optional<std::int64_t> edited;
  std::vector<Attachment> attachments;
  std::optional<Reply> reply;
  std::vector<Reaction> reactions;

  bool operator==(const Message&) const = default;
};

template <class T>
using ReadResult = std::expected<T, std::string>;

using IdMap = std::unordered_map<std::int64_t, std::int64_t>;

// Readers accept a record in object form (keys by name) or array form (fields by position).
// They never throw; a failure is the text of the first fault met.
ReadResult<User> read_user(const nlohmann::json& value);
ReadResult<Server> read_server(const nlohmann::json& value);
ReadResult<Channel> read_channel(const nlohmann::json& value);
ReadResult<Dm> read_dm(const nlohmann::json& value);
ReadResult<Message> read_message(const nlohmann::json& value);
ReadResult<Attachment> read_attachment(const nlohmann::json& value);
ReadResult<Reply> read_reply(const nlohmann::json& value);
ReadResult<Reaction> read_reaction(const nlohmann::json& value);

// A list is read whole or not at all: one bad element fails it.
ReadResult<std::vector<User>> read_user_list(const nlohmann::json& value);
ReadResult<std::vector<Server>> read_server_list(const nlohmann::json& value);
ReadResult<std::vector<Dm>> read_dm_list(const nlohmann::json& value);
ReadResult<std::vector<Message>> read_message_list(const nlohmann::json& value);
ReadResult<std::vector<Channel>> read_channel_list(const nlohmann::json& value);
ReadResult<std::vector<Attachment>> read_attachment_list(const nlohmann::json& value);
ReadResult<std::vector<Reaction>> read_reaction_list(const nlohmann::json& value);
ReadResult<std::vector<std::int64_t>> read_id_list(const nlohmann::json& value);

// Object members whose key is a decimal i64 and whose value is an integer; everything else is
// skipped. A null pointer stands for an absent member.
IdMap parse_id_map(const nlohmann::json* value);
IdMap parse_id_map(const nlohmann::json& value);

}  // namespace svc
