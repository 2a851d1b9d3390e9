#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quorb {

// One queued balloon notification.
struct TrayRequest {
  std::string title;
  std::string body;
};

// The message the tray window is woken with after a balloon was queued.
inline constexpr unsigned kTrayWakeMessage = 0x8002;

// Unbounded queue of balloons between any thread and the tray thread. Sending fails once the tray
// thread has closed its end.
class BalloonChannel {
 public:
  bool send(TrayRequest request);
  std::optional<TrayRequest> try_recv();
  std::optional<TrayRequest> recv_for(std::chrono::milliseconds wait);
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<TrayRequest> queue_;
  bool closed_ = false;
};

// Where balloons go: the channel to the tray thread and, when the tray window exists, a way to post
// it the wake-up message (the tray implementation fills it in).
struct TrayHandle {
  std::shared_ptr<BalloonChannel> sender;
  std::function<void(unsigned message)> post_to_window;
};

// Records the channel as the latest balloon's conversation, hands the balloon to the tray thread
// and wakes its window. Nothing is reported back.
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

}  // namespace quorb
