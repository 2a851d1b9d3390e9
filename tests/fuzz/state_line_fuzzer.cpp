// The call program's standard output as the chat reads it: arbitrary bytes through the line
// reader (with a short longest line, so that skipping is reached) and the state-line reading.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <variant>

#include "calls/call_state_reader.hpp"
#include "service/utf8_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = ::memfd_create("state-lines", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size) ||
      ::lseek(fd, 0, SEEK_SET) != 0) {
    return 0;
  }
  constexpr std::size_t kLongest = 256;
  calls::LineReader reader(fd, kLongest);
  while (const auto line = reader.next()) {
    if (line->size() > kLongest || line->find('\n') != std::string::npos) __builtin_trap();
    if (!svc::is_valid_utf8(*line)) break;
    const auto report = calls::parse_state_line(*line);
    if (report && !line->starts_with("state ")) __builtin_trap();
  }
  return 0;
}
