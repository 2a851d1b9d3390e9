#include "calls/call_session.hpp"

#include <sys/wait.h>

#include <csignal>

#include "calls/child_reaper.hpp"

namespace calls {

void end_process(svc::ChildProcess& process) {
  const pid_t pid = process.pid;
  process.pid = 0;
  if (pid > 0) ::kill(pid, SIGKILL);
  process.stdin_pipe.reset();
  process.stdout_pipe.reset();
  process.stderr_pipe.reset();
  // The next call window shares the data folder: give this one the time to go first.
  reap_child(pid);
}

void end_call(std::optional<CallSession>& call) {
  if (call && call->process) end_process(*call->process);
  call.reset();
}

void stop_standby_call_window(std::optional<StandbyCallWindow>& standby) {
  if (standby && standby->process) end_process(*standby->process);
  standby.reset();
}

bool process_ended(svc::ChildProcess& process) {
  if (process.pid <= 0) return true;
  const pid_t r = ::waitpid(process.pid, nullptr, WNOHANG);
  if (r == 0) return false;
  // Reaped (or not ours): forget the id so nothing signals a recycled process later.
  process.pid = 0;
  return true;
}

}  // namespace calls
