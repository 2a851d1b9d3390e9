#pragma once

// Start with the desktop session: an XDG autostart entry for this program, read by the tray
// menu and refreshed by the application at start so it follows the program's current path.
// The desktop's own settings may turn the entry off by editing it (Hidden=true,
// X-GNOME-Autostart-enabled=false); such an entry counts as off and is never rewritten.

#include <expected>
#include <filesystem>
#include <string>

namespace platform {

// $XDG_CONFIG_HOME/autostart/quorb-chat.desktop when XDG_CONFIG_HOME is an absolute path,
// else ~/.config/autostart/quorb-chat.desktop. Read from the environment at each call.
std::filesystem::path autostart_file();

// The entry exists, is a desktop entry, and neither Hidden=true nor
// X-GNOME-Autostart-enabled=false turns it off.
bool autostart_enabled();

// What a start does with the entry: one that is on and whose Exec names another copy of this
// program (same file name, another path) gets that path replaced, and nothing else of the file
// changes (other keys, comments, the Exec arguments). Entries that are off, that start
// something else (a wrapper such as env) or already name `program` are left untouched.
std::expected<void, std::string> refresh_autostart(const std::filesystem::path& program);

// On writes the entry for `program` started with --tray, whole (a temporary, then a rename);
// off deletes it. A path that cannot be written into an entry is refused.
std::expected<void, std::string> set_autostart(bool on, const std::filesystem::path& program);

// The Exec value that starts `program` with `--tray`: the path quoted and escaped so that a
// desktop-entry reader gives back exactly the path. Control characters cannot be represented.
std::expected<std::string, std::string> autostart_exec_line(const std::filesystem::path& program);

}  // namespace platform
