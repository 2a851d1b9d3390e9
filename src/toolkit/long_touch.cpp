/*
 * Follows one pressed finger through the touch events and reports it once it has stayed near its
 * start long enough. update() changes the state; due_in() only reads it, to tell how long the wait
 * still is.
 */
#include "toolkit/long_touch.hpp"

#include <algorithm>

namespace tk {

std::optional<Vec2> LongTouch::update(const std::vector<Event>& events, double now) {
  for (const Event& e : events) {
    const auto* t = std::get_if<ev::Touch>(&e);
    if (!t) continue;
    const bool same = held_ && held_->device_id == t->device_id && held_->id == t->id;
    switch (t->phase) {
      case TouchPhase::Start:
        // A second finger makes a gesture, not a long touch; a lone finger starts a new one.
        if (held_ && !same) {
          held_.reset();
        } else {
          held_ = Held{t->device_id, t->id, t->pos, now};
        }
        fired_ = false;
        break;
      case TouchPhase::Move:
        if (same && (t->pos - held_->start).length() > kLongTouchMaxDistance) held_.reset();
        break;
      case TouchPhase::End:
      case TouchPhase::Cancel:
        if (same) held_.reset();
        break;
    }
  }
  // Checked even when no events came, since time alone can complete the press.
  if (!held_ || fired_ || now - held_->since < kLongTouchSeconds) return std::nullopt;
  // The finger stays held after firing, so this flag stops later frames from reporting the same
  // press again.
  fired_ = true;
  return held_->start;
}

std::optional<double> LongTouch::due_in(double now) const {
  if (!held_ || fired_) return std::nullopt;
  // Pressed at 10.0 and asked at 10.5, this gives 0.3; an overdue press gives 0.
  return std::max(0.0, held_->since + kLongTouchSeconds - now);
}

}  // namespace tk
