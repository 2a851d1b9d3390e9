/*
 * Turns SIGTERM and SIGINT into a flag to poll and a callback that wakes the program. The handler
 * only writes a byte to a pipe; a detached thread reads it, sets the flag and calls the waker,
 * since a signal handler may not lock a mutex.
 */
#include "app/gui/termination.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

namespace app {

namespace {

std::atomic<bool> requested{false};
int signal_pipe[2] = {-1, -1};
std::mutex waker_lock;
std::function<void()> waker;

void on_signal(int) {
  // write can change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const auto n = ::write(signal_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void install_termination_watch() {
  if (signal_pipe[0] >= 0) return;
  if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  // The reading end blocks in the watcher; only the handler's end must never block.
  ::fcntl(signal_pipe[0], F_SETFL, 0);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  std::thread([] {
    char byte = 0;
    while (true) {
      const auto n = ::read(signal_pipe[0], &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      requested.store(true);
      // The waker runs with this lock held, so it must not call set_termination_waker, which would
      // deadlock.
      std::lock_guard guard(waker_lock);
      if (waker) waker();
    }
  }).detach();
}

void set_termination_waker(std::function<void()> w) {
  std::lock_guard guard(waker_lock);
  waker = std::move(w);
}

bool termination_requested() {
  return requested.load();
}

}  // namespace app
