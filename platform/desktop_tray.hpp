#pragma once

// The desktop's tray and notification services over the session bus: our own
// StatusNotifierItem with a dbusmenu, and org.freedesktop.Notifications for balloons. All bus
// work runs on one thread with its own GLib main context; what the tray thread of the
// application decides (menu texts, clicks, balloon order) comes in through TrayCallbacks.
// Without a session bus, a watcher or a notification server everything stays inert.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct TrayMenuEntry {
  int id = 0;
  std::string label;  // shown as given: no mnemonics
  bool separator = false;
  bool checkable = false;
  bool checked = false;
};

// One picture of the item's icon, RGBA, rows top to bottom.
struct TrayIconImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

struct TrayItemLook {
  std::string id = "quorb-chat";
  std::string title = "QUORB Chat";
  std::vector<TrayIconImage> icons;
};

// Called on the tray thread.
struct TrayCallbacks {
  std::function<void()> activate;                         // a left or double click on the item
  std::function<std::vector<TrayMenuEntry>()> menu;       // asked each time the menu is read
  std::function<bool()> menu_right_to_left;               // the menu's text direction
  std::function<void(int id)> menu_clicked;               // an entry was chosen
  std::function<void(std::uint32_t id)> balloon_clicked;  // the default action of our notification
  std::function<void()> wake;                             // someone called DesktopTray::wake
};

class DesktopTray {
 public:
  // Starts the tray thread and returns once the item's fate is known: accepted by a watcher,
  // refused, or no watcher or bus at all (then at once). Never starts a bus of its own.
  static std::shared_ptr<DesktopTray> start(TrayItemLook look, TrayCallbacks callbacks);
  ~DesktopTray();
  DesktopTray(const DesktopTray&) = delete;
  DesktopTray& operator=(const DesktopTray&) = delete;

  // A watcher accepted the item and it has not been removed since.
  bool shown() const { return shown_.load(); }
  // Any thread: runs the wake callback on the tray thread.
  void wake();
  // Any thread: takes the item off the bus for good. Waits until it is gone.
  void remove();

  // Tray thread only (from a callback): shows one notification and returns its id, 0 when
  // none was shown. `replaces` is the id of the notification it takes the place of.
  std::uint32_t notify(const std::string& summary, const std::string& body, bool silent,
                       std::uint32_t replaces);
  // Tray thread only: the notification server takes markup in bodies.
  bool body_markup();

  struct State;

 private:
  DesktopTray() = default;
  std::shared_ptr<State> state_;
  std::atomic<bool> shown_{false};
  friend struct State;
};

// The session bus address: DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus when that is a
// socket, else empty (no bus: nothing is ever launched).
std::string session_bus_address();

}  // namespace platform
