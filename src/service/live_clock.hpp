#pragma once

// The live session's clock seam, so tests run its pauses and keep-alive fast.

#include <chrono>

namespace svc {

// The live session's view of time, so tests can run its pauses and keep-alive fast.
class LiveClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~LiveClock() = default;
  virtual TimePoint now() = 0;
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

// The steady clock and real sleeps; usable until the process ends, static destruction included.
LiveClock& real_live_clock();

}  // namespace svc
