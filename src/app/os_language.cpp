/*
 * Decides whether the interface language is Hebrew from locale variables read through a lookup
 * function, for which os_ui_is_hebrew supplies std::getenv.
 */
#include "app/os_language.hpp"

#include <cstdlib>
#include <string_view>

namespace app {

namespace {

// "he_IL.UTF-8@euro" -> "he".
std::string_view language_part(std::string_view locale) {
  // Without a separator, end is npos and substr keeps the whole text.
  const auto end = locale.find_first_of("_.@");
  return locale.substr(0, end);
}

}  // namespace

bool ui_language_is_hebrew(const EnvLookup& env) {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* raw = env(name);
    if (raw == nullptr || *raw == '\0') continue;
    std::string_view value = raw;
    if (std::string_view(name) == "LANGUAGE") {
      // A priority list such as "he:en"; empty entries are skipped.
      while (!value.empty() && value.front() == ':') value.remove_prefix(1);
      value = value.substr(0, value.find(':'));
      // A LANGUAGE made only of colons counts as unset, so LC_ALL is tried next.
      if (value.empty()) continue;
    }
    const auto language = language_part(value);
    // The first usable variable settles it: LANGUAGE=en with LANG=he_IL gives false.
    return language == "he" || language == "iw";
  }
  return false;
}

bool os_ui_is_hebrew() {
  return ui_language_is_hebrew([](const char* name) { return std::getenv(name); });
}

}  // namespace app
