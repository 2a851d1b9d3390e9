#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "platform/linux/x11_windows.hpp"

namespace platform {
namespace {

constexpr int kMaxTakeovers = 5;
constexpr auto kTakeoverWait = std::chrono::milliseconds(5000);
constexpr auto kKillWait = std::chrono::milliseconds(2000);

// The lock this process holds as the instance, kept open until it ends.
int g_instance_lock = -1;

int pidfd_open(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// The real user id of a process, from /proc; none when it cannot be read.
std::optional<uid_t> process_real_uid(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Uid:", 0) == 0) {
      std::istringstream fields(line.substr(4));
      unsigned long uid = 0;
      if (fields >> uid) return static_cast<uid_t>(uid);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Waits until the process behind the pidfd has ended or the limit passes.
bool wait_pidfd(int fd, std::chrono::milliseconds limit) {
  pollfd p{fd, POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const int rc = poll(&p, 1, static_cast<int>(left.count()));
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return false;
  }
}

// SIGTERM, and SIGKILL for a process still there after the wait. False when it could not be
// signalled at all.
bool end_process(int fd) {
  if (syscall(SYS_pidfd_send_signal, fd, SIGTERM, nullptr, 0) != 0) return false;
  if (wait_pidfd(fd, kTakeoverWait)) return true;
  if (syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0) wait_pidfd(fd, kKillWait);
  return true;
}

enum class LockResult { Taken, HeldElsewhere };

LockResult try_lock(const std::string& path) {
  // Close-on-exec: a program we start must not keep the instance alive after we are gone.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return LockResult::Taken;  // no lock to be had: count as the instance
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    g_instance_lock = fd;
    return LockResult::Taken;
  }
  const int err = errno;
  close(fd);
  return err == EWOULDBLOCK ? LockResult::HeldElsewhere : LockResult::Taken;
}

}  // namespace

std::string instance_lock_path(const std::string& lock_name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') return std::string(runtime) + "/" + lock_name + ".lock";
  return "/tmp/" + lock_name + "-" + std::to_string(getuid()) + ".lock";
}

void wait_for_pid(std::uint32_t pid, std::chrono::milliseconds limit) {
  if (pid == 0) return;
  const int fd = pidfd_open(static_cast<pid_t>(pid));
  if (fd < 0) return;
  pollfd p{fd, POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const int rc = poll(&p, 1, static_cast<int>(left.count()));
    if (rc != 0 && !(rc < 0 && errno == EINTR)) break;
    if (rc == 0) break;
  }
  close(fd);
}

bool show_main_window(const std::string& title) {
  x11::Connection c;
  auto w = x11::find_by_title(c, title);
  if (!w) return false;
  x11::show_and_activate(c, w->id);
  return true;
}

bool hide_main_window(const std::string& title) {
  x11::Connection c;
  auto w = x11::find_by_title(c, title);
  if (!w) return false;
  x11::hide(c, w->id);
  return true;
}

bool main_window_hidden(const std::string& title) {
  // Asked every frame and by the update thread: one connection for the process and the
  // window remembered, searched again only when it has gone.
  static std::mutex mutex;
  // Never closed: at exit the X server may already be gone, and closing would then fail.
  static x11::Connection* connection = nullptr;
  static std::string cached_title;
  static unsigned long cached_window = 0;
  std::lock_guard lock(mutex);
  if (!connection) connection = new x11::Connection;
  if (!connection->ok()) return false;
  if (cached_title != title) {
    cached_title = title;
    cached_window = 0;
  }
  if (cached_window) {
    if (const auto withdrawn = x11::is_withdrawn(*connection, cached_window)) return *withdrawn;
    cached_window = 0;
  }
  const auto w = x11::find_by_title(*connection, title);
  if (!w) return false;
  cached_window = w->id;
  return x11::is_withdrawn(*connection, w->id).value_or(false);
}

bool single_instance_check(const InstanceIdentity& id) {
  {
    x11::Connection c;
    const std::string host = x11::this_machine();
    std::set<pid_t> signalled;
    for (int ended = 0; ended < kMaxTakeovers;) {
      auto tray = x11::find_by_class(c, id.tray_class);
      if (!tray) break;
      if (tray->title == id.tray_title) {
        show_main_window(id.main_window_title);
        return true;
      }
      // Another build gives way to this one, but only a process of this user on this host:
      // a marker names its process by number, which means nothing elsewhere.
      if (host.empty() || tray->machine != host) break;
      if (!tray->pid || *tray->pid <= 0 || *tray->pid == getpid()) break;
      const pid_t pid = *tray->pid;
      if (!signalled.insert(pid).second) break;  // it outlived its end once already
      const int fd = pidfd_open(pid);
      if (fd < 0) break;
      if (process_real_uid(pid) != getuid()) {
        close(fd);
        break;
      }
      if (!end_process(fd)) {
        close(fd);
        break;
      }
      close(fd);
      ++ended;
    }
  }

  const std::string path = instance_lock_path(id.lock_name);
  for (int attempt = 0; attempt < id.lock_attempts; ++attempt) {
    if (try_lock(path) == LockResult::Taken) return false;
    x11::Connection c;
    if (x11::find_by_class(c, id.tray_class)) break;
    std::this_thread::sleep_for(id.lock_pause);
  }
  show_main_window(id.main_window_title);
  return true;
}

TrayMarkerWindow::TrayMarkerWindow(const InstanceIdentity& identity) {
  auto* c = new x11::Connection;
  if (!c->ok()) {
    delete c;
    return;
  }
  window_ = x11::create_marker(*c, identity.tray_class, identity.tray_title);
  display_ = c;
}

TrayMarkerWindow::~TrayMarkerWindow() {
  auto* c = static_cast<x11::Connection*>(display_);
  if (!c) return;
  x11::destroy_window(*c, window_);
  delete c;
}

}  // namespace platform
