#pragma once

// The settings store: one small file a key in the settings folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// The settings folder: "QUORB Chat" under APPDATA, else XDG_CONFIG_HOME, else HOME/.config.
// None when no base folder is known; the store is then inert.
std::optional<std::filesystem::path> settings_folder();

// The file of a key. "session" maps to "session-test" while QUORB_SERVER is set, so a client
// pointed at another service never sees the built-in one's session. Creates nothing.
std::optional<std::filesystem::path> config_path(std::string_view key);

// The file's text trimmed of Unicode white space; none when missing, unreadable, not UTF-8 or
// empty after trimming.
std::optional<std::string> read_setting(std::string_view key);

// With a value: replaces the file whole (a crash leaves the old or the new content, never a
// mix). Without: deletes it. Failures are ignored.
void write_setting(std::string_view key, std::optional<std::string_view> value);

}  // namespace app
