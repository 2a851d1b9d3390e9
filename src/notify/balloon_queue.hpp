#pragma once

// The balloon queue to the tray thread and the process-wide notification values the two share.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "util/channel.hpp"

namespace notify {

// One queued balloon notification.
struct TrayRequest {
  std::string title;
  std::string body;
};

// The message the tray window is woken with after a balloon was queued.
inline constexpr unsigned kTrayWakeMessage = 0x8002;

// Where balloons go: the balloon channel to the tray thread and, when the tray window exists, a
// way to post that window a message (the tray fills it in).
struct TrayHandle {
  std::optional<svc::Sender<TrayRequest>> sender;
  std::function<void(unsigned message)> post_to_window;
  // Whether a watcher shows the tray item now, and taking the item away; empty without a tray.
  std::function<bool()> item_shown = {};
  std::function<void()> remove_item = {};
};

// Records the channel as the latest balloon's conversation, hands the balloon to the tray thread
// and wakes its window. Nothing is reported back; a tray thread that is gone is ignored.
void queue_balloon(const TrayHandle& tray, std::int64_t channel_id, const std::string& title,
                   const std::string& body);

// The conversation of the latest queued balloon; the tray thread copies it into
// clicked_channel_id when the user clicks the balloon.
extern std::atomic<std::int64_t> latest_balloon_channel;
// The clicked balloon's conversation, 0 = none; the UI exchanges it with 0 every frame.
extern std::atomic<std::int64_t> clicked_channel_id;
// Balloons play a sound while this is true.
extern std::atomic<bool> balloon_sound;
// Written every frame by the UI; the update thread installs nothing while a call runs.
extern std::atomic<bool> call_running;

}  // namespace notify
