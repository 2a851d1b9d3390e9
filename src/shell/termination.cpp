#include "shell/termination.hpp"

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

// The watch thread is detached and may wake during static destruction at exit (a second
// signal while the program ends), so what it touches is never destroyed.
struct Waker {
  std::mutex lock;
  std::function<void()> call;
};
Waker& waker() {
  static auto* w = new Waker;
  return *w;
}

void on_signal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const auto n = ::write(signal_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void install_termination_watch() {
  if (signal_pipe[0] >= 0) return;
  if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  waker();  // made before any signal can arrive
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
      auto& w = waker();
      std::lock_guard guard(w.lock);
      if (w.call) w.call();
    }
  }).detach();
}

void set_termination_waker(std::function<void()> call) {
  auto& w = waker();
  std::lock_guard guard(w.lock);
  w.call = std::move(call);
}

bool termination_requested() {
  return requested.load();
}

}  // namespace app
