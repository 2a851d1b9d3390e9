#pragma once

// The program's command line: switches and the process to wait for after an update.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// True when some argument, the program path included, is exactly `name`.
bool has_switch(const std::vector<std::string>& args, std::string_view name);

// The process id after the first "--after": an optional "+" then decimal digits only, at most
// 4,294,967,295. Anything else, or no value, means no wait.
std::optional<std::uint32_t> after_pid(const std::vector<std::string>& args);

}  // namespace app
