#include "calls/call_session.hpp"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>

namespace calls {

void end_process(svc::ChildProcess& process) {
  if (process.pid > 0) {
    ::kill(process.pid, SIGKILL);
    while (::waitpid(process.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  process.pid = 0;
  process.stdin_pipe.reset();
  process.stdout_pipe.reset();
  process.stderr_pipe.reset();
}

void end_call(std::optional<CallSession>& call) {
  if (call && call->process) end_process(*call->process);
  call.reset();
}

void stop_standby_call_window(std::optional<StandbyCallWindow>& standby) {
  if (standby && standby->process) end_process(*standby->process);
  standby.reset();
}

}  // namespace calls
