#include "calls/call_session.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace {

// A child that would sleep for half a minute, writing end of a pipe to it, and both ends of a
// pipe from it, so that the closing of every kind of pipe can be seen.
svc::ChildProcess sleeping_child_with_pipes() {
  int in[2];
  int out[2];
  EXPECT_EQ(::pipe(in), 0);
  EXPECT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  return svc::ChildProcess{pid, svc::UniqueFd(in[1]), svc::UniqueFd(out[0]), {}};
}

bool fd_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

TEST(CallSession, EndingAWindowKillsWaitsAndClosesItsPipes) {
  struct Case {
    const char* name;
    // Puts the process in its slot, ends the slot and tells whether the slot is empty after.
    std::function<bool(svc::ChildProcess)> end_slot;
  };
  const Case cases[] = {
      {"the call",
       [](svc::ChildProcess p) {
         std::optional<calls::CallSession> call;
         call.emplace();
         call->process = std::move(p);
         EXPECT_FALSE(call->starting());
         calls::end_call(call);
         return !call.has_value();
       }},
      {"the standby window",
       [](svc::ChildProcess p) {
         std::optional<calls::StandbyCallWindow> standby;
         standby.emplace();
         standby->process = std::move(p);
         calls::stop_standby_call_window(standby);
         return !standby.has_value();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto child = sleeping_child_with_pipes();
    const pid_t pid = child.pid;
    const int to_child = child.stdin_pipe.get();
    const int from_child = child.stdout_pipe.get();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(c.end_slot(std::move(child)));
    // Reaped by the ending: no zombie is left for this test to collect, and the id is gone.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_NE(::kill(pid, 0), 0);
    EXPECT_FALSE(fd_open(to_child));
    EXPECT_FALSE(fd_open(from_child));
  }
}

TEST(CallSession, EmptyAndStartingSlotsEndWithoutAProcess) {
  std::optional<calls::CallSession> call;
  calls::end_call(call);
  EXPECT_FALSE(call.has_value());
  call.emplace();
  EXPECT_TRUE(call->starting());
  calls::end_call(call);
  EXPECT_FALSE(call.has_value());

  std::optional<calls::StandbyCallWindow> standby;
  standby.emplace();
  EXPECT_TRUE(standby->starting());
  calls::stop_standby_call_window(standby);
  EXPECT_FALSE(standby.has_value());
}

// kill() with 0 or a negative id reaches a whole process group. Each case runs in a child that
// leads a group of its own, so a wrong signal ends only that child, which the test then sees.
TEST(CallSession, NoSignalForAnUnsetOrGroupProcessId) {
  struct Case {
    const char* name;
    bool own_group_id;  // the id is minus the child's own group; else 0
  };
  const Case cases[] = {{"process id 0", false}, {"minus the own group's id", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t tester = ::fork();
    ASSERT_GE(tester, 0);
    if (tester == 0) {
      ::setpgid(0, 0);
      int fds[2];
      if (::pipe(fds) != 0) ::_exit(3);
      svc::ChildProcess none{
          c.own_group_id ? -::getpid() : 0, svc::UniqueFd(fds[1]), svc::UniqueFd(fds[0]), {}};
      calls::end_process(none);
      // Still alive: the id was left alone, and the pipes were closed all the same.
      const bool closed = !fd_open(fds[0]) && !fd_open(fds[1]);
      ::_exit(closed && none.pid == 0 ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(tester, &status, 0), tester);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
