/*
 * Checks the order in which LOCALAPPDATA, XDG_DATA_HOME and HOME decide the per-user data folder,
 * and that the program's own path stays one object. Each row of the first test sets or leaves out
 * two variables over a fixed HOME and compares the resulting path.
 */
#include "platform/user_folders.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include "tests/support/env_var.hpp"

namespace {

using support::EnvVar;

TEST(PerUserDataDir, FollowsTheEnvironmentInOrder) {
  const struct {
    const char* name;
    std::optional<std::string> local, xdg;
    std::string want;
  } cases[] = {
      {"LOCALAPPDATA wins", "/tmp/local", "/tmp/xdg", "/tmp/local/QUORB Chat"},
      {"absolute XDG_DATA_HOME", std::nullopt, "/tmp/xdg", "/tmp/xdg/QUORB Chat"},
      {"relative XDG_DATA_HOME is ignored", std::nullopt, "rel/xdg", "/home/u/.local/share/QUORB Chat"},
      {"empty values are ignored", "", "", "/home/u/.local/share/QUORB Chat"},
      {"nothing set", std::nullopt, std::nullopt, "/home/u/.local/share/QUORB Chat"},
  };
  EnvVar home("HOME", "/home/u");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvVar local("LOCALAPPDATA", c.local);
    EnvVar xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(platform::per_user_data_dir().string(), c.want);
  }
}

TEST(ProgramPath, NamesThisTestProgramAndStaysTheSame) {
  const auto& first = platform::program_path();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.filename(), "platform_user_folders_test");
  // Compares addresses, not text: both calls must return a reference to the same object.
  EXPECT_EQ(&first, &platform::program_path());
}

}  // namespace
