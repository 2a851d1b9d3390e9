/*
 * Deletes what earlier updates left on disk, in the background and without reporting failures.
 * remove_old_exe_at_start gathers the paths and hands them to a detached thread, which first
 * retries the moved-aside program and then searches the program's folder and the per-user one. The
 * flag, mutex and condition variable at the top let wait_for_start_cleanup block until that thread
 * has finished.
 */
#include "updater/cleanup.hpp"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/user_folders.hpp"

namespace updater {

namespace fs = std::filesystem;

namespace {

std::mutex g_cleanup_mutex;
std::condition_variable g_cleanup_done;
bool g_cleanup_running = false;

void scan_folder(const fs::path& folder, std::string_view running_build) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    const std::string name = it->path().filename().string();
    if (is_other_build_update_file(name, running_build)) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

}  // namespace

fs::path old_exe_path(const fs::path& program) {
  const std::string name = program.has_filename() ? program.filename().string() : std::string("quorb-chat");
  return program.parent_path() / (name + ".old");
}

// An empty running_build is found in every name, so nothing matches and no file is deleted.
bool is_other_build_update_file(std::string_view name, std::string_view running_build) {
  return name.size() >= 11 && name.starts_with("quorb-chat-") &&
         (name.ends_with(".part") || name.ends_with(".new")) &&
         name.find(running_build) == std::string_view::npos;
}

void cleanup_old_updates(const CleanupSettings& s) {
  for (int attempt = 0; attempt < s.attempts; ++attempt) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as present and is
    // removed.
    if (!fs::exists(fs::symlink_status(s.old_exe, ec))) break;
    if (fs::remove(s.old_exe, ec) && !ec) break;
    // No pause follows the last try: 20 attempts at 500 ms pause for 9.5 s at most.
    if (attempt + 1 < s.attempts) std::this_thread::sleep_for(s.pause);
  }
  if (s.program.has_parent_path()) scan_folder(s.program.parent_path(), s.running_build);
  if (!s.per_user_dir.empty()) scan_folder(s.per_user_dir, s.running_build);
}

void remove_old_exe_at_start(std::string running_build) {
  const fs::path& program = platform::program_path();
  if (program.empty()) return;
  CleanupSettings settings;
  settings.old_exe = old_exe_path(program);
  settings.program = program;
  settings.per_user_dir = platform::per_user_data_dir();
  settings.running_build = std::move(running_build);
  {
    // Set before the thread exists, so a wait that follows this call can't find the flag still
    // false.
    std::lock_guard lock(g_cleanup_mutex);
    g_cleanup_running = true;
  }
  std::thread([settings = std::move(settings)] {
    cleanup_old_updates(settings);
    std::lock_guard lock(g_cleanup_mutex);
    g_cleanup_running = false;
    g_cleanup_done.notify_all();
  }).detach();
}

void wait_for_start_cleanup() {
  std::unique_lock lock(g_cleanup_mutex);
  g_cleanup_done.wait(lock, [] { return !g_cleanup_running; });
}

}  // namespace updater
