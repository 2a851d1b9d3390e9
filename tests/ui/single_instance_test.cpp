/*
 * Checks platform::single_instance_check and platform::wait_for_pid against real processes. A stub
 * child takes its place as the earlier instance and prints a line. The check then runs in this
 * process, true meaning this start ends and false that it is now the instance, and the child's
 * fate is read from its wait status. One X server is shared by the fixture's tests, so fresh names
 * keep their markers, windows and locks apart.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/linux/x11_windows.hpp"
#include "platform/single_instance.hpp"
#include "tests/support/xvfb.hpp"

namespace {

using namespace std::chrono_literals;

// The process id sets parallel runs apart and the counter sets calls apart: in process 4711 a
// first call with "tray" gives quorb-test-tray-4711-0, and a next one with "lock" gives
// quorb-test-lock-4711-1.
std::string unique(const std::string& what) {
  static std::atomic<int> n{0};
  return "quorb-test-" + what + "-" + std::to_string(getpid()) + "-" + std::to_string(n++);
}

// A stub instance in a child process; killed and reaped on destruction.
class Stub {
 public:
  // Returns once the child has written a line or closed its output, so a test that sees ready()
  // needs no sleep.
  explicit Stub(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      std::string prog = QUORB_INSTANCE_STUB;
      argv.push_back(prog.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(prog.c_str(), argv.data());
      // _exit, not exit: the forked copy must not run the test process's exit handlers or flush
      // its copied buffers.
      _exit(127);
    }
    // While the parent kept its write end open, a child that died silently would never give end of
    // file, and fgets would block.
    close(out[1]);
    out_ = fdopen(out[0], "r");
    char line[128] = {};
    if (out_ && std::fgets(line, sizeof line, out_)) ready_line_ = line;
  }
  // A pid of -1 must not reach kill, where it means every process we may signal. A reaped pid may
  // already belong to another process.
  ~Stub() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) std::fclose(out_);
  }
  bool ready() const { return ready_line_.rfind("ready", 0) == 0; }
  const std::string& ready_line() const { return ready_line_; }
  // The exit status once the process has ended within the limit.
  std::optional<int> wait_end(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      // With WNOHANG, waitpid gives 0 while the child runs. The status returned is the raw one, to
      // be read with WIFSIGNALED and its kin.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return status;
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  std::string ready_line_;
  bool reaped_ = false;
};

class SingleInstance : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new quorb_test::Xvfb();
    ASSERT_TRUE(xvfb_->ok());
  }
  static void TearDownTestSuite() { delete xvfb_; }
  static quorb_test::Xvfb* xvfb_;

  // The build stands in the title alone, so a test makes another build by changing tray_title.
  // Four attempts have three 50 ms pauses between them, the 150 ms that the holder test expects.
  platform::InstanceIdentity identity(const std::string& build) {
    platform::InstanceIdentity id;
    id.tray_class = unique("tray");
    id.tray_title = id.tray_class + " " + build;
    id.lock_name = unique("lock");
    id.main_window_title = unique("main");
    id.lock_attempts = 4;
    id.lock_pause = 50ms;
    return id;
  }
};
quorb_test::Xvfb* SingleInstance::xvfb_ = nullptr;

TEST_F(SingleInstance, TheSameBuildIsBroughtForwardAndThisStartEnds) {
  const auto id = identity("2026.10.27-1019");
  Stub first({"hold", id.tray_class, id.tray_title, id.lock_name, id.main_window_title});
  ASSERT_TRUE(first.ready()) << first.ready_line();
  // Hidden at first, so the later check proves that single_instance_check brought the window up.
  EXPECT_TRUE(platform::main_window_hidden(id.main_window_title));
  // A lock of its own, free: only the marker can make this start give way.
  auto mine = id;
  mine.lock_name = unique("free-lock");
  EXPECT_TRUE(platform::single_instance_check(mine));
  EXPECT_FALSE(platform::main_window_hidden(id.main_window_title));
  EXPECT_FALSE(first.wait_end(100ms)) << "the running instance must stay";
}

TEST_F(SingleInstance, AnotherBuildGivesWay) {
  auto old_build = identity("2026.01.01-0001");
  Stub first(
      {"hold", old_build.tray_class, old_build.tray_title, old_build.lock_name, old_build.main_window_title});
  ASSERT_TRUE(first.ready());
  auto new_build = old_build;
  // Same class and lock, other title: the marker is still found, but its build differs.
  new_build.tray_title = old_build.tray_class + " 2026.10.27-1019";
  EXPECT_FALSE(platform::single_instance_check(new_build));  // this start is the instance now
  const auto status = first.wait_end(2000ms);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
}

TEST_F(SingleInstance, AnotherBuildDeafToSigtermIsKilledAfterFiveSeconds) {
  auto old_build = identity("2026.01.01-0001");
  Stub first({"hold-ignoring-term", old_build.tray_class, old_build.tray_title, old_build.lock_name,
              old_build.main_window_title});
  ASSERT_TRUE(first.ready());
  auto new_build = old_build;
  new_build.tray_title = old_build.tray_class + " 2026.10.27-1019";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(platform::single_instance_check(new_build));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 5000ms);
  // Read before the stub's destructor runs, whose own SIGKILL would look the same.
  const auto status = first.wait_end(2000ms);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
}

// A marker names its process by number; on another host, or naming a process of another user,
// that number is not an instance of ours, and nothing is signalled.
TEST_F(SingleInstance, AMarkerOfAnotherHostOrUserIsLeftAlone) {
  const struct {
    const char* name;
    bool other_host;
    bool other_user;
  } cases[] = {
      {"another host", true, false},
      {"another user", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.other_user && getuid() != 0) {
      std::printf("skipped: running a process as another user needs root\n");
      continue;
    }
    const pid_t target = fork();
    if (target == 0) {
      if (c.other_user && setuid(65534) != 0) _exit(126);
      execlp("sleep", "sleep", "30", nullptr);
      _exit(127);
    }
    // Checked too early, the child would still run as this user and the case would prove nothing.
    std::this_thread::sleep_for(50ms);  // the child has taken its user
    auto id = identity("2026.10.27-1019");
    platform::x11::Connection x;
    // The marker carries another build, which would get a local process of this user signalled as
    // in AnotherBuildGivesWay, so just the host or user can spare the target.
    const auto marker = platform::x11::create_marker(
        x, id.tray_class, id.tray_class + " 2026.01.01-0001", target,
        c.other_host ? std::optional<std::string>("elsewhere.invalid") : std::nullopt);
    ASSERT_NE(marker, 0u);
    EXPECT_FALSE(platform::single_instance_check(id));  // the lock is free: this start is the instance
    int status = 0;
    // Zero means the child has not ended; a failed setuid or exec would show up here too.
    EXPECT_EQ(waitpid(target, &status, WNOHANG), 0) << "the marker's process was signalled";
    platform::x11::destroy_window(x, marker);
    kill(target, SIGKILL);
    waitpid(target, nullptr, 0);
  }
}

TEST_F(SingleInstance, AHolderWithoutMarkerIsWaitedForThenThisStartEnds) {
  auto id = identity("b");
  Stub holder({"hold-no-tray", id.lock_name});
  ASSERT_TRUE(holder.ready());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(platform::single_instance_check(id));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);  // the attempts were made
}

TEST_F(SingleInstance, NoInstanceMeansThisOneTakesTheLock) {
  auto id = identity("c");
  EXPECT_FALSE(platform::single_instance_check(id));
  // The check above left the lock held in this process, so the stub cannot take it and ends.
  Stub second({"hold-no-tray", id.lock_name});
  EXPECT_FALSE(second.ready()) << "the lock is held by this test process";
  EXPECT_TRUE(second.wait_end(2000ms));
}

TEST_F(SingleInstance, AChildStartedByTheInstanceDoesNotKeepTheLock) {
  auto id = identity("d");
  Stub parent({"spawn-and-exit", id.lock_name});
  ASSERT_TRUE(parent.ready());
  ASSERT_TRUE(parent.wait_end(2000ms));
  // Skips the six characters of "ready ": from "ready 4711" it reads 4711.
  const pid_t child = std::stoi(parent.ready_line().substr(6));
  // Signal 0 delivers nothing and just tests that the process exists.
  EXPECT_EQ(kill(child, 0), 0) << "the child still runs";
  EXPECT_FALSE(platform::single_instance_check(id));
  // A grandchild, so it cannot be reaped with waitpid here.
  kill(child, SIGKILL);
}

TEST(WaitForPid, ReturnsWhenTheProcessEndsOrTheLimitPasses) {
  const auto t0 = std::chrono::steady_clock::now();
  // Far above the highest pid Linux hands out, 4194304.
  platform::wait_for_pid(0x7FFFFFF0u);  // no such process: at once
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 100ms);

  const pid_t sleeper = fork();
  if (sleeper == 0) {
    execlp("sleep", "sleep", "5", nullptr);
    _exit(127);
  }
  const auto t1 = std::chrono::steady_clock::now();
  platform::wait_for_pid(static_cast<std::uint32_t>(sleeper), 300ms);
  const auto waited = std::chrono::steady_clock::now() - t1;
  EXPECT_GE(waited, 290ms);
  EXPECT_LT(waited, 2s);

  kill(sleeper, SIGKILL);
  const auto t2 = std::chrono::steady_clock::now();
  // An unreaped process still answers kill with signal 0, so the wait has to notice its end in
  // another way. Reaping comes last to keep it in that state.
  platform::wait_for_pid(static_cast<std::uint32_t>(sleeper), 5000ms);  // ended (not yet reaped)
  EXPECT_LT(std::chrono::steady_clock::now() - t2, 1s);
  waitpid(sleeper, nullptr, 0);
}

}  // namespace
