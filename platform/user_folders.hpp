#pragma once

// Where the program keeps its per-user files and where its own program file lies. Shared by
// the call program's write-out, the self-update, its clean-up and the start with the desktop
// session, so all of them agree on one folder and one path.

#include <filesystem>

namespace platform {

// The per-user folder for the written-out call program and update files: "QUORB Chat" under
// $LOCALAPPDATA when set, else under $XDG_DATA_HOME when it is an absolute path, else under
// ~/.local/share. Read from the environment at each call; not created.
std::filesystem::path per_user_data_dir();

// The running program's file, read once from /proc/self/exe at the first call (later calls give
// the same path even after the file was replaced). Empty when it cannot be read.
const std::filesystem::path& program_path();

}  // namespace platform
