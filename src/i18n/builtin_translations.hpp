#pragma once

// The pairs and rules compiled into the program; they apply even when the embedded table is
// unreadable, and a built-in pair replaces a table pair with the same English text.

#include <span>
#include <string>
#include <string_view>

namespace i18n {

// The service's own host, named the same way in English texts and in their Hebrew values.
inline constexpr std::string_view kServiceHost = "quorb.chat";

struct BuiltinPair {
  std::string english;
  std::string hebrew;
};

struct BuiltinRule {
  std::string_view pattern;
  std::string_view replacement;  // braced group references
};

std::span<const BuiltinPair> builtin_pairs();
std::span<const BuiltinRule> builtin_rules();

}  // namespace i18n
