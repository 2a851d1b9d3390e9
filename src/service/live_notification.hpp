#pragma once

// Whether a live message becomes a desktop notification, with its title and body.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "notify/balloon_queue.hpp"
#include "service/notify_state.hpp"

namespace svc {

// Turns an English interface text into the current interface language.
using TranslateFn = std::function<std::string(const std::string&)>;

// A message that qualifies for a desktop notification.
struct LiveNotification {
  std::int64_t channel_id = 0;
  std::string title;
  std::string body;
};

// Whether a "message" frame becomes a notification, and its title and body. Holds the state's
// lock only while reading it.
std::optional<LiveNotification> decide_notification(const nlohmann::json& frame,
                                                    const SharedNotifyState& state,
                                                    const TranslateFn& translate);

// Appends the line to the file named by QUORB_TOAST_LOG (when set), then queues the balloon unless
// notifications are off at this moment.
void deliver_notification(const LiveNotification& note, const SharedNotifyState& state,
                          const notify::TrayHandle& tray);

}  // namespace svc
