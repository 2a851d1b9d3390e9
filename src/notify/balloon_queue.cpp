/*
 * Publishes a balloon in a fixed order: the channel id is stored first, then the text is sent,
 * then the window is woken, so the woken thread finds both in place.
 */
#include "notify/balloon_queue.hpp"

namespace notify {

std::atomic<std::int64_t> latest_balloon_channel{0};
std::atomic<std::int64_t> clicked_channel_id{0};
std::atomic<bool> balloon_sound{true};
std::atomic<bool> call_running{false};

void queue_balloon(const TrayHandle& tray, std::int64_t channel_id, const std::string& title,
                   const std::string& body) {
  latest_balloon_channel.store(channel_id);
  if (tray.sender) tray.sender->send(TrayRequest{title, body});
  if (tray.post_to_window) tray.post_to_window(kTrayWakeMessage);
}

}  // namespace notify
