/*
 * Turns bytes from a descriptor into scripts and hands them to a callback. read_control_lines
 * feeds each read to one LineSplitter, which keeps an unfinished tail between calls, and puts each
 * full line through control_script. read_first_line uses no splitter, and serves for a line taken
 * before that loop starts.
 */
#include "call_window/control_lines.hpp"

#include <unistd.h>

#include <cerrno>

#include "call_window/utf8_check.hpp"

namespace callwin {

std::vector<std::string> LineSplitter::feed(std::string_view bytes) {
  std::vector<std::string> lines;
  buffer_.append(bytes);
  std::size_t start = 0;
  for (std::size_t lf = buffer_.find('\n', start); lf != std::string::npos; lf = buffer_.find('\n', start)) {
    lines.emplace_back(buffer_, start, lf - start);
    start = lf + 1;
  }
  // Drops the lines taken and keeps the tail: "ab\ncd" returns "ab" and leaves "cd".
  buffer_.erase(0, start);
  return lines;
}

std::optional<std::string> control_script(std::string_view line) {
  if (!line.starts_with(kControlPrefix) || !is_valid_utf8(line)) return std::nullopt;
  std::string script;
  // The wrapper adds 15 bytes, so one allocation is enough.
  script.reserve(line.size() + 16);
  script.append("try{").append(line).append("}catch(e){}");
  return script;
}

std::optional<std::string> read_first_line(int fd, std::size_t limit) {
  if (fd < 0) return std::nullopt;
  std::string line;
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    // Tested before the limit, so a line of exactly limit bytes is still accepted.
    if (c == '\n') return line;
    if (line.size() >= limit) return std::nullopt;
    line += c;
  }
}

void read_control_lines(int fd, const std::function<void(std::string)>& run) {
  if (fd < 0) return;
  LineSplitter splitter;
  char buffer[kReadSize];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (const auto& line : splitter.feed(std::string_view(buffer, static_cast<std::size_t>(n)))) {
      if (auto script = control_script(line)) run(std::move(*script));
    }
  }
}

}  // namespace callwin
