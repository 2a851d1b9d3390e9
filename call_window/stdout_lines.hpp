#pragma once

// Writing quorb-call's output lines: one write per line, so a reader never sees two lines mixed.

#include <string_view>

namespace callwin {

// Writes the whole line to fd (a short write continues with the rest; an interrupted one is
// repeated). Failures are ignored: a state line nobody reads is lost.
void write_line(int fd, std::string_view line);

}  // namespace callwin
