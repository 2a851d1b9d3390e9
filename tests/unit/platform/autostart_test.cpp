/*
 * Checks the autostart desktop entry: where it lives, how it is written, when it counts as on and
 * what a refresh changes in it. Each test points XDG_CONFIG_HOME at a chosen folder before it
 * calls platform, since that variable decides which file is used. Tests that write keep to a
 * folder of their own. Written entries are judged from the file itself, either byte by byte or by
 * parsing the Exec value back into arguments.
 */
#include "platform/autostart.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/env_var.hpp"

namespace {

namespace fs = std::filesystem;

using support::EnvVar;

// Reads an Exec value back the way a desktop-entry launcher does: the string escapes first,
// then %% as %, then the quoting rule splits the arguments.
std::vector<std::string> parse_exec(const std::string& value) {
  // The three passes must run in this order, each on the result of the one before. A backslash
  // inside a quoted path takes four in the file: this pass leaves two, and the quoting pass leaves
  // one.
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char n = value[++i];
      // Any other escaped character stands for itself, so a double backslash gives one. A single
      // backslash at the very end has nothing to escape and is kept.
      unescaped += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
    } else {
      unescaped += value[i];
    }
  }
  std::string expanded;
  for (std::size_t i = 0; i < unescaped.size(); ++i) {
    // Skips the first of a pair, so 100%%done becomes 100%done; a % on its own is kept as it is.
    if (unescaped[i] == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') ++i;
    expanded += unescaped[i];
  }
  std::vector<std::string> args;
  std::string current;
  bool in_arg = false, quoted = false;
  for (std::size_t i = 0; i < expanded.size(); ++i) {
    const char c = expanded[i];
    if (quoted) {
      if (c == '\\' && i + 1 < expanded.size()) {
        current += expanded[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == '"') {
      // Marking the argument as begun here lets an empty pair of quotes count as an empty
      // argument.
      quoted = in_arg = true;
    } else if (c == ' ') {
      // Only a begun argument is stored, so several blanks in a row do not produce empty ones.
      if (in_arg) args.push_back(current);
      current.clear();
      in_arg = false;
    } else {
      current += c;
      in_arg = true;
    }
  }
  if (in_arg) args.push_back(current);
  return args;
}

// Returns the first line that starts with exactly "Exec=", whatever group it is in. A hand-edited
// "Exec = ..." does not match and gives an empty string, which the refresh test below checks for.
std::string exec_value_of(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Exec=", 0) == 0) return line.substr(5);
  }
  return {};
}

class AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep parallel runs apart. The folder is cleared first,
    // because an interrupted run with the same id could have left files that change the result.
    root_ = fs::temp_directory_path() / ("quorb-autostart-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(AutostartTest, TheEntryFollowsTheConfigFolderRules) {
  const struct {
    const char* name;
    std::optional<std::string> xdg;
    fs::path want;
  } cases[] = {
      {"XDG_CONFIG_HOME", "/cfg/here", "/cfg/here/autostart/quorb-chat.desktop"},
      {"relative XDG_CONFIG_HOME is ignored", "cfg", "/home/u/.config/autostart/quorb-chat.desktop"},
      {"unset", std::nullopt, "/home/u/.config/autostart/quorb-chat.desktop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // HOME is set in every case, so the fallback path does not depend on who runs the test.
    EnvVar home("HOME", "/home/u");
    EnvVar xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(platform::autostart_file(), c.want);
  }
}

// Program paths with characters the Exec rules treat specially come back whole, and the
// written entry passes the desktop-file validator.
TEST_F(AutostartTest, ProgramPathsParseBackExactly) {
  const char* names[] = {
      "plain",       "with blanks", "100%done",  "dollar$HOME",  "quote\"d",
      "back\\slash", "tick`s",      "שלום צ'אט", "emoji 😀 chat", "all \"$`\\% of them",
  };
  EnvVar xdg("XDG_CONFIG_HOME", root_.string());
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // The odd name is a folder in the middle of the path, so it must survive with text on both
    // sides. No such program is created: writing an entry does not require it to exist.
    const fs::path program = root_ / "bin" / name / "quorb-chat";
    ASSERT_TRUE(platform::set_autostart(true, program).has_value());
    const fs::path file = platform::autostart_file();
    ASSERT_TRUE(platform::autostart_enabled());
    EXPECT_EQ(parse_exec(exec_value_of(file)), (std::vector<std::string>{program.string(), "--tray"}));
    // The error stream is merged into the output, so a mere warning from the validator fails the
    // test as well as a bad exit status. The tool has to be installed, or the shell's own error
    // fails it.
    const std::string validate = "desktop-file-validate '" + file.string() + "' 2>&1";
    FILE* p = popen(validate.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) output += buffer;
    EXPECT_EQ(pclose(p), 0) << output;
    EXPECT_EQ(output, "");
  }
}

TEST_F(AutostartTest, OnOffAndRefreshFollowTheFile) {
  // This folder is not created here, so the test starts without an entry and without a place to
  // put one.
  EnvVar xdg("XDG_CONFIG_HOME", (root_ / "fresh").string());
  EXPECT_FALSE(platform::autostart_enabled());
  // Off without an entry is not a failure.
  EXPECT_TRUE(platform::set_autostart(false, "/opt/q/quorb-chat").has_value());
  // The folder is created on the first write.
  ASSERT_TRUE(platform::set_autostart(true, "/opt/q/quorb-chat").has_value());
  EXPECT_TRUE(platform::autostart_enabled());
  // Written again after the program moved: the new path, nothing left of the old one.
  ASSERT_TRUE(platform::set_autostart(true, "/srv/moved/quorb-chat").has_value());
  EXPECT_EQ(exec_value_of(platform::autostart_file()), "\"/srv/moved/quorb-chat\" --tray");
  std::size_t files = 0;
  // Counts everything in the folder: a temporary file left over from writing would make it more
  // than one.
  for (const auto& e : fs::directory_iterator(platform::autostart_file().parent_path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1u);
  ASSERT_TRUE(platform::set_autostart(false, "/srv/moved/quorb-chat").has_value());
  EXPECT_FALSE(platform::autostart_enabled());
}

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Entries as a desktop's settings or a person may leave them: whether they count as on, and
// what a start of the program, moved to another folder, makes of them. "NEW" in `after` stands
// for the moved program's path; no `after` means the file must stay exactly as it was.
TEST_F(AutostartTest, TheDesktopsOwnSwitchIsReadAndOnlyTheProgramPathIsRefreshed) {
  // An entry with the program at its old place; most cases append lines to it to vary the switch.
  const std::string ours =
      "[Desktop Entry]\nType=Application\nName=QUORB Chat\nExec=\"/old/place/quorb-chat\" --tray\n";
  // The cases show three rules. An entry that is switched off is left alone, even with our program
  // in it. One that is on gets a new path only if its command is our program, not a wrapper,
  // another program or a broken quote. Arguments, spacing and other lines stay as they were.
  const struct {
    const char* name;
    std::optional<std::string> before;
    bool on;
    std::optional<std::string> after;
  } cases[] = {
      {"as written by the program", ours, true,
       "[Desktop Entry]\nType=Application\nName=QUORB Chat\nExec=\"NEW\" --tray\n"},
      {"absent", std::nullopt, false, std::nullopt},
      {"Hidden=true", ours + "Hidden=true\n", false, std::nullopt},
      {"Hidden with blanks around =", ours + "Hidden = true\n", false, std::nullopt},
      {"X-GNOME-Autostart-enabled=false", ours + "X-GNOME-Autostart-enabled=false\n", false, std::nullopt},
      {"Hidden=false keeps it on", ours + "Hidden=false\n", true,
       "[Desktop Entry]\nType=Application\nName=QUORB Chat\nExec=\"NEW\" --tray\nHidden=false\n"},
      {"a localised Hidden is another key", ours + "Hidden[de]=true\n", true,
       "[Desktop Entry]\nType=Application\nName=QUORB Chat\nExec=\"NEW\" --tray\nHidden[de]=true\n"},
      {"Hidden in another group does not count", ours + "[Desktop Action x]\nHidden=true\n", true,
       "[Desktop Entry]\nType=Application\nName=QUORB Chat\nExec=\"NEW\" --tray\n[Desktop Action x]\n"
       "Hidden=true\n"},
      {"hand-edited Exec keeps its arguments and the rest of the file",
       "# mine\n[Desktop Entry]\nName[he]=x\nExec = /old/place/quorb-chat --tray "
       "--lang\\s%%he\nType=Application",
       true, "# mine\n[Desktop Entry]\nName[he]=x\nExec = \"NEW\" --tray --lang\\s%%he\nType=Application"},
      {"a wrapper is not ours to replace",
       "[Desktop Entry]\nType=Application\nExec=env GDK_SCALE=2 /old/place/quorb-chat --tray\n", true,
       std::nullopt},
      {"another program", "[Desktop Entry]\nType=Application\nExec=\"/old/place/other\" --tray\n", true,
       std::nullopt},
      {"a quote never closed", "[Desktop Entry]\nType=Application\nExec=\"/old/place/quorb-chat --tray\n",
       true, std::nullopt},
      {"no Exec", "[Desktop Entry]\nType=Application\n", true, std::nullopt},
      {"not a desktop entry", "Exec=/old/place/quorb-chat\n", false, std::nullopt},
  };
  EnvVar xdg("XDG_CONFIG_HOME", root_.string());
  // The blank in the folder name means that the new path has to be quoted, even where the old one
  // was not.
  const fs::path program = root_ / "new place" / "quorb-chat";
  const fs::path file = platform::autostart_file();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts without a folder, so no entry is carried over from the one before.
    fs::remove_all(file.parent_path());
    if (c.before) {
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << *c.before;
    }
    EXPECT_EQ(platform::autostart_enabled(), c.on);
    ASSERT_TRUE(platform::refresh_autostart(program).has_value());
    if (!c.before) {
      // A refresh must not switch autostart on by creating an entry that was absent.
      EXPECT_FALSE(fs::exists(file));
      continue;
    }
    // Without an expected result, the text written before the refresh is compared byte for byte,
    // including a missing final newline.
    std::string want = c.after.value_or(*c.before);
    if (const auto at = want.find("NEW"); at != std::string::npos) want.replace(at, 3, program.string());
    EXPECT_EQ(read_all(file), want);
    EXPECT_EQ(platform::autostart_enabled(), c.on);
    // Skips the case written as "Exec = ...", which exec_value_of does not find; the full
    // comparison above already covers it.
    if (c.after && !exec_value_of(file).empty()) {
      EXPECT_EQ(parse_exec(exec_value_of(file)).front(), program.string());
    }
  }
  // The same program again: nothing to do, the file is not even replaced.
  std::ofstream(file, std::ios::binary) << ours;
  // Writing a new file and renaming it over the old one would change the inode even with equal
  // contents, so the inode is compared as well as the text.
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  ASSERT_TRUE(platform::refresh_autostart("/old/place/quorb-chat").has_value());
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(read_all(file), ours);
}

TEST_F(AutostartTest, PathsAnEntryCannotHoldAreRefusedAndNothingIsWritten) {
  EnvVar xdg("XDG_CONFIG_HOME", root_.string());
  // An empty path, a newline and a tab must each be refused with a message. The root starts empty,
  // so autostart still being off shows that no working entry was written.
  for (const char* program : {"", "/opt/new\nline/quorb-chat", "/opt/tab\there"}) {
    SCOPED_TRACE(program);
    const auto written = platform::set_autostart(true, program);
    ASSERT_FALSE(written.has_value());
    EXPECT_FALSE(written.error().empty());
    EXPECT_FALSE(platform::autostart_enabled());
  }
}

}  // namespace
