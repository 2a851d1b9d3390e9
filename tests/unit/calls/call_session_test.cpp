#include "calls/call_session.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

svc::ChildProcess sleeping_child_with_pipe() {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[1]);
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[0]);
  return svc::ChildProcess{pid, svc::UniqueFd(fds[1]), {}, {}};
}

TEST(CallSession, EndingACallKillsWaitsAndClosesItsPipes) {
  std::optional<calls::CallSession> call;
  calls::end_call(call);  // nothing to end
  call.emplace();
  EXPECT_TRUE(call->starting());
  call->process = sleeping_child_with_pipe();
  const pid_t pid = call->process->pid;
  const int fd = call->process->stdin_pipe.get();
  calls::end_call(call);
  EXPECT_FALSE(call.has_value());
  // Reaped: no zombie is left under that id.
  EXPECT_NE(::kill(pid, 0), 0);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

TEST(CallSession, StoppingAStandbyThatIsStillStarting) {
  std::optional<calls::StandbyCallWindow> standby;
  standby.emplace();
  calls::stop_standby_call_window(standby);
  EXPECT_FALSE(standby.has_value());
}

TEST(CallSession, NoSignalForAnUnsetProcessId) {
  // pid 0 would signal this test's whole process group.
  svc::ChildProcess none;
  calls::end_process(none);
  SUCCEED();
}

}  // namespace
