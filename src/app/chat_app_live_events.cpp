/*
 * Applies live JSON frames to the state ChatApp holds, such as users, servers, direct messages,
 * loaded messages, unread counts and voice members. The string under "t" picks the branch; a frame
 * without one is dropped, and an unknown kind changes nothing. A "ready" frame replaces the lists
 * and empties the loaded messages, while the other kinds patch what is there. Small helpers turn a
 * missing or mistyped field into null or 0, so the branches need few checks of their own. Branches
 * that change messages also raise messages_version.
 */
#include <algorithm>
#include <charconv>
#include <chrono>
#include <string_view>

#include "app/chat_app.hpp"
#include "service/json_values.hpp"
#include "service/mentions.hpp"

namespace app {

namespace {

using nlohmann::json;

// Each typing event sets the expiry anew, so a user drops out of typing_users six seconds after
// the last one.
constexpr auto kTypingLifetime = std::chrono::seconds(6);
constexpr std::int64_t kReadyRingWindowMs = 40'000;

// The result refers either into frame or to a shared null, so it must not outlive frame.
const json& member(const json& frame, std::string_view key) {
  static const json null_value;
  if (!frame.is_object()) return null_value;
  const auto it = frame.find(key);
  return it == frame.end() ? null_value : *it;
}

// Live events read integers leniently: absent, float or out of range is 0.
std::int64_t int_member(const json& frame, std::string_view key) {
  return svc::json_to_i64(member(frame, key)).value_or(0);
}

// "+12" and "-3" read: one optional sign, then digits only. "", "-", "+-3", "12x" and
// overflow do not.
std::optional<std::int64_t> parse_channel_key(std::string_view key) {
  const bool signed_key = !key.empty() && (key.front() == '+' || key.front() == '-');
  const std::string_view digits = signed_key ? key.substr(1) : key;
  if (!key.empty() && key.front() == '+') key.remove_prefix(1);  // from_chars takes only "-"
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto* end = key.data() + key.size();
  const auto [ptr, ec] = std::from_chars(key.data(), end, value);
  // Digits that pass the check above can still overflow, which ec reports: "9223372036854775808"
  // ends here.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Whether `since` lies less than `window` before `now`; a time ahead of now counts as recent.
// The difference can leave the range of the number near its bounds, so it is never taken blindly.
bool within_window(std::int64_t now, std::int64_t since, std::int64_t window) {
  // With a window of 40000, now 100000 and since 70000 give an age of 30000, which is recent;
  // since 60000 gives exactly 40000, which is not. A since ahead of now gives a negative age and
  // passes.
  std::int64_t age = 0;
  // Overflow needs operands of opposite signs, so comparing them directly still tells which time
  // is later.
  if (__builtin_sub_overflow(now, since, &age)) return since > now;
  return age < window;
}

// The first record with the same key is overwritten in place and keeps its position; a new key
// goes to the end.
template <class T, class Key>
void replace_or_append(std::vector<T>& list, T record, Key key) {
  const auto it = std::ranges::find_if(list, [&](const T& r) { return key(r) == key(record); });
  if (it != list.end()) {
    *it = std::move(record);
  } else {
    list.push_back(std::move(record));
  }
}

void remove_user_id(std::vector<std::int64_t>& ids, std::int64_t id) {
  std::erase(ids, id);
}

}  // namespace

std::vector<svc::User> ChatApp::typing_users(std::int64_t channel_id) const {
  std::vector<svc::User> out;
  const auto it = typing.find(channel_id);
  if (it == typing.end()) return out;
  const auto now = steady_now();
  // Expired entries are skipped here, not erased, so the map may hold users who have stopped
  // typing.
  for (const auto& [user_id, until] : it->second) {
    if (until > now) out.push_back(user_display(user_id));
  }
  return out;
}

void ChatApp::handle_live_event(const nlohmann::json& frame, bool window_active, svc::ReadyLists* lists) {
  const json& kind_value = member(frame, "t");
  if (!kind_value.is_string()) return;
  const auto& kind = kind_value.get_ref<const std::string&>();
  const std::int64_t my_id = me ? me->id : -1;

  if (kind == "ready") {
    // Each list read ahead is taken as it is; the rest are read from the frame.
    auto list_of = [&]<class T>(std::optional<std::vector<T>>* ahead, const char* key,
                                svc::ReadResult<std::vector<T>> (*read)(const json&)) {
      // The list is moved out, so lists is spent after this call. Below, a list that cannot be
      // read from the frame becomes empty; the old one is not kept.
      if (ahead && *ahead) return std::move(**ahead);
      return read(member(frame, key)).value_or(std::vector<T>{});
    };
    users.clear();
    for (auto& u : list_of(lists ? &lists->users : nullptr, "users", &svc::read_user_list)) {
      const auto id = u.id;
      users.insert_or_assign(id, std::move(u));
    }
    // The id is looked up among the users just loaded, so they must be filled in first. An id not
    // found there leaves me as it was.
    if (const auto me_id = svc::json_to_i64(member(frame, "me"))) {
      if (const auto it = users.find(*me_id); it != users.end()) {
        me = it->second;
        language_from_mail();
      }
    }
    servers = list_of(lists ? &lists->servers : nullptr, "servers", &svc::read_server_list);
    // Both me and dms must be set before the voice loop below: on_voice_event rings only for
    // channels found in dms and does not count the user's own id as a caller.
    dms = list_of(lists ? &lists->dms : nullptr, "dms", &svc::read_dm_list);
    read_positions = svc::parse_id_map(member(frame, "reads"));
    // Once this is empty, on_voice_event sees nobody as present before, so for a call already
    // under way ring_now decides whether it may ring.
    voice_members.clear();
    if (const json& voice = member(frame, "voice"); voice.is_object()) {
      const std::int64_t now_ms = utc_now_ms ? utc_now_ms()
                                             : std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::system_clock::now().time_since_epoch())
                                                   .count();
      // Only one ring is kept, so if several channels qualify the last key wins. The order is that
      // of text, which puts "10" before "9".
      for (const auto& [key, value] : voice.items()) {  // nlohmann keeps object keys sorted
        const auto channel = parse_channel_key(key);
        if (!channel) continue;
        bool ring_now = false;
        if (value.is_array()) {
          // One participant who joined less than 40 seconds ago is enough. A missing since reads
          // as 0, far in the past for a present-day clock.
          ring_now = std::ranges::any_of(value, [&](const json& p) {
            return within_window(now_ms, int_member(p, "since"), kReadyRingWindowMs);
          });
        }
        on_voice_event(*channel, value, ring_now);
      }
    }
    unread = svc::parse_id_map(member(frame, "unread"));
    // From here on a "message" frame is not stored for a channel until its history is requested
    // again.
    history_requested.clear();
    messages.clear();
    ++messages_version;
    has_older.clear();
    older_loading.clear();
    // A selected conversation that is absent from the new lists gives way to home. This comes
    // before the reload below, so no history is requested for a conversation that is gone.
    const bool dm_gone = selection.kind == Selection::Kind::Dm &&
                         std::ranges::none_of(dms, [&](const svc::Dm& d) { return d.id == selection.id; });
    const bool group_gone =
        selection.kind == Selection::Kind::Group &&
        std::ranges::none_of(servers, [&](const svc::Server& s) { return s.id == selection.id; });
    if (dm_gone || group_gone) {
      selection = Selection::home();
      open_channel.reset();
    }
    if (open_channel) {
      // The open channel lost its messages above, so it is loaded again and marked as requested,
      // which lets new "message" frames be stored for it.
      history_requested.insert(*open_channel);
      start_load_messages(*open_channel, std::nullopt);
    }
  } else if (kind == "dm") {
    if (auto dm = svc::read_dm(member(frame, "dm"))) {
      replace_or_append(dms, std::move(*dm), [](const svc::Dm& d) { return d.id; });
    }
  } else if (kind == "user") {
    if (auto user = svc::read_user(member(frame, "user"))) {
      // me is a separate copy of the user's record, so it is refreshed too, before the record is
      // moved away.
      if (me && me->id == user->id) me = *user;
      upsert_user(std::move(*user));
    }
  } else if (kind == "users") {
    if (auto list = svc::read_user_list(member(frame, "users"))) {
      for (auto& u : *list) upsert_user(std::move(u));
    }
  } else if (kind == "read") {
    const auto channel = int_member(frame, "channel");
    read_positions[channel] = int_member(frame, "last_id");
    unread.erase(channel);
  } else if (kind == "voice") {
    // The check is needed because operator[] on a const json must not be given a missing key.
    // Without members the channel counts as empty.
    const json members = frame.contains("members") ? frame["members"] : json::array();
    on_voice_event(int_member(frame, "channel"), members, true);
  } else if (kind == "toast") {
    if (const json& text = member(frame, "text"); text.is_string()) set_flash(text.get<std::string>());
  } else if (kind == "server") {
    if (auto server = svc::read_server(member(frame, "server"))) {
      replace_or_append(servers, std::move(*server), [](const svc::Server& s) { return s.id; });
    }
  } else if (kind == "typing") {
    const auto channel = int_member(frame, "channel");
    const auto user = int_member(frame, "user");
    if (user == my_id) return;
    typing[channel][user] = steady_now() + kTypingLifetime;
  } else if (kind == "message") {
    // The author is stored first, so it is kept even when the message itself cannot be read.
    if (frame.contains("author")) {
      if (auto author = svc::read_user(member(frame, "author"))) upsert_user(std::move(*author));
    }
    auto message = svc::read_message(member(frame, "message"));
    if (!message) return;
    const auto channel = message->channel_id;
    const bool own = message->author_id == my_id;
    const auto dm = std::ranges::find_if(dms, [&](const svc::Dm& d) { return d.id == channel; });
    bool quiet = true;
    // Own messages are quiet and direct messages are not; elsewhere only a mention of the user
    // asks for attention.
    if (own) {
      quiet = true;
    } else if (dm != dms.end()) {
      quiet = false;
    } else if (!me) {
      quiet = true;
    } else {
      quiet = !svc::mentions_me(me->handle, me->id, *message);
    }
    const bool seen = window_active && open_channel == channel;
    // Taking the larger id keeps last_id from moving back when an older message arrives late.
    if (dm != dms.end()) dm->last_id = std::max(dm->last_id, message->id);
    if (history_requested.contains(channel)) {
      auto& list = messages[channel];
      // A message whose id is already in the list is not added twice.
      if (std::ranges::none_of(list, [&](const svc::Message& m) { return m.id == message->id; })) {
        list.push_back(*message);
        ++messages_version;
      }
    }
    // mark_read takes the last entry of messages as the newest, so it must run after the append
    // above. An own message in a channel that is not open adds nothing to unread.
    if (seen || own) {
      if (open_channel == channel) mark_read(channel);
    } else if (message->kind.empty() || message->kind == "default") {
      auto& count = unread[channel];
      count = add_unread(count, 1);
    }
    if (!seen && !quiet) attention_wanted = true;
  } else if (kind == "reaction") {
    const auto channel = int_member(frame, "channel");
    const auto message_id = int_member(frame, "message");
    const auto user = int_member(frame, "user");
    const bool on = member(frame, "on").is_boolean() && member(frame, "on").get<bool>();
    const json& emoji_value = member(frame, "emoji");
    const std::string emoji = emoji_value.is_string() ? emoji_value.get<std::string>() : std::string();
    const auto list = messages.find(channel);
    if (list == messages.end()) return;
    const auto msg =
        std::ranges::find_if(list->second, [&](const svc::Message& m) { return m.id == message_id; });
    if (msg == list->second.end()) return;
    ++messages_version;
    auto& reactions = msg->reactions;
    const auto reaction =
        std::ranges::find_if(reactions, [&](const svc::Reaction& r) { return r.emoji == emoji; });
    if (reaction != reactions.end()) {
      if (on) {
        // A repeated "on" from the same user must not list them twice.
        if (std::ranges::find(reaction->users, user) == reaction->users.end())
          reaction->users.push_back(user);
      } else {
        remove_user_id(reaction->users, user);
        // A reaction goes away with its last user, so none is left with an empty list.
        if (reaction->users.empty()) reactions.erase(reaction);
      }
    } else if (on) {
      reactions.push_back(svc::Reaction{emoji, {user}});
    }
  } else if (kind == "presence") {
    const auto user = int_member(frame, "user");
    const json& online = member(frame, "online");
    // An unknown user gets no entry, and a missing online value reads as offline.
    if (const auto it = users.find(user); it != users.end()) {
      it->second.online = online.is_boolean() && online.get<bool>();
    }
  } else if (kind == "server_delete") {
    const auto id = int_member(frame, "server");
    remove_server_by_id(servers, id);
    if (selection == Selection::group(id)) {
      selection = Selection::home();
      open_channel.reset();
    }
  } else if (kind == "message_update") {
    auto message = svc::read_message(member(frame, "message"));
    if (!message) return;
    const auto list = messages.find(message->channel_id);
    if (list == messages.end()) return;
    const auto it =
        std::ranges::find_if(list->second, [&](const svc::Message& m) { return m.id == message->id; });
    // An update only replaces a message that is already loaded; it never adds one.
    if (it != list->second.end()) {
      *it = std::move(*message);
      ++messages_version;
    }
  } else if (kind == "message_delete") {
    if (const auto list = messages.find(int_member(frame, "channel")); list != messages.end()) {
      remove_message_by_id(list->second, int_member(frame, "id"));
      ++messages_version;
    }
  }
}

}  // namespace app
