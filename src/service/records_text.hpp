#pragma once

// The largest answers read straight from their text: the live "ready" event and a history page.
// The text is parsed with simdjson into its tape and the records are read from there, which is
// several times faster than building a nlohmann tree first. For any text these give exactly
// what parsing with nlohmann and the readers of records.hpp give; where the tape path cannot
// vouch for that (text simdjson does not take, a record that does not read, whose error only
// the nlohmann readers word), it hands that part to the nlohmann path, or gives none so that the
// caller takes it whole.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "service/records.hpp"

namespace svc {

// Frames shorter than this are parsed with nlohmann alone: small bodies gain nothing.
inline constexpr std::size_t kTapeReadMinBytes = 4096;

// The lists of a "ready" event read ahead; one that is present is absent from the frame.
struct ReadyLists {
  std::optional<std::vector<User>> users;
  std::optional<std::vector<Server>> servers;
  std::optional<std::vector<Dm>> dms;
};

struct ReadyFrame {
  nlohmann::json frame;  // every other member, as nlohmann parses it
  std::shared_ptr<ReadyLists> lists;
};

// A "ready" event (an object whose last "t" is "ready"); none for any other frame and for text
// the tape path does not take.
std::optional<ReadyFrame> read_ready_text(std::string_view text);

// A history page as the worker reads it: the lists that read (else empty) and "more".
struct HistoryText {
  std::vector<Message> messages;
  std::vector<User> users;
  bool more = false;
};
// None when the text is not one JSON value simdjson takes (the nlohmann path decides then).
std::optional<HistoryText> read_history_text(std::string_view text);

// The list readers of records.hpp on the whole text; none when simdjson does not take it.
std::optional<ReadResult<std::vector<User>>> read_user_list_text(std::string_view text);
std::optional<ReadResult<std::vector<Server>>> read_server_list_text(std::string_view text);
std::optional<ReadResult<std::vector<Dm>>> read_dm_list_text(std::string_view text);
std::optional<ReadResult<std::vector<Message>>> read_message_list_text(std::string_view text);

}  // namespace svc
