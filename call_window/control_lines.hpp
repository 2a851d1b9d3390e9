#pragma once

// Command lines from the chat program on standard input: the splitter that turns reads into
// lines, the rule that picks which lines run in the page, and the reader loop of the one
// standard-input thread. Plain logic, used by main.cpp and covered by unit tests.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace callwin {

inline constexpr std::string_view kControlPrefix = "QUORBCtl.";
inline constexpr std::size_t kReadSize = 4096;

// Splits a byte stream at line feeds. Nothing but the line feed is removed: a carriage return
// before it and leading blanks stay. What follows the last line feed waits for the next feed.
class LineSplitter {
 public:
  std::vector<std::string> feed(std::string_view bytes);
  std::size_t pending() const { return buffer_.size(); }

 private:
  std::string buffer_;
};

// The script to evaluate for one line, or none: only lines that start with "QUORBCtl." and are
// valid UTF-8 run, wrapped so that an exception (say, the page has no QUORBCtl yet) goes
// nowhere.
std::optional<std::string> control_script(std::string_view line);

// The first line of fd without its line feed, read one byte at a time so that nothing after it
// is taken from the stream: the control lines that follow are the reader thread's. None when the
// input ends or fails first, or when the line grows longer than `limit` bytes.
std::optional<std::string> read_first_line(int fd, std::size_t limit);

// The body of the standard-input thread: reads fd in pieces of kReadSize bytes until the end or
// an error and hands every accepted script to run, in order. A last line without a line feed is
// dropped. Returns when the input ends; the caller's window stays.
void read_control_lines(int fd, const std::function<void(std::string)>& run);

}  // namespace callwin
