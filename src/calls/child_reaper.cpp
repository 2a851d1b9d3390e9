/*
 * Polls for the child's end with growing pauses, and past the limit leaves the blocking wait to a
 * detached thread.
 */
#include "calls/child_reaper.hpp"

#include <sys/wait.h>

#include <cerrno>
#include <thread>

namespace calls {

void reap_child(pid_t pid, std::chrono::milliseconds limit) {
  if (pid <= 0) return;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return;  // reaped, or not ours to wait for
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(pause);
    // The pauses run 200, 400, 800 microseconds and so on up to 20 milliseconds, so a quick exit
    // is noticed early.
    pause = std::min(pause * 2, std::chrono::microseconds(20000));
  }
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace calls
