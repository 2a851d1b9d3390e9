#pragma once

// Whether the system's interface language is Hebrew, read from the locale variables.

#include <functional>

namespace app {

using EnvLookup = std::function<const char*(const char* name)>;

// Whether the user's interface language is Hebrew: the first of LANGUAGE (its first entry),
// LC_ALL, LC_MESSAGES and LANG that is set decides, by its language part ("he", or the old
// "iw").
bool ui_language_is_hebrew(const EnvLookup& env);
bool os_ui_is_hebrew();

}  // namespace app
