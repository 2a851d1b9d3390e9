/*
 * Tests the settings store with real files and real environment variables. The fixture clears the
 * variables that steer the store and makes an empty folder per test; most tests then point APPDATA
 * into it, call config_path, read_setting or write_setting, and look at the files directly. The
 * environment belongs to the whole process, so these tests must not run side by side in threads.
 */
#include "app/settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;

constexpr const char* kEnvNames[] = {"APPDATA", "XDG_CONFIG_HOME", "HOME", "QUORB_SERVER"};

// Each test starts with the folder variables cleared and gets them back afterwards.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kEnvNames) {
      // Copied into a string at once, because the pointer from getenv may not survive the unsetenv
      // that follows. A variable that was unset gets no entry, which is how TearDown knows to
      // clear it again.
      if (const char* v = std::getenv(name)) saved_[name] = v;
      ::unsetenv(name);
    }
    // The process id and the test name keep runs and tests apart; remove_all then drops what an
    // earlier run with the same id may have left.
    root_ = fs::temp_directory_path() / ("quorb-settings-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    for (const char* name : kEnvNames) {
      if (auto it = saved_.find(name); it != saved_.end()) {
        ::setenv(name, it->second.c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
    fs::remove_all(root_);
  }

  // Only names the folder: it does not exist until the test or write_setting makes it.
  fs::path use_appdata() {
    ::setenv("APPDATA", root_.c_str(), 1);
    return root_ / "QUORB Chat";
  }

  static void put_file(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the caller goes on.
    std::ofstream(path, std::ios::binary) << content;
  }
  // A missing file gives an empty string, just like an empty one, so tests that care also ask
  // fs::exists.
  static std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path root_;
  std::map<std::string, std::string> saved_;
};

// The rows fix the order APPDATA, XDG_CONFIG_HOME, HOME, with .config added only under HOME. An
// empty variable counts as unset, and so does a relative XDG path: "relative/x" with HOME=/h gives
// /h/.config/QUORB Chat.
TEST_F(SettingsTest, FolderFollowsTheEnvironment) {
  struct Case {
    const char* appdata;
    const char* xdg;
    const char* home;
    std::optional<fs::path> folder;
  };
  const Case cases[] = {
      {"/a", "/x", "/h", fs::path("/a/QUORB Chat")},
      {nullptr, "/x", "/h", fs::path("/x/QUORB Chat")},
      {nullptr, nullptr, "/h", fs::path("/h/.config/QUORB Chat")},
      {nullptr, "relative/x", "/h", fs::path("/h/.config/QUORB Chat")},
      {"", "", "/h", fs::path("/h/.config/QUORB Chat")},
      {"/a", nullptr, nullptr, fs::path("/a/QUORB Chat")},
      {nullptr, nullptr, nullptr, std::nullopt},
      {"", nullptr, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "APPDATA=" << (c.appdata ? c.appdata : "(unset)")
                 << " XDG=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)"));
    const std::pair<const char*, const char*> vars[] = {
        {"APPDATA", c.appdata}, {"XDG_CONFIG_HOME", c.xdg}, {"HOME", c.home}};
    for (auto [name, value] : vars) {
      if (value) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    }
    EXPECT_EQ(app::settings_folder(), c.folder);
    EXPECT_EQ(app::config_path("lang"), c.folder ? std::optional(*c.folder / "lang") : std::nullopt);
  }
}

// While QUORB_SERVER is present, the key "session" maps to the file session-test. The match is
// exact, so "Session" and "lang" keep their names.
TEST_F(SettingsTest, SessionIsKeptApartWhileAServerIsNamed) {
  const fs::path folder = use_appdata();
  struct Case {
    const char* server;
    const char* key;
    const char* file;
  };
  const Case cases[] = {
      {nullptr, "session", "session"},
      {"http://127.0.0.1:9", "session", "session-test"},
      {"", "session", "session-test"},  // present at all counts
      {"http://127.0.0.1:9", "session-test", "session-test"},
      {"http://127.0.0.1:9", "lang", "lang"},
      {"http://127.0.0.1:9", "Session", "Session"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.key << " with QUORB_SERVER=" << (c.server ? c.server : "(unset)"));
    if (c.server) {
      ::setenv("QUORB_SERVER", c.server, 1);
    } else {
      ::unsetenv("QUORB_SERVER");
    }
    EXPECT_EQ(app::config_path(c.key), folder / c.file);
  }

  ::setenv("QUORB_SERVER", "http://127.0.0.1:9", 1);
  app::write_setting("session", "test-token");
  EXPECT_EQ(file_text(folder / "session-test"), "test-token");
  EXPECT_FALSE(fs::exists(folder / "session"));
  ::unsetenv("QUORB_SERVER");
  // With the variable gone the key points at the file session again, which was never written, so
  // the test token does not show up here.
  EXPECT_EQ(app::read_setting("session"), std::nullopt);
}

// White space is meant in the Unicode sense: U+00A0, U+3000, U+2028 and U+0085 are trimmed, U+200B
// is not. A file that is not valid UTF-8 reads as absent as a whole: "ok" followed by a cut
// sequence does not give "ok".
TEST_F(SettingsTest, ReadTrimsUnicodeSpaceAndTreatsEmptyAsAbsent) {
  const fs::path folder = use_appdata();
  // A hex escape swallows every hex digit after it, so text that follows one must not begin with
  // such a digit; split the literal if it has to.
  struct Case {
    const char* what;
    std::string content;
    std::optional<std::string> read;
  };
  const Case cases[] = {
      {"blank and line feed", " dark\n", "dark"},
      {"crlf", "he\r\n", "he"},
      {"only white space", " \t\r\n ", std::nullopt},
      {"empty file", "", std::nullopt},
      {"inner space kept", "  a  b  ", "a  b"},
      {"no-break and ideographic space", "\xc2\xa0IL\xe3\x80\x80", "IL"},
      {"line separator and nel", "\xe2\x80\xa8x\xc2\x85", "x"},
      {"zero-width space is not white space", "x\xe2\x80\x8b", "x\xe2\x80\x8b"},
      {"hebrew text", " \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d ", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"},
      {"invalid byte", "dark\xff", std::nullopt},
      {"overlong slash", "\xc0\xaf", std::nullopt},
      {"surrogate", "\xed\xa0\x80", std::nullopt},
      {"cut sequence", "ok\xe2\x82", std::nullopt},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_file(folder / "theme", c.content);
    EXPECT_EQ(app::read_setting("theme"), c.read);
  }
  fs::remove(folder / "theme");
  EXPECT_EQ(app::read_setting("theme"), std::nullopt);
  // A folder in the file's place also reads as absent and does not throw.
  fs::create_directories(folder / "dir");
  EXPECT_EQ(app::read_setting("dir"), std::nullopt);
}

TEST_F(SettingsTest, WriteReplacesWholeAndDeleteIsSilent) {
  const fs::path folder = root_ / "deep" / "er";
  ::setenv("APPDATA", folder.c_str(), 1);
  const fs::path file = folder / "QUORB Chat" / "voice";

  app::write_setting("voice", R"({"mute":true,"volume":0.5})");
  EXPECT_EQ(file_text(file), R"({"mute":true,"volume":0.5})")
      << "missing parents are made; no line feed added";
  app::write_setting("voice", "{}");
  EXPECT_EQ(file_text(file), "{}") << "a shorter value leaves nothing of the longer one";

  // An empty value and nullopt differ on disk, an empty file against none, though both read back
  // as absent.
  app::write_setting("voice", "");
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_EQ(app::read_setting("voice"), std::nullopt);

  app::write_setting("voice", std::nullopt);
  EXPECT_FALSE(fs::exists(file));
  app::write_setting("voice", std::nullopt);
  app::write_setting("never-written", std::nullopt);

  // Only the settings themselves are left: no temporary files.
  app::write_setting("lang", "he");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder / "QUORB Chat"))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"lang"});
}

TEST_F(SettingsTest, TheSessionTokenIsReadableByItsOwnerOnly) {
  // SetUp makes only root_, so this folder is created by write_setting and the mode checked below
  // is the store's own choice.
  const fs::path folder = use_appdata();
  app::write_setting("session", "secret-token");
  struct stat st {};
  ASSERT_EQ(::stat((folder / "session").c_str(), &st), 0);
  // The mask drops the file-type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsTest, AFailedWriteKeepsTheOldStateAndLeavesNoTemporary) {
  const fs::path folder = use_appdata();
  // The key's path is a folder that holds a file, so the final rename cannot succeed.
  put_file(folder / "theme" / "keep", "x");
  app::write_setting("theme", "dark");
  EXPECT_TRUE(fs::is_directory(folder / "theme"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1u);

  // The settings folder itself is a file: nothing can be written and nothing is thrown.
  fs::remove_all(folder);
  put_file(folder, "not a folder");
  app::write_setting("theme", "dark");
  EXPECT_EQ(file_text(folder), "not a folder");
  EXPECT_EQ(app::read_setting("theme"), std::nullopt);
}

TEST_F(SettingsTest, WithoutAnyFolderTheStoreIsInert) {
  // SetUp has cleared the folder variables and this test sets none, so the store has no place to
  // write to.
  app::write_setting("lang", "he");
  EXPECT_EQ(app::read_setting("lang"), std::nullopt);
  EXPECT_TRUE(fs::is_empty(root_));
}

}  // namespace
