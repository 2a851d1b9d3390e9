#pragma once

// The tray thread: the tray item with its menu, and the balloons queued by the live session,
// the ring and the first hiding of the window, handed to the desktop one after another in
// the order they were queued. Started once by the application object; see balloon_queue.hpp
// for the handle the other threads hold.

#include <functional>
#include <memory>
#include <vector>

#include "notify/balloon_queue.hpp"
#include "platform/desktop_tray.hpp"

namespace notify {

inline constexpr int kMenuOpen = 1, kMenuAutostart = 2, kMenuQuit = 3, kMenuSeparator = 4;

// What the tray's clicks do. Empty members take the real forms: the main window by its title,
// the autostart entry for the running program, and ending the process at once.
struct TrayActions {
  std::function<void()> show_main_window;
  std::function<bool()> autostart_enabled;
  std::function<void(bool on)> set_autostart;
  std::function<void(int code)> exit_process;
};

// The tray menu as built at this moment, its texts in the interface language.
std::vector<platform::TrayMenuEntry> tray_menu(bool autostart_on);

// Starts the tray thread and returns once it knows whether a watcher shows the item.
TrayHandle start_tray_thread(TrayActions actions = {});

// Any thread: takes the item away for good. Nothing happens for a handle without a tray.
void remove_tray_icon(const TrayHandle& tray);
// A watcher shows the item now: only then may the window be hidden to it.
bool tray_item_shown(const TrayHandle& tray);
void set_balloon_sound(bool on);

}  // namespace notify
