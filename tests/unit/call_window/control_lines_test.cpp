/*
 * Feeds fixed byte sequences to the callwin line functions and compares the exact scripts, lines
 * and leftovers that come back. The splitter and the script check are first driven directly from
 * tables. The reader functions then get the same kind of input through a kernel pipe, where lines
 * may straddle reads and the end of input is real. In the pipe tests all bytes are written first,
 * and a closed write end is what lets a read to the end return.
 */
#include "call_window/control_lines.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Each case feeds one splitter in order, so an unfinished tail has to survive between calls:
// "QUORB" waits until "Ctl.mute(true)\n" completes it. The pending count is in bytes without a
// line feed, 2 for the "bc" of "a\nbc".
TEST(LineSplitter, SplitsAtLineFeedsOnly) {
  const struct {
    const char* name;
    std::vector<std::string> reads;
    Lines lines;
    std::size_t pending;
  } cases[] = {
      {"two lines in one read", {"a\nb\n"}, {"a", "b"}, 0},
      {"a line across two reads", {"QUORB", "Ctl.mute(true)\n"}, {"QUORBCtl.mute(true)"}, 0},
      {"carriage return kept", {"x\r\n"}, {"x\r"}, 0},
      {"leading blank kept", {" x\n"}, {" x"}, 0},
      {"empty lines", {"\n\n"}, {"", ""}, 0},
      {"partial last line waits", {"a\nbc"}, {"a"}, 2},
      {"nothing", {""}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    callwin::LineSplitter splitter;
    Lines got;
    for (const auto& r : c.reads) {
      for (auto& l : splitter.feed(r)) got.push_back(std::move(l));
    }
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(splitter.pending(), c.pending);
  }
}

// An accepted line is wrapped whole and unchanged, while a refused one gives nullopt rather than
// an empty script. The bytes ed a0 80 would decode to U+D800, and c0 af is a two-byte form of "/".
TEST(ControlScript, OnlyControlLinesThatAreUtf8Run) {
  const struct {
    const char* name;
    std::string line;
    std::optional<std::string> script;
  } cases[] = {
      {"a control call", "QUORBCtl.mute(true)", "try{QUORBCtl.mute(true)}catch(e){}"},
      {"carriage return stays inside", "QUORBCtl.deaf(false)\r", "try{QUORBCtl.deaf(false)\r}catch(e){}"},
      {"non-ASCII text", "QUORBCtl.mic(\"Mikrofon \xc3\xbc\")",
       "try{QUORBCtl.mic(\"Mikrofon \xc3\xbc\")}catch(e){}"},
      {"foreign statement", "alert(1)", std::nullopt},
      {"leading blank is foreign", " QUORBCtl.mute(true)", std::nullopt},
      {"other case is foreign", "quorbctl.mute(true)", std::nullopt},
      {"the bare prefix without the dot", "QUORBCtl", std::nullopt},
      {"empty line", "", std::nullopt},
      {"invalid UTF-8 runs nothing", "QUORBCtl.mic(\"\xff\")", std::nullopt},
      {"a cut multi-byte letter", "QUORBCtl.mic(\"\xc3\")", std::nullopt},
      {"an encoded surrogate", "QUORBCtl.mic(\"\xed\xa0\x80\")", std::nullopt},
      {"an overlong form", "QUORBCtl.mic(\"\xc0\xaf\")", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(callwin::control_script(c.line), c.script);
  }
}

// The reader over a real pipe: what the standard-input thread does with the chat program's writes.
class ReaderPipe : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe2(fds_, O_CLOEXEC), 0); }
  void TearDown() override {
    if (fds_[1] >= 0) close(fds_[1]);
    close(fds_[0]);
  }
  // Nothing reads while this writes, so the bytes must fit in the pipe's buffer or the write
  // blocks for good.
  void write_all(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // The reader stops only at end of input, which needs the write end closed first. Setting it to
  // -1 keeps TearDown from closing the same number twice.
  Lines read_until_end() {
    close(fds_[1]);
    fds_[1] = -1;
    Lines got;
    callwin::read_control_lines(fds_[0], [&](std::string s) { got.push_back(std::move(s)); });
    return got;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(ReaderPipe, RunsAcceptedLinesInOrderAndDropsTheUnfinishedOne) {
  // foo() lacks the prefix, c() has a blank before it, d() holds an invalid byte and partial() has
  // no line feed, which leaves a, b and e.
  write_all(
      "QUORBCtl.a()\nfoo()\nQUORBCtl.b()\r\n "
      "QUORBCtl.c()\nQUORBCtl.d(\"\xfe\")\nQUORBCtl.e()\nQUORBCtl.partial()");
  EXPECT_EQ(read_until_end(), (Lines{"try{QUORBCtl.a()}catch(e){}", "try{QUORBCtl.b()\r}catch(e){}",
                                     "try{QUORBCtl.e()}catch(e){}"}));
}

TEST_F(ReaderPipe, LongLinesCrossTheReadSize) {
  // A line longer than one read, and one that starts right at a read's boundary.
  const std::string arg(callwin::kReadSize * 2 + 17, 'x');
  const std::string first = "QUORBCtl.mic(\"" + arg + "\")";
  // Pads the first line, its line feed and the filler to a whole number of blocks. With a
  // kReadSize of 4096, 8225 + 1 + 4062 = 12288, three blocks. The blanks lack the prefix, so they
  // yield no script.
  const std::string filler(callwin::kReadSize - first.size() % callwin::kReadSize - 1, ' ');
  std::thread writer([&] { write_all(first + "\n" + filler + "\nQUORBCtl.mute(true)\n"); });
  writer.join();
  EXPECT_EQ(read_until_end(), (Lines{"try{" + first + "}catch(e){}", "try{QUORBCtl.mute(true)}catch(e){}"}));
}

TEST_F(ReaderPipe, TheFirstLineIsTakenAloneAndTheControlLinesFollow) {
  // Both lines are in the pipe at once, so reading the first must not consume a byte past its line
  // feed, or the control line would be lost to the second reader.
  write_all("http://s/api/handoff/tok?to=%2F\nQUORBCtl.a()\n");
  EXPECT_EQ(callwin::read_first_line(fds_[0], 4096), "http://s/api/handoff/tok?to=%2F");
  EXPECT_EQ(read_until_end(), (Lines{"try{QUORBCtl.a()}catch(e){}"}));
}

// The limit leaves out the line feed: eight digits pass with a limit of 8, nine do not. An empty
// line is a valid result, distinct from nullopt.
TEST(FirstLine, EndsAndLimits) {
  const struct {
    const char* name;
    std::string input;
    std::size_t limit;
    std::optional<std::string> line;
  } cases[] = {
      {"an empty line", "\n", 8, ""},
      {"exactly the limit", "12345678\n", 8, "12345678"},
      {"longer than the limit", "123456789\n", 8, std::nullopt},
      {"the input ends inside the line", "http://s/", 64, std::nullopt},
      {"no input at all", "", 64, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    ASSERT_EQ(write(fds[1], c.input.data(), c.input.size()), ssize_t(c.input.size()));
    // Without this close, the inputs that lack a line feed would leave the read waiting instead of
    // ending.
    close(fds[1]);
    EXPECT_EQ(callwin::read_first_line(fds[0], c.limit), c.line);
    close(fds[0]);
  }
  EXPECT_EQ(callwin::read_first_line(-1, 8), std::nullopt);
}

TEST(ControlReader, NoInputEndsAtOnce) {
  Lines got;
  callwin::read_control_lines(-1, [&](std::string s) { got.push_back(std::move(s)); });
  EXPECT_TRUE(got.empty());
}

}  // namespace
