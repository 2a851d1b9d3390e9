#pragma once

// Start with the desktop session: an XDG autostart entry for this program, read by the tray
// menu and refreshed by the application at start so it follows the program's current path.

#include <expected>
#include <filesystem>
#include <string>

namespace platform {

// $XDG_CONFIG_HOME/autostart/quorb-chat.desktop when XDG_CONFIG_HOME is an absolute path,
// else ~/.config/autostart/quorb-chat.desktop. Read from the environment at each call.
std::filesystem::path autostart_file();

// The entry is present (whatever it holds).
bool autostart_enabled();

// On writes the entry for `program` started with --tray, whole (a temporary, then a rename);
// off deletes it. A path that cannot be written into an entry is refused.
std::expected<void, std::string> set_autostart(bool on, const std::filesystem::path& program);

// The Exec value that starts `program` with `--tray`: the path quoted and escaped so that a
// desktop-entry reader gives back exactly the path. Control characters cannot be represented.
std::expected<std::string, std::string> autostart_exec_line(const std::filesystem::path& program);

}  // namespace platform
