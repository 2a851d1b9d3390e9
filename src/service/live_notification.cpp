/*
 * Decides whether an incoming message deserves a desktop notification, and delivers it.
 * `decide_notification` filters and words the message against the shared state;
 * `deliver_notification` logs the result and queues the balloon. Each reads the state separately,
 * so it can change between the two.
 */
#include "service/live_notification.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "service/mentions.hpp"
#include "service/records.hpp"

namespace svc {

std::optional<LiveNotification> decide_notification(const nlohmann::json& frame,
                                                    const SharedNotifyState& state,
                                                    const TranslateFn& translate) {
  // Never destroyed: the live thread may still be here while the program exits.
  static const nlohmann::json* const kNull = new nlohmann::json;
  const auto member = frame.is_object() ? frame.find("message") : frame.end();
  auto message = read_message(frame.is_object() && member != frame.end() ? *member : *kNull);
  if (!message) return std::nullopt;

  // An empty title doubles as "do not notify". The translation below runs after this read, outside
  // the state's lock.
  auto title = state.read([&](const NotifyState& s) -> std::optional<std::string> {
    // An id of 0 suppresses everything, since own messages could not be recognised.
    if (s.my_id == 0 || message->author_id == s.my_id) return std::nullopt;
    if (s.viewed_channel && *s.viewed_channel == message->channel_id) return std::nullopt;
    const bool direct = s.dm_channel_ids.contains(message->channel_id);
    if (!direct && !mentions_me(s.my_handle, s.my_id, *message)) return std::nullopt;
    std::string author = "someone";
    if (const auto a = frame.find("author"); a != frame.end() && a->is_object()) {
      if (const auto name = a->find("name"); name != a->end() && name->is_string()) {
        author = name->get<std::string>();
      }
    }
    // A group message gets "author · title" when the channel's title is known; a direct message,
    // or a channel without a title, shows the author alone.
    if (!direct) {
      if (const auto t = s.channel_titles.find(message->channel_id); t != s.channel_titles.end()) {
        return fmt::format("{} \u00b7 {}", author, t->second);
      }
    }
    return author;
  });
  if (!title) return std::nullopt;

  std::string body = message->content;
  if (body.empty()) body = translate ? translate("sent a file") : std::string("sent a file");
  return LiveNotification{message->channel_id, std::move(*title), std::move(body)};
}

void deliver_notification(const LiveNotification& note, const SharedNotifyState& state,
                          const notify::TrayHandle& tray) {
  if (const char* path = std::getenv("QUORB_TOAST_LOG")) {
    if (std::FILE* f = std::fopen(path, "ab")) {
      const std::string line =
          fmt::format("toast channel={} title={} body={}\n", note.channel_id, note.title, note.body);
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
  }
  // Read at delivery, so switching notifications off after the decision still counts. The log line
  // above is written either way.
  const bool off = state.read([](const NotifyState& s) { return s.notifications_off; });
  if (!off) notify::queue_balloon(tray, note.channel_id, note.title, note.body);
}

}  // namespace svc
