/*
 * Checks how a choice of files gets from the environment or a dialog program to the callback. The
 * first tests call the parsing and settings functions directly. The FilePicker tests put a shell
 * script in place of the dialog, run file_picker_thread and compare the delivered paths; the
 * script also logs its arguments to a file, which shows what was asked for or, when absent, that
 * no script ran. Since the fixture changes process-wide environment variables, its cases must not
 * run at the same time in one process.
 */
#include "platform/file_dialog.hpp"

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

TEST(PickOverride, SplitsAtSemicolonsAndDropsEmptyParts) {
  const struct {
    const char* name;
    const char* value;
    // std::nullopt means there is no usable override. It is not the same as an empty list, which
    // means an override that names no file.
    std::optional<Paths> want;
  } cases[] = {
      {"two paths", "/tmp/a.png;/tmp/b c.txt", Paths{"/tmp/a.png", "/tmp/b c.txt"}},
      {"stray separators", ";/tmp/a.png;;/tmp/b.txt;", Paths{"/tmp/a.png", "/tmp/b.txt"}},
      {"one path", "C:\\pics\\x.jpg", Paths{"C:\\pics\\x.jpg"}},
      {"empty value", "", Paths{}},
      {"only separators", ";;", Paths{}},
      {"spaces are kept", " ; ", Paths{" ", " "}},
      {"utf-8 path", "/tmp/\xd7\xaa\xd7\x9e\xd7\x95\xd7\xa0\xd7\x94.png",
       Paths{"/tmp/\xd7\xaa\xd7\x9e\xd7\x95\xd7\xa0\xd7\x94.png"}},
      {"not set", nullptr, std::nullopt},
      {"not valid utf-8", "/tmp/\xff.png", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::pick_override(c.value), c.want);
  }
}

// The rejected texts are cut-off sequences (c3, e2 82), overlong forms (c0 af, e0 80 af), a
// surrogate (ed a0 80), a value above U+10FFFF (f4 90 80 80) and a continuation byte with no lead
// (80).
TEST(PickOverride, Utf8Validity) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"plain", true},     {"\xc3\xa9", true},      {"\xf0\x9f\x98\x80", true}, {"\xc3", false},
      {"\xc0\xaf", false}, {"\xe0\x80\xaf", false}, {"\xed\xa0\x80", false},    {"\xf4\x90\x80\x80", false},
      {"\x80", false},     {"a\xe2\x82", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::valid_utf8(c.text), c.valid);
  }
}

TEST(PickDialogSettings, ModesHaveTheirTitlesAndFilters) {
  const auto attach = platform::pick_dialog_settings(platform::PickMode::Attach);
  EXPECT_EQ(attach.title, "Attach files");
  EXPECT_TRUE(attach.several);
  ASSERT_EQ(attach.filters.size(), 2u);
  EXPECT_EQ(attach.filters[0].name, "All files");
  EXPECT_EQ(attach.filters[1].name, "Pictures");
  const auto picture = platform::pick_dialog_settings(platform::PickMode::Picture);
  EXPECT_EQ(picture.title, "Choose a picture");
  EXPECT_FALSE(picture.several);
  ASSERT_EQ(picture.filters.size(), 1u);
  EXPECT_EQ(picture.filters[0].name, "Pictures");
  EXPECT_EQ(platform::pick_mode_for_target(0), platform::PickMode::Attach);
  EXPECT_EQ(platform::pick_mode_for_target(1), platform::PickMode::Picture);
  EXPECT_EQ(platform::pick_mode_for_target(2), platform::PickMode::Picture);
}

TEST(PickDialogSettings, PictureFilterMatchesAnyLetterCase) {
  // Copies the filter out, as the settings object is a temporary that dies at the end of this
  // line. fnmatch with flags 0 minds letter case, so the patterns themselves must accept both, as
  // *.[pP][nN][gG] does.
  const auto filter = platform::pick_dialog_settings(platform::PickMode::Picture).filters[0];
  for (const char* name : {"a.png", "B.PNG", "c.Jpg", "d.JPEG", "e.gif", "f.WebP"}) {
    bool matched = false;
    for (const auto& pattern : filter.patterns) matched |= fnmatch(pattern.c_str(), name, 0) == 0;
    EXPECT_TRUE(matched) << name;
  }
  for (const auto& pattern : filter.patterns) EXPECT_NE(fnmatch(pattern.c_str(), "notes.txt", 0), 0);
}

// Environment changes are undone after each case; PATH points at a folder holding a
// stand-in dialog program, so no real dialog ever opens.
class FilePicker : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quorb-picker-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    if (const char* pick = std::getenv("QUORB_PICK")) saved_pick_ = pick;
    ::unsetenv("QUORB_PICK");
    ::setenv("PATH", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    if (saved_pick_) ::setenv("QUORB_PICK", saved_pick_->c_str(), 1);
    fs::remove_all(dir_);
  }
  // A dialog program that logs its arguments, one per line, prints `output` and exits with `code`.
  void install(const std::string& name, const std::string& output, int code) {
    const auto program = dir_ / name;
    // The redirect truncates the log, so it holds the arguments of the latest run. The output text
    // becomes the format string of the shell's printf, which turns a backslash and n into a line
    // feed; a % or a single quote in it would be misread. The temporary stream closes the file at
    // the end of this statement, before anything runs it.
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                           << (dir_ / "args").string() << "'\nprintf '" << output << "'\nexit " << code
                           << "\n";
    // A file made by ofstream has no execute bit, and without it the script could not be started.
    fs::permissions(program, fs::perms::owner_all);
  }
  std::string logged_args() const {
    std::ifstream in(dir_ / "args");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Reads the result right after the call returns, so it relies on the callback running before
  // then. An empty result stands for no call as well as for a call with an empty list.
  static Paths run(platform::PickMode mode) {
    Paths delivered;
    int calls = 0;
    platform::file_picker_thread(mode, [&](Paths p) {
      ++calls;
      delivered = std::move(p);
    });
    EXPECT_LE(calls, 1);
    return delivered;
  }

  fs::path dir_;
  std::string saved_path_;
  std::optional<std::string> saved_pick_;
};

TEST_F(FilePicker, OverrideIsDeliveredWithoutADialog) {
  install("zenity", "/should/not/appear\\n", 0);
  ::setenv("QUORB_PICK", "/tmp/a.png;;/tmp/b.txt;", 1);
  EXPECT_EQ(run(platform::PickMode::Attach), (Paths{"/tmp/a.png", "/tmp/b.txt"}));
  // Picture mode asks a dialog for one file, yet an override with two paths is passed on whole.
  EXPECT_EQ(run(platform::PickMode::Picture), (Paths{"/tmp/a.png", "/tmp/b.txt"}));
  EXPECT_FALSE(fs::exists(dir_ / "args"));
}

TEST_F(FilePicker, EmptyOverrideDeliversNothingAndShowsNoDialog) {
  install("zenity", "/should/not/appear\\n", 0);
  ::setenv("QUORB_PICK", "", 1);
  // Set but empty still counts as an override, so the picker must stop there and not fall back to
  // the dialog.
  EXPECT_TRUE(run(platform::PickMode::Attach).empty());
  EXPECT_FALSE(fs::exists(dir_ / "args"));
}

TEST_F(FilePicker, ZenityChoicesComeBackInOrder) {
  install("zenity", "/home/u/one.png\\n/home/u/two words.txt\\n", 0);
  EXPECT_EQ(run(platform::PickMode::Attach), (Paths{"/home/u/one.png", "/home/u/two words.txt"}));
  const std::string args = logged_args();
  EXPECT_NE(args.find("--file-selection\n"), std::string::npos);
  EXPECT_NE(args.find("--title=Attach files\n"), std::string::npos);
  EXPECT_NE(args.find("--multiple\n"), std::string::npos);
  EXPECT_LT(args.find("--file-filter=All files"), args.find("--file-filter=Pictures"));
}

TEST_F(FilePicker, ZenityPictureModeOffersOnlyPicturesAndOneFile) {
  install("zenity", "/home/u/me.jpg\\n", 0);
  EXPECT_EQ(run(platform::PickMode::Picture), (Paths{"/home/u/me.jpg"}));
  const std::string args = logged_args();
  EXPECT_NE(args.find("--title=Choose a picture\n"), std::string::npos);
  EXPECT_EQ(args.find("--multiple"), std::string::npos);
  EXPECT_EQ(args.find("All files"), std::string::npos);
  EXPECT_NE(args.find("--file-filter=Pictures | *.[pP][nN][gG]"), std::string::npos);
}

TEST_F(FilePicker, KdialogIsUsedWhenZenityIsMissing) {
  install("kdialog", "/home/u/a.gif\\n/home/u/b.gif\\n", 0);
  EXPECT_EQ(run(platform::PickMode::Attach), (Paths{"/home/u/a.gif", "/home/u/b.gif"}));
  const std::string args = logged_args();
  EXPECT_NE(args.find("--getopenfilename\n"), std::string::npos);
  EXPECT_NE(args.find("--multiple\n--separate-output\n"), std::string::npos);
}

TEST_F(FilePicker, CancelFailureAndNoDialogProgramDeliverNothing) {
  EXPECT_TRUE(run(platform::PickMode::Attach).empty());  // nothing on PATH
  install("zenity", "", 1);                              // cancelled
  EXPECT_TRUE(run(platform::PickMode::Attach).empty());
  // Output alone does not count: a path printed before a non-zero exit is dropped.
  install("zenity", "/half/written\\n", 5);  // failed
  EXPECT_TRUE(run(platform::PickMode::Attach).empty());
}

}  // namespace
