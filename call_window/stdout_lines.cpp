/*
 * Loops over write() until the text is used up or a call fails for a reason other than
 * interruption.
 */
#include "call_window/stdout_lines.hpp"

#include <unistd.h>

#include <cerrno>

namespace callwin {

void write_line(int fd, std::string_view line) {
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace callwin
