// The start-up clean-up: the replaced program file and the update files of other builds.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>

#include "updater/cleanup.hpp"
#include "updater_fixture.hpp"

namespace {

using namespace updtest;

// Both the older 2026.09.01 build and the later 2026.11.02 build count as other builds below: what
// matters is being different from this string, not being older.
constexpr const char* kRunning = "2026.10.27-1019";

TEST(OldExePath, BesideTheProgram) {
  EXPECT_EQ(updater::old_exe_path("/opt/q/quorb-chat"), fs::path("/opt/q/quorb-chat.old"));
  EXPECT_EQ(updater::old_exe_path("/opt/q/QUORB Chat"), fs::path("/opt/q/QUORB Chat.old"));
  // A path that ends in a slash has no file name, so the expected result falls back to the name
  // quorb-chat inside that folder.
  EXPECT_EQ(updater::old_exe_path("/opt/q/"), fs::path("/opt/q/quorb-chat.old"));
}

// A name is stale when it starts with "quorb-chat-", ends in ".part" or ".new" and does not hold
// the running build anywhere. The match is case-sensitive, an empty build as in "quorb-chat-.new"
// still counts as another one, and "-x-2026.10.27-1019-y" is kept because the running build
// appears in its middle.
TEST(UpdateFileNames, OnlyOtherBuildsAreStale) {
  struct Case {
    const char* name;
    bool stale;
  } cases[] = {
      {"quorb-chat-2026.09.01-0800.part", true},
      {"quorb-chat-2026.11.02-1200.new", true},
      {"quorb-chat-.new", true},
      {"quorb-chat-2026.10.27-1019.new", false},
      {"quorb-chat-2026.10.27-1019.part", false},
      {"quorb-chat-x-2026.10.27-1019-y.part", false},
      {"quorb-chat-x.txt", false},
      {"QUORB-CHAT-2026.09.01-0800.part", false},
      {"quorb-chat-2026.09.01-0800.PART", false},
      {"quorb-chat-2026.09.01-0800.part.old", false},
      {".quorb-write-test", false},
      {"quorb-chat.old", false},
      {"quorb-chat", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(updater::is_other_build_update_file(c.name, kRunning), c.stale);
  }
}

class CleanupTest : public ::testing::Test {
 protected:
  fs::path bin() const { return temp_.path() / "bin"; }
  fs::path user() const { return temp_.path() / "user"; }
  // Built anew on each call, so a test can change its copy without touching another. The pause is
  // cut to 10 ms to keep retries short, and the number of attempts stays at its default unless a
  // test sets it.
  updater::CleanupSettings settings() const {
    updater::CleanupSettings s;
    s.program = bin() / "quorb-chat";
    s.old_exe = updater::old_exe_path(s.program);
    s.per_user_dir = user();
    s.running_build = kRunning;
    s.pause = std::chrono::milliseconds(10);
    return s;
  }
  void SetUp() override {
    fs::create_directories(bin());
    fs::create_directories(user());
  }
  TempFolder temp_;
};

TEST_F(CleanupTest, BothFoldersLoseOtherBuildsAndKeepTheRest) {
  const char* stale[] = {"quorb-chat-2026.09.01-0800.part", "quorb-chat-2026.11.02-1200.new"};
  const char* kept[] = {"quorb-chat-2026.10.27-1019.new",
                        "quorb-chat-2026.10.27-1019.part",
                        "quorb-chat-x.txt",
                        "QUORB-CHAT-2026.09.01-0800.part",
                        ".quorb-write-test",
                        "quorb-chat"};
  for (const auto& folder : {bin(), user()}) {
    for (const char* name : stale) write_file(folder / name, "x");
    for (const char* name : kept) write_file(folder / name, "x");
  }
  // Only the program folder gets this file, because old_exe is derived from the program path. The
  // "quorb-chat" in the kept list is, in that same folder, the program itself.
  write_file(bin() / "quorb-chat.old", "old");
  updater::cleanup_old_updates(settings());
  for (const auto& folder : {bin(), user()}) {
    for (const char* name : stale) EXPECT_FALSE(fs::exists(folder / name)) << folder / name;
    for (const char* name : kept) EXPECT_TRUE(fs::exists(folder / name)) << folder / name;
  }
  EXPECT_FALSE(fs::exists(bin() / "quorb-chat.old"));
}

TEST_F(CleanupTest, WithoutAPerUserFolderOnlyTheProgramFolderIsSearched) {
  write_file(bin() / "quorb-chat-2026.09.01-0800.part", "x");
  write_file(user() / "quorb-chat-2026.09.01-0800.part", "x");
  auto s = settings();
  // An empty path means there is no per-user folder. The folder is still on disk with a stale file
  // in it, so that file surviving shows it was not searched.
  s.per_user_dir.clear();
  updater::cleanup_old_updates(s);
  EXPECT_FALSE(fs::exists(bin() / "quorb-chat-2026.09.01-0800.part"));
  EXPECT_TRUE(fs::exists(user() / "quorb-chat-2026.09.01-0800.part"));
}

TEST_F(CleanupTest, TheOldFileGoesWhileTheOldProgramStillRuns) {
  // The replaced program is still running from the ".old" file when the new one starts.
  fs::copy_file("/bin/sleep", bin() / "quorb-chat.old");
  // The string must stay alive until the spawn call, since argv points into its buffer.
  const std::string old_exe = (bin() / "quorb-chat.old").string();
  char* argv[] = {const_cast<char*>(old_exe.c_str()), const_cast<char*>("30"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, old_exe.c_str(), nullptr, nullptr, argv, nullptr), 0);
  updater::cleanup_old_updates(settings());
  // On Linux a running program's file can be unlinked: the name goes at once, while the process
  // keeps the data until it ends.
  EXPECT_FALSE(fs::exists(bin() / "quorb-chat.old"));
  // With WNOHANG, waitpid gives 0 while the child is still running and its pid once it has ended,
  // so 0 shows that the removal did not disturb it.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the old program ended early";
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST_F(CleanupTest, AnOldFileThatCannotBeRemovedIsTriedAgainThenLeft) {
  // A non-empty folder in its place cannot be removed with a file's removal.
  fs::create_directories(bin() / "quorb-chat.old" / "inside");
  write_file(bin() / "quorb-chat-2026.09.01-0800.part", "x");
  auto s = settings();
  s.attempts = 3;
  const auto start = std::chrono::steady_clock::now();
  updater::cleanup_old_updates(s);
  // Three attempts have two pauses between them, so at least 2 * 10 ms = 20 ms must pass. Only the
  // lower bound is checked, because a sleep may run longer on a busy machine.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 2 * s.pause);
  EXPECT_TRUE(fs::exists(bin() / "quorb-chat.old"));
  // The scan still runs after the attempts.
  EXPECT_FALSE(fs::exists(bin() / "quorb-chat-2026.09.01-0800.part"));
}

}  // namespace
