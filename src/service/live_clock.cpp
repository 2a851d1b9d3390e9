#include "service/live_clock.hpp"

#include <thread>

namespace svc {

namespace {

class RealLiveClock final : public LiveClock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

LiveClock& real_live_clock() {
  // Never destroyed: a detached live thread may still sleep on it while the program exits.
  static RealLiveClock* const clock = new RealLiveClock;
  return *clock;
}

}  // namespace svc
