#pragma once

// The start-up clean-up: the program file an update moved aside (".old") and the update files
// of builds other than the running one. Every failure is ignored; files left now are tried
// again at the next start.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace updater {

// Beside the program, its file name followed by ".old" ("quorb-chat.old" when the path has
// no file name).
std::filesystem::path old_exe_path(const std::filesystem::path& program);

// "quorb-chat-…" ending in ".part" or ".new" (exact case) that does not name the running build.
bool is_other_build_update_file(std::string_view name, std::string_view running_build);

struct CleanupSettings {
  std::filesystem::path old_exe;
  std::filesystem::path program;
  std::filesystem::path per_user_dir;  // empty: only the program's folder is searched
  std::string running_build;
  // The old process may still hold its file for a few seconds after the restart.
  int attempts = 20;
  std::chrono::milliseconds pause{500};
};

// The clean-up thread's body.
void cleanup_old_updates(const CleanupSettings& settings);

// Starts the clean-up on a thread of its own (never joined) for this process's program; does
// nothing when the program's path is unknown.
void remove_old_exe_at_start(std::string running_build);

// Returns once the clean-up started at start-up has ended (at once when none was started), so
// the first update check does not race it for the update folder.
void wait_for_start_cleanup();

}  // namespace updater
