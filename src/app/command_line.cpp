/*
 * Both functions search the argument list in order and report nothing themselves: a malformed
 * process id comes back as nullopt, just like an absent one.
 */
#include "app/command_line.hpp"

#include <algorithm>

namespace app {

bool has_switch(const std::vector<std::string>& args, std::string_view name) {
  return std::any_of(args.begin(), args.end(), [&](const std::string& a) { return a == name; });
}

std::optional<std::uint32_t> after_pid(const std::vector<std::string>& args) {
  const auto it = std::find(args.begin(), args.end(), "--after");
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  std::string_view text = *(it + 1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so value is at most 4,294,967,295 before the next multiplication
    // and the 64-bit sum cannot wrap.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace app
