/*
 * Puts a staged update where it can be started from and launches it. install_update_and_restart
 * tries to swap the file into the program's own folder, falls back to the per-user folder, and
 * then spawns whichever path was chosen, so a failure in placing means nothing is started.
 * InstallGate wraps this so that one thread at a time gets through, and none after a success.
 */
#include "updater/install.hpp"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/user_folders.hpp"
#include "updater/cleanup.hpp"

extern char** environ;

namespace updater {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) {
  return std::system_category().message(err);
}

// Compares the paths as text, without resolving links. Only a file in the program's own folder is
// swapped in by swap_in_place.
bool same_folder(const fs::path& a, const fs::path& b) {
  return a.parent_path().lexically_normal() == b.parent_path().lexically_normal();
}

// Puts the new file at the program's path. The running file is first hard-linked to ".old",
// so the path is never empty: the rename then swaps in one step. Where no link can be made,
// the file is moved aside and the new one moved in, with the old one put back on failure.
bool swap_in_place(const fs::path& fresh, const fs::path& program) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(program, ec))) return ::rename(fresh.c_str(), program.c_str()) == 0;
  // link() refuses an existing target, so a leftover ".old" has to go first.
  const fs::path old = old_exe_path(program);
  ::unlink(old.c_str());
  if (::link(program.c_str(), old.c_str()) == 0) {
    // rename() replaces the program's name in one step; the previous file lives on under ".old".
    if (::rename(fresh.c_str(), program.c_str()) == 0) return true;
    ::unlink(old.c_str());
    return false;
  }
  if (::rename(program.c_str(), old.c_str()) != 0) return false;
  if (::rename(fresh.c_str(), program.c_str()) == 0) return true;
  ::rename(old.c_str(), program.c_str());
  return false;
}

std::expected<fs::path, std::string> place_in_fallback(const fs::path& fresh, const fs::path& per_user_dir) {
  const fs::path folder = per_user_dir.empty() ? fresh.parent_path() : per_user_dir;
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Removing the old target first gives the copy below a new file to write; Linux refuses writing
  // into a program that is executing.
  const fs::path target = folder / kFallbackProgramName;
  ::unlink(target.c_str());
  // rename() can't cross file systems, so a failure here leads to a copy that takes over the
  // staged file's permission bits.
  if (::rename(fresh.c_str(), target.c_str()) == 0) return target;
  struct stat st {};
  const mode_t mode = ::stat(fresh.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0755;
  ec.clear();
  fs::copy_file(fresh, target, fs::copy_options::overwrite_existing, ec);
  if (!ec) ::chmod(target.c_str(), mode);
  if (ec) return std::unexpected("can't put the new version in place: " + ec.message());
  return target;
}

}  // namespace

InstallSettings system_install_settings() {
  InstallSettings s;
  s.program = platform::program_path();
  s.per_user_dir = platform::per_user_data_dir();
  s.pid = static_cast<std::uint32_t>(::getpid());
  return s;
}

std::expected<void, std::string> start_program(const fs::path& program,
                                               const std::vector<std::string>& args) {
  std::vector<std::string> argv_text;
  argv_text.push_back(program.string());
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  // Pointers are taken once argv_text is complete, as a growing vector moves its strings and would
  // leave them dangling.
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The instance lock and every socket stay with this process; the new one takes its own.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t child = 0;
  const int rc = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself rather than reporting it through errno.
  if (rc != 0) return std::unexpected(errno_text(rc));
  return {};
}

std::expected<void, std::string> install_update_and_restart(const svc::StagedUpdate& update, bool hidden,
                                                            const InstallSettings& settings) {
  if (settings.program.empty()) return std::unexpected(errno_text(ENOENT));
  fs::path chosen = settings.program;
  if (!same_folder(update.path, settings.program) || !swap_in_place(update.path, settings.program)) {
    auto placed = place_in_fallback(update.path, settings.per_user_dir);
    if (!placed) return std::unexpected(placed.error());
    chosen = *placed;
  }
  // With hidden set and pid 4711 the arguments are --tray --after 4711.
  std::vector<std::string> args;
  if (hidden) args.emplace_back("--tray");
  args.emplace_back("--after");
  args.push_back(std::to_string(settings.pid));
  if (auto started = start_program(chosen, args); !started) {
    return std::unexpected("can't start the new version: " + started.error());
  }
  return {};
}

std::optional<std::expected<void, std::string>> InstallGate::try_install(const svc::StagedUpdate& update,
                                                                         bool hidden,
                                                                         const InstallSettings& settings) {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock || done_) return std::nullopt;
  auto result = install_update_and_restart(update, hidden, settings);
  // A failed install leaves the gate open, so a later call may try again.
  if (result) done_ = true;
  return result;
}

InstallGate& process_install_gate() {
  static InstallGate gate;
  return gate;
}

}  // namespace updater
