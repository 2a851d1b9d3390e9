#include "calls/call_commands.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "calls/call_launch.hpp"
#include "calls/call_session.hpp"
#include "calls/call_state_reader.hpp"

namespace {

TEST(CallCommands, LinesByteForByte) {
  struct Case {
    std::string command;
    const char* line;
  };
  const Case cases[] = {
      {calls::mute_command(true), "QUORBCtl.mute(true)\n"},
      {calls::deaf_command(false), "QUORBCtl.deaf(false)\n"},
      {calls::noise_command(true), "QUORBCtl.noise(true)\n"},
      {calls::mic_command(""), "QUORBCtl.mic(\"\")\n"},
      {calls::mic_command(R"(USB Mic "1")"), R"(QUORBCtl.mic("USB Mic \"1\""))"
                                             "\n"},
      {calls::speaker_command("C:\\Out"), R"(QUORBCtl.speaker("C:\\Out"))"
                                          "\n"},
      {calls::volume_command(0.8f), "QUORBCtl.volume(0.80)\n"},
      {calls::volume_command(1.0f), "QUORBCtl.volume(1.00)\n"},
      {calls::volume_command(0.85f), "QUORBCtl.volume(0.85)\n"},
      {calls::volume_command(0.05f), "QUORBCtl.volume(0.05)\n"},
      {calls::join_command(42, "#/s/7/42", "{}"), R"(QUORBCtl.join(42,"#/s/7/42",{}))"
                                                  "\n"},
      // A device name with a line feed cannot split the line; JSON escapes it anyway.
      {calls::mic_command("two\nlines"), R"(QUORBCtl.mic("two\nlines"))"
                                         "\n"},
      // A raw line feed inside a command becomes a blank; a carriage return stays.
      {"mute(true)\nQUORBCtl.deaf(true)\r", "QUORBCtl.mute(true) QUORBCtl.deaf(true)\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(calls::control_line(c.command), c.line);
  }
}

std::pair<svc::UniqueFd, svc::UniqueFd> make_pipe() {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  return {svc::UniqueFd(fds[0]), svc::UniqueFd(fds[1])};
}

std::string drain(int fd) {
  std::string out;
  char buf[65536];
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

TEST(WholeLines, WrittenWholeOrThePipeIsGivenUp) {
  auto [read_end, write_end] = make_pipe();
  EXPECT_TRUE(calls::write_whole_line(write_end, "QUORBCtl.mute(true)\n"));
  EXPECT_EQ(drain(read_end.get()), "QUORBCtl.mute(true)\n");

  // Fill the pipe: the line that no longer fits whole is not written in part, and the pipe is
  // closed rather than left to carry a broken line. The UI thread never waits on it.
  const std::string line(1000, 'x');
  int written = 0;
  while (calls::write_whole_line(write_end, line + "\n")) ++written;
  EXPECT_FALSE(write_end.valid());
  const auto got = drain(read_end.get());
  EXPECT_EQ(got.size() % (line.size() + 1), 0u);
  EXPECT_EQ(got.size(), static_cast<std::size_t>(written) * (line.size() + 1));
  EXPECT_FALSE(calls::write_whole_line(write_end, "QUORBCtl.mute(false)\n"));
}

TEST(WholeLines, AReaderThatWentAwayCostsNoSignal) {
  // Even with the default SIGPIPE action, which would end the process.
  const auto previous = std::signal(SIGPIPE, SIG_DFL);
  auto [read_end, write_end] = make_pipe();
  read_end.reset();
  EXPECT_FALSE(calls::write_whole_line(write_end, "QUORBCtl.mute(true)\n"));
  EXPECT_FALSE(write_end.valid());
  std::signal(SIGPIPE, previous);
}

TEST(WholeLines, AProgramThatExitsAtOnce) {
  const auto previous = std::signal(SIGPIPE, SIG_DFL);
  ::setenv("QUORB_STUB_MODE", "exit", 1);
  auto child =
      calls::spawn_call_program(QUORB_CALL_STUB, {"-", "t", "web", "http://x", "0", "000000"}, "about:blank");
  ::unsetenv("QUORB_STUB_MODE");
  ASSERT_TRUE(child.has_value()) << child.error();
  const pid_t pid = child->pid;
  // Once it has ended (left unreaped here), writing to it fails quietly.
  EXPECT_FALSE(calls::LineReader(child->stdout_pipe.get()).next().has_value());
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
  for (int i = 0; i < 3 && child->stdin_pipe.valid(); ++i)
    calls::write_whole_line(child->stdin_pipe, "QUORBCtl.mute(true)\n");
  EXPECT_FALSE(child->stdin_pipe.valid());
  // Ending it reaps it: nothing is left under its id.
  calls::end_process(*child);
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  std::signal(SIGPIPE, previous);
}

}  // namespace
