/*
 * Hands an address to xdg-open as a single argument, without a shell, and returns once the
 * launcher has started. Success says nothing about whether the address opened, because the
 * launcher's exit status is dropped.
 */
#include "platform/open_url.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace platform {

std::expected<void, std::string> open_url(std::string_view url) {
  if (url.empty()) return std::unexpected(std::string("no address"));
  // An address that starts with "-" would be read as an option by the launcher.
  if (url.front() == '-') return std::unexpected(std::string("not an address"));
  std::string arg(url);
  char prog[] = "xdg-open";
  char* argv[] = {prog, arg.data(), nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // posix_spawnp returns the error number itself, so the message is built from rc and not errno.
  const int rc = posix_spawnp(&pid, prog, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected(std::string("couldn't open the link: ") + std::strerror(rc));
  // Reaps the launcher in the background, so it leaves no zombie and the caller need not wait.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace platform
