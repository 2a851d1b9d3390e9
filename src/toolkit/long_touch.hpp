#pragma once
// Tells a finger held still from a tap. The context feeds it each frame's touch events; widgets
// read the result through InputState::long_touch.

#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/input.hpp"

namespace tk {

// A held finger becomes a long touch when it stays this long; a press held so long is no
// click either, so the two never both happen.
inline constexpr double kLongTouchSeconds = 0.8;
// How far the finger may wander and still be held still (a click allows as much).
inline constexpr float kLongTouchMaxDistance = 6.0f;

class LongTouch {
 public:
  // Takes this frame's events at frame time `now` (seconds); returns the finger's starting
  // position on the one frame the long touch fires.
  std::optional<Vec2> update(const std::vector<Event>& events, double now);
  // Seconds from `now` until a held finger becomes a long touch; nothing when none is pending.
  std::optional<double> due_in(double now) const;

 private:
  struct Held {
    std::uint64_t device_id = 0;
    std::uint64_t id = 0;
    Vec2 start;
    double since = 0.0;
  };
  std::optional<Held> held_;
  bool fired_ = false;
};

}  // namespace tk
