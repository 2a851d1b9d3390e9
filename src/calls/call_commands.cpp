/*
 * Builds the calls that steer the call page and sends them through a pipe, one per line. The
 * command builders return the bare call; control_line puts the control object's name in front, and
 * command_line makes the result a single line. write_whole_line sends it with one write and gives
 * the pipe up if that falls short, so later calls on the same descriptor return false at once.
 */
#include "calls/call_commands.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace calls {

namespace {

// Escapes quotes and line feeds; invalid UTF-8 becomes U+FFFD, where dump would otherwise throw.
std::string json_text(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string flag(bool on) {
  return on ? "true" : "false";
}

// Blocks SIGPIPE for the write and swallows one raised by it, whatever the process's handler.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE pending before the write is not ours, so the destructor must leave it.
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeGuard() {
    if (!was_pending_) {
      const timespec none{0, 0};
      // The zero timeout makes this return at once when no signal waits. It has to come before the
      // mask is restored, or the signal would be delivered.
      while (sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t pipe_{}, old_{};
  bool was_pending_ = false;
};

}  // namespace

std::string mute_command(bool on) {
  return fmt::format("mute({})", flag(on));
}
std::string deaf_command(bool on) {
  return fmt::format("deaf({})", flag(on));
}
std::string noise_command(bool on) {
  return fmt::format("noise({})", flag(on));
}
std::string mic_command(std::string_view device) {
  return fmt::format("mic({})", json_text(device));
}
std::string speaker_command(std::string_view device) {
  return fmt::format("speaker({})", json_text(device));
}
std::string volume_command(float volume) {
  return fmt::format("volume({:.2f})", volume);
}

std::string join_command(std::int64_t channel_id, std::string_view route, std::string_view options_json) {
  // options_json goes in unquoted, so it must already be JSON text.
  return fmt::format("join({},{},{})", channel_id, json_text(route), options_json);
}

std::string control_line(std::string_view command) {
  return command_line("QUORBCtl." + std::string(command));
}

std::string command_line(std::string_view text) {
  std::string line(text);
  for (auto& c : line) {
    if (c == '\n') c = ' ';
  }
  line.push_back('\n');
  return line;
}

bool write_whole_line(svc::UniqueFd& pipe, std::string_view line) {
  if (!pipe) return false;
  const int flags = ::fcntl(pipe.get(), F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(pipe.get(), F_SETFL, flags | O_NONBLOCK);
  SigpipeGuard guard;
  ssize_t n;
  do {
    n = ::write(pipe.get(), line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  // A non-blocking pipe takes up to PIPE_BUF bytes whole or not at all; a longer line may go in
  // partly.
  if (n == static_cast<ssize_t>(line.size())) return true;
  // Short, refused or broken: what follows on this pipe could no longer be trusted to start
  // at a line boundary.
  pipe.reset();
  return false;
}

}  // namespace calls
