/*
 * Checks how the bundled call helper program is named after its content, written to disk and found
 * again, and how its list of audio devices is read back. The file tests share a fixture that gives
 * each of them its own new folder, so what one test writes is not there for the next. The listing
 * tests climb from the plain text parser, through a real child process started from
 * QUORB_CALL_STUB, to the function that posts the result on a channel. Much of the behaviour is
 * steered by environment variables, which belong to the whole process, so the order of setting,
 * calling and unsetting matters.
 */
#include "calls/call_program.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Gives a view, not a copy, so the text must outlive the use of the result. A literal arrives
// without its terminating zero: "abc" is 3 bytes, which the digest check below depends on.
std::span<const std::byte> bytes_of(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CallProgramFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/quorb-call-program-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir = templ;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST(CallProgramName, FirstFourDigestBytesInLowerCaseHex) {
  // SHA-256("abc") begins ba 78 16 bf.
  EXPECT_EQ(calls::call_program_file_name(bytes_of("abc")), "quorb-call-ba7816bf");
  // "quorb-call-" is 11 characters, and 4 digest bytes in hex add 8, which makes 19.
  EXPECT_EQ(calls::call_program_file_name(calls::carried_call_program()).size(), 19u);
  EXPECT_GT(calls::carried_call_program().size(), 1000u);
}

TEST_F(CallProgramFile, WrittenOnceAndReusedBySize) {
  // The literal is in two pieces because a hex escape swallows every hex digit after it: joined
  // up, the E of ELF would become part of the escape. The whole image is 16 bytes.
  const std::string image =
      "\x7f"
      "ELF the program";
  // Neither of the two lower folders exists yet, so the call has to create the whole chain itself.
  const auto folder = dir / "deeper" / "QUORB Chat";
  const auto first = calls::write_out_call_program(folder, bytes_of(image));
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(first->parent_path(), folder);
  EXPECT_EQ(read_file(*first), image);
  struct stat st {};
  ASSERT_EQ(::stat(first->c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries. The execute bits matter because
  // the file is there to be started.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // Nothing but the program is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  struct Case {
    const char* name;
    std::string on_disk;
    std::string expected;
  };
  // Only the size decides whether a file is reused. 16 bytes of 'x' match the image's length and
  // stay as they are, while 4 or 20 bytes do not match and are replaced.
  const Case cases[] = {
      {"same size, other content: used unread", std::string(image.size(), 'x'),
       std::string(image.size(), 'x')},
      {"truncated earlier write: rewritten whole", image.substr(0, 4), image},
      {"longer: rewritten whole", image + "tail", image},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream is destroyed at the end of the statement, so the bytes are flushed and
    // the file closed before the next call looks at its size.
    std::ofstream(*first, std::ios::binary | std::ios::trunc) << c.on_disk;
    const auto again = calls::write_out_call_program(folder, bytes_of(image));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(read_file(*again), c.expected);
  }
}

TEST_F(CallProgramFile, FailuresGiveTheSystemsErrorText) {
  // A regular file stands where a parent folder is needed, so creating the folder below it fails
  // with ENOTDIR.
  std::ofstream(dir / "file") << "not a folder";
  const auto under_file = calls::write_out_call_program(dir / "file" / "QUORB Chat", bytes_of("x"));
  ASSERT_FALSE(under_file.has_value());
  EXPECT_EQ(under_file.error(), calls::os_error_text(ENOTDIR));
  EXPECT_EQ(calls::os_error_text(ENOENT), "No such file or directory (os error 2)");

  // Root is not held back by permission bits, so the write would succeed and the EACCES check
  // could not hold.
  if (::geteuid() != 0) {
    fs::create_directory(dir / "locked");
    // Without the write bit the folder can be entered and listed, but no file can be created in
    // it. It stays empty, so TearDown can still remove it.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const auto locked = calls::write_out_call_program(dir / "locked", bytes_of("x"));
    ASSERT_FALSE(locked.has_value());
    EXPECT_EQ(locked.error(), calls::os_error_text(EACCES));
  }
}

TEST_F(CallProgramFile, HelperPathFromTheEnvironment) {
  ::setenv("QUORB_CALL_EXE", "", 1);
  EXPECT_EQ(calls::call_helper_path().value(), fs::path(""));
  ::setenv("QUORB_CALL_EXE", "/no/such/program", 1);
  // The path from the variable comes back as given, although no such file exists: a wrong path
  // only shows up when the program is started.
  EXPECT_EQ(calls::call_helper_path().value(), fs::path("/no/such/program"));
  ::unsetenv("QUORB_CALL_EXE");

  // The carried program goes into the shared per-user folder.
  ::setenv("LOCALAPPDATA", dir.c_str(), 1);
  const auto written = calls::call_helper_path();
  ::unsetenv("LOCALAPPDATA");
  // LOCALAPPDATA is already unset here. A failing ASSERT returns from the test at once and would
  // otherwise leave the variable set for later tests.
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_EQ(written->parent_path(), dir / "QUORB Chat");
  EXPECT_EQ(written->filename(), calls::call_program_file_name(calls::carried_call_program()));
  EXPECT_EQ(fs::file_size(*written), calls::carried_call_program().size());
}

TEST(DeviceListing, Parsing) {
  struct Case {
    const char* name;
    std::string output;
    calls::DeviceLists expected;
  };
  // A line is a kind, a tab and a name. Only the first tab splits, so "in\tUSB\tMic\t" gives the
  // name "USB\tMic\t", and the kind must be exactly "in" or "out" in lower case. Lines that do not
  // fit are dropped without spoiling the rest.
  const Case cases[] = {
      {"nothing", "", {}},
      {"one of each", "in\tMic\nout\tSpeakers\n", {{"Mic"}, {"Speakers"}}},
      {"crlf", "in\tMic\r\nout\tSpeakers\r\n", {{"Mic"}, {"Speakers"}}},
      {"last line without a line feed", "in\tA\nin\tB", {{"A", "B"}, {}}},
      {"tabs after the first stay", "in\tUSB\tMic\t\n", {{"USB\tMic\t"}, {}}},
      {"other kinds and lines without a tab", "mic\tX\nin Y\nIN\tZ\n\nout\t\n", {{}, {""}}},
      {"duplicates stay", "out\tHDMI\nout\tHDMI\n", {{}, {"HDMI", "HDMI"}}},
      {"invalid UTF-8 replaced", "in\tM\xff\n", {{"M\xef\xbf\xbd"}, {}}},
      {"carriage return only before a line feed", "in\tA\r", {{"A\r"}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(calls::parse_device_listing(c.output), c.expected);
  }
}

TEST(DeviceListing, ThroughTheProgram) {
  ::setenv("QUORB_STUB_DEVICES", "in\tDesk Mic\nout\tHeadset\nout\tHDMI\n", 1);
  const auto listed = calls::list_audio_devices(QUORB_CALL_STUB);
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_EQ(*listed, (calls::DeviceLists{{"Desk Mic"}, {"Headset", "HDMI"}}));

  // A program that never ends is killed at the limit and gives nothing.
  ::setenv("QUORB_STUB_MODE", "hang", 1);
  const auto hung = calls::list_audio_devices(QUORB_CALL_STUB, std::chrono::milliseconds(300));
  ::unsetenv("QUORB_STUB_MODE");
  ::unsetenv("QUORB_STUB_DEVICES");
  // Running into the limit counts as success with empty lists, unlike a program that cannot be
  // started, which gives the system's error.
  ASSERT_TRUE(hung.has_value());
  EXPECT_EQ(*hung, calls::DeviceLists{});

  const auto missing = calls::list_audio_devices("/no/such/program");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), calls::os_error_text(ENOENT));
}

TEST(DeviceListing, TheThreadPostsEmptyListsOnFailure) {
  auto [tx, rx] = svc::make_channel<svc::AppEvent>();
  int repaints = 0;
  ::setenv("QUORB_CALL_EXE", "/no/such/program", 1);
  // Called directly on the test's thread, so it has returned before the variable changes and the
  // two events lie in the channel in a known order.
  calls::list_devices_thread(tx, [&] { ++repaints; });
  ::setenv("QUORB_CALL_EXE", QUORB_CALL_STUB, 1);
  calls::list_devices_thread(tx, [&] { ++repaints; });
  ::unsetenv("QUORB_CALL_EXE");
  // One repaint for each call, the failed one included, so the interface also learns that there is
  // nothing to list.
  EXPECT_EQ(repaints, 2);
  const auto failed = rx.try_recv();
  ASSERT_TRUE(failed.has_value());
  const auto& none = std::get<svc::AppEvent::DevicesListed>(failed->payload);
  EXPECT_TRUE(none.inputs.empty() && none.outputs.empty());
  const auto listed = rx.try_recv();
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(std::get<svc::AppEvent::DevicesListed>(listed->payload).inputs,
            std::vector<std::string>{"Stub Mic"});
}

}  // namespace
