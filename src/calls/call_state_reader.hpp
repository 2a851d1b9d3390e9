#pragma once

// Reading the call window program's standard output: its "state" lines tell whether a
// standby page is ready and what the page's mute and deafen state is.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "service/app_event.hpp"
#include "service/unique_fd.hpp"
#include "util/channel.hpp"

namespace calls {

// Lines longer than this are skipped whole, so a runaway program cannot grow the buffer.
inline constexpr std::size_t kLongestStateLine = 1 << 20;

// Splits a byte stream into lines, a carriage return before the line feed removed.
class LineReader {
 public:
  explicit LineReader(int fd, std::size_t longest = kLongestStateLine) : fd_(fd), longest_(longest) {}
  // The next line; none at the end of the stream or on a read error. A last piece without a
  // line feed is not a line.
  std::optional<std::string> next();

 private:
  int fd_;
  std::size_t longest_;
  std::string pending_;
  bool skipping_ = false;  // inside a line that grew too long
};

// What one state line reports: the standby page is ready, or the call's state.
struct StandbyReady {};
using StateReport = std::variant<StandbyReady, svc::AppEvent::CallStateChanged>;

// Nothing for a line that is not a well-formed "state" line.
std::optional<StateReport> parse_state_line(std::string_view line);

// The reader thread's body: reads until the stream ends or a line is not UTF-8, posting
// CallHelperReady or CallStateChanged for each state line and asking for a repaint.
void call_status_reader(svc::UniqueFd stdout_pipe, pid_t pid, svc::EventSender events,
                        std::function<void()> repaint);

}  // namespace calls
