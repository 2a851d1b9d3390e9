#pragma once

// One running instance per build and user session: the identity a build recognises itself by, and the start-
// up check.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// How one build of the program recognises another running in the same user session.
struct InstanceIdentity {
  std::string tray_class = "quorb_tray";  // class of the hidden marker window
  std::string tray_title;                 // "quorb_tray " + build id
  std::string lock_name = "QUORBChatSingleInstance";
  std::string main_window_title = "QUORB Chat";
  // How long a start waits for an instance that holds the lock but shows no marker yet.
  int lock_attempts = 40;
  std::chrono::milliseconds lock_pause{250};
};

// True when this process must end now: the same build already runs (its main window was
// brought forward), or another instance holds the lock and gave way to nobody. False when
// this process is the instance; it then holds the lock until it ends. Another build's
// instance is ended (SIGTERM, SIGKILL after 5 s) only when its marker names this host and a
// process of this user.
bool single_instance_check(const InstanceIdentity& identity);

// The lock file for a lock name: under XDG_RUNTIME_DIR, else the temporary folder with the
// user id in its name.
std::string instance_lock_path(const std::string& lock_name);

// The hidden, never mapped window that tells later starts this instance is up. It lives
// until the object goes; without an X display it is inert.
class TrayMarkerWindow {
 public:
  explicit TrayMarkerWindow(const InstanceIdentity& identity);
  ~TrayMarkerWindow();
  TrayMarkerWindow(const TrayMarkerWindow&) = delete;
  TrayMarkerWindow& operator=(const TrayMarkerWindow&) = delete;
  bool exists() const { return window_ != 0; }
  unsigned long id() const { return window_; }

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
};

// The main window, found by its title among the top-level windows of the X display.
bool show_main_window(const std::string& title);
bool hide_main_window(const std::string& title);
// True when the window exists and is withdrawn (hidden to the tray, or from outside); a
// minimised window or one on another workspace is not hidden. Any thread.
bool main_window_hidden(const std::string& title);

// Waits until the process ends or the limit passes; returns at once when it cannot be watched
// (already gone, unknown id).
void wait_for_pid(std::uint32_t pid, std::chrono::milliseconds limit = std::chrono::milliseconds(15000));

}  // namespace platform
