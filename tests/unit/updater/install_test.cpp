// Installing a staged update, played by a stub program that installs a copy of itself over its
// own file and, started as the new version, records how it was started.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "updater/cleanup.hpp"
#include "updater/install.hpp"
#include "updater_fixture.hpp"

namespace {

using namespace updtest;
using namespace std::chrono_literals;

struct StubRun {
  int exit_code = -1;
  std::string out;
  std::string err;
  pid_t pid = 0;
  bool watched_path_went_missing = false;
};

// Runs the command with extra environment, looking at `watched` every 10 ms while it runs.
StubRun run(const std::vector<std::string>& command, const std::vector<std::string>& env,
            const fs::path& output_dir, const fs::path& watched = {}) {
  const fs::path out = output_dir / "out.txt";
  const fs::path err = output_dir / "err.txt";
  StubRun result;
  result.pid = ::fork();
  if (result.pid == 0) {
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::freopen(out.c_str(), "w", stdout);
    std::freopen(err.c_str(), "w", stderr);
    std::vector<char*> argv;
    for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  for (;;) {
    if (!watched.empty() && !fs::exists(watched)) result.watched_path_went_missing = true;
    if (::waitpid(result.pid, &status, WNOHANG) == result.pid) break;
    std::this_thread::sleep_for(10ms);
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = read_file(out);
  result.err = read_file(err);
  return result;
}

// The lines the stub wrote when it was started as the new version, once they are there.
std::string wait_for_record(const fs::path& record) {
  for (int i = 0; i < 500 && read_file(record).empty(); ++i) std::this_thread::sleep_for(10ms);
  return read_file(record);
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bin());
    fs::create_directories(shared());
    fs::permissions(shared(), fs::perms::all);
    fs::copy_file(QUORB_UPDATE_STUB, program());
    fs::copy_file(QUORB_UPDATE_STUB, staged());
  }
  fs::path bin() const { return temp_.path() / "bin"; }
  fs::path program() const { return bin() / "quorb-chat"; }
  fs::path staged() const { return bin() / "quorb-chat-2027.01.01-0000.new"; }
  fs::path shared() const { return temp_.path() / "shared"; }
  fs::path record() const { return shared() / "record.txt"; }
  fs::path local() const { return temp_.path() / "local"; }
  std::vector<std::string> env() const {
    return {"QUORB_STUB_RECORD=" + record().string(), "LOCALAPPDATA=" + local().string()};
  }
  StubRun install(const fs::path& staged_file, const char* mode) {
    return run({program().string(), "install", staged_file.string(), mode}, env(), shared(), program());
  }

  TempFolder temp_;
};

TEST_F(InstallTest, InPlaceTheNewProgramTakesThePathAndIsStartedAfterUs) {
  struct Case {
    const char* mode;
    const char* switches;
  } cases[] = {{"hidden", "--tray --after"}, {"shown", "--after"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    fs::remove(record());
    fs::remove(updater::old_exe_path(program()));
    fs::copy_file(QUORB_UPDATE_STUB, staged(), fs::copy_options::overwrite_existing);
    struct stat before {};
    ::stat(program().c_str(), &before);

    const StubRun r = install(staged(), c.mode);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(r.watched_path_went_missing);
    EXPECT_EQ(wait_for_record(record()), fmt::format("{} {} {}\n", program().string(), c.switches, r.pid));
    EXPECT_FALSE(fs::exists(staged()));
    // The replaced file is kept beside it for the next start's clean-up.
    struct stat old {};
    ASSERT_EQ(::stat(updater::old_exe_path(program()).c_str(), &old), 0);
    EXPECT_EQ(old.st_ino, before.st_ino);
  }
}

TEST_F(InstallTest, AStagedFileElsewhereGoesToThePerUserFolder) {
  fs::create_directories(local());
  const fs::path elsewhere = local() / "quorb-chat-2027.01.01-0000.new";
  fs::rename(staged(), elsewhere);
  const StubRun r = install(elsewhere, "hidden");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const fs::path target = local() / "QUORB Chat" / "quorb-chat";
  EXPECT_EQ(wait_for_record(record()), fmt::format("{} --tray --after {}\n", target.string(), r.pid));
  EXPECT_TRUE(fs::exists(program()));
  EXPECT_FALSE(fs::exists(updater::old_exe_path(program())));
}

TEST_F(InstallTest, FailuresSayWhyAndKeepTheProgram) {
  // A staged file that is gone can be neither moved nor copied.
  StubRun r = install(bin() / "quorb-chat-gone.new", "shown");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, "can't put the new version in place: No such file or directory\n");
  EXPECT_TRUE(fs::exists(program()));

  // One that is not a program is put in place but cannot be started.
  write_file(staged(), "not a program");
  fs::permissions(staged(), fs::perms(0644));
  r = install(staged(), "shown");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, "can't start the new version: Permission denied\n");
  EXPECT_FALSE(r.watched_path_went_missing);
}

TEST_F(InstallTest, OneInstallAtATime) {
  updater::InstallGate gate;
  updater::InstallSettings settings;  // no program path: every install fails
  auto first = gate.try_install({"b", staged()}, true, settings);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->error(), "No such file or directory");
  // A failed install opens the gate again; a successful one keeps it shut.
  settings.program = program();
  settings.pid = static_cast<std::uint32_t>(::getpid());
  ::setenv("QUORB_STUB_RECORD", record().c_str(), 1);
  auto second = gate.try_install({"b", staged()}, false, settings);
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(second->has_value()) << second->error();
  EXPECT_FALSE(gate.try_install({"b", staged()}, false, settings).has_value());
  EXPECT_EQ(wait_for_record(record()), fmt::format("{} --after {}\n", program().string(), ::getpid()));
  ::unsetenv("QUORB_STUB_RECORD");
}

// A program folder that the user cannot write: the update is fetched into and installed from
// the per-user folder. Run as nobody, since root writes anywhere.
TEST_F(InstallTest, AnUnwritableProgramFolderUsesThePerUserFolder) {
  StandIn service;
  ASSERT_FALSE(service.url().empty());
  const std::string content = read_file(QUORB_UPDATE_STUB);
  service.offer({{"build", "2027.01.01-0000"},
                 {"url", "/dl/q"},
                 {"sha256", sha256_of(content)},
                 {"size", content.size()}},
                {{"/dl/q", base64(content)}});
  fs::remove(staged());
  fs::create_directories(local());
  std::vector<std::string> prefix;
  if (::geteuid() == 0) {
    prefix = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    ASSERT_EQ(::chown(local().c_str(), 65534, 65534), 0);
  }
  fs::permissions(bin(), fs::perms(0555));
  auto as_user = [&](std::vector<std::string> args) {
    std::vector<std::string> command = prefix;
    command.push_back(program().string());
    command.insert(command.end(), args.begin(), args.end());
    return run(command, env(), shared());
  };

  const StubRun checked = as_user({"check", service.url(), "2026.10.27-1019"});
  const fs::path fresh = local() / "QUORB Chat" / "quorb-chat-2027.01.01-0000.new";
  EXPECT_EQ(checked.out, "ready " + fresh.string() + "\n") << checked.err;
  EXPECT_FALSE(fs::exists(bin() / ".quorb-write-test"));

  const StubRun installed = as_user({"install", fresh.string(), "hidden"});
  EXPECT_EQ(installed.exit_code, 0) << installed.err;
  const std::string record_text = wait_for_record(record());
  const fs::path target = local() / "QUORB Chat" / "quorb-chat";
  EXPECT_TRUE(record_text.starts_with(target.string() + " --tray --after ")) << record_text;
  EXPECT_EQ(read_file(target), content);
  EXPECT_EQ(read_file(program()), content);  // untouched
}

}  // namespace
