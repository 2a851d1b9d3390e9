#pragma once

// What the live-session thread needs to decide on notifications, behind its one lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace svc {

// What the live-session thread needs to decide whether a message becomes a desktop
// notification. The default value is the signed-out state (my_id 0 notifies nothing).
struct NotifyState {
  std::optional<std::int64_t> viewed_channel;
  std::string my_handle;
  std::unordered_set<std::int64_t> dm_channel_ids;
  std::unordered_map<std::int64_t, std::string> channel_titles;
  std::int64_t my_id = 0;
  bool notifications_off = false;

  bool operator==(const NotifyState&) const = default;
};

// NotifyState behind its one lock, shared between the UI thread (the writer) and the
// live-session threads (readers). Do no file, network or window work inside the callbacks.
class SharedNotifyState {
 public:
  template <class F>
  decltype(auto) update(F&& change) {
    std::lock_guard guard(lock_);
    return std::forward<F>(change)(state_);
  }

  template <class F>
  decltype(auto) read(F&& look) const {
    std::lock_guard guard(lock_);
    return std::forward<F>(look)(std::as_const(state_));
  }

  NotifyState snapshot() const {
    return read([](const NotifyState& s) { return s; });
  }
  void reset() {
    update([](NotifyState& s) { s = NotifyState{}; });
  }

 private:
  mutable std::mutex lock_;
  NotifyState state_;
};

inline std::shared_ptr<SharedNotifyState> make_notify_state() {
  return std::make_shared<SharedNotifyState>();
}

}  // namespace svc
