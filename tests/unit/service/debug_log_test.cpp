/*
 * Checks that debug_log appends lines to the file named by QUORB_DEBUG_LOG and does nothing when
 * the variable is unset or the file can't be opened. The fixture gives each test a fresh directory
 * and restores the variable afterwards; the tests set the variable, log, then read the file back
 * as text.
 */
#include "service/debug_log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("QUORB_DEBUG_LOG")) saved_ = v;
    dir_ = fs::temp_directory_path() / ("quorb-log-" + std::to_string(::getpid()));
    // A directory left by an earlier run with the same process id would bring old log lines into
    // the comparison.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("QUORB_DEBUG_LOG", saved_->c_str(), 1);
    } else {
      ::unsetenv("QUORB_DEBUG_LOG");
    }
    fs::remove_all(dir_);
  }
  static std::string text_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  std::optional<std::string> saved_;
};

TEST_F(DebugLogTest, AppendsOneLinePerCallAndLooksTheVariableUpEachTime) {
  const fs::path log = dir_ / "debug.log";
  ::unsetenv("QUORB_DEBUG_LOG");
  svc::debug_log("before");
  EXPECT_FALSE(fs::exists(log));

  ::setenv("QUORB_DEBUG_LOG", log.c_str(), 1);
  svc::debug_log("transport error on GET /api/me: timed out");
  // An empty message still writes its line break, hence the blank line in the expected text.
  svc::debug_log("");
  svc::debug_log("fps 60 avg_cpu_ms 1.25 avg_update_ms 0.50");
  EXPECT_EQ(text_of(log),
            "transport error on GET /api/me: timed out\n\nfps 60 avg_cpu_ms 1.25 avg_update_ms 0.50\n");

  ::unsetenv("QUORB_DEBUG_LOG");
  svc::debug_log("after");
  EXPECT_EQ(text_of(log).find("after"), std::string::npos);
}

TEST_F(DebugLogTest, AFileThatCannotBeOpenedIsIgnored) {
  // Two ways for opening to fail: the parent directory doesn't exist, or the path is itself a
  // directory. The missing parent must not be created either.
  for (const fs::path& bad : {dir_ / "missing" / "x.log", dir_}) {
    ::setenv("QUORB_DEBUG_LOG", bad.c_str(), 1);
    svc::debug_log("lost");
  }
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(DebugLogTest, LinesOfManyThreadsStayWhole) {
  const fs::path log = dir_ / "threads.log";
  ::setenv("QUORB_DEBUG_LOG", log.c_str(), 1);
  const std::string line(300, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) svc::debug_log(std::to_string(t) + line);
    });
  }
  for (auto& th : threads) th.join();
  std::istringstream in(text_of(log));
  int count = 0;
  for (std::string got; std::getline(in, got); ++count) {
    // One digit for the thread plus 300 letters makes 301. Lines mixed by two threads would break
    // the length or the run of letters.
    ASSERT_EQ(got.size(), line.size() + 1);
    EXPECT_EQ(got.substr(1), line);
  }
  EXPECT_EQ(count, 400);
}

}  // namespace
