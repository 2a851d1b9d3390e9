#include "notify/balloon_queue.hpp"

#include <utility>

namespace quorb {

std::atomic<std::int64_t> latest_balloon_channel{0};
std::atomic<std::int64_t> clicked_channel_id{0};
std::atomic<bool> balloon_sound{true};
std::atomic<bool> call_running{false};

bool BalloonChannel::send(TrayRequest request) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    queue_.push_back(std::move(request));
  }
  ready_.notify_one();
  return true;
}

std::optional<TrayRequest> BalloonChannel::try_recv() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  TrayRequest front = std::move(queue_.front());
  queue_.pop_front();
  return front;
}

std::optional<TrayRequest> BalloonChannel::recv_for(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  ready_.wait_for(lock, wait, [&] { return !queue_.empty() || closed_; });
  if (queue_.empty()) return std::nullopt;
  TrayRequest front = std::move(queue_.front());
  queue_.pop_front();
  return front;
}

void BalloonChannel::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    queue_.clear();
  }
  ready_.notify_all();
}

void queue_balloon(const TrayHandle& tray, std::int64_t channel_id, const std::string& title,
                   const std::string& body) {
  latest_balloon_channel.store(channel_id);
  if (tray.sender) tray.sender->send(TrayRequest{title, body});
  if (tray.post_to_window) tray.post_to_window(kTrayWakeMessage);
}

}  // namespace quorb
