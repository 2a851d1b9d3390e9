#pragma once

// The Hebrew language table carried inside the program.

#include <string_view>

namespace i18n {

// The Hebrew language table carried inside the program (UTF-8 JSON text); it lives for the
// whole process.
std::string_view embedded_language_table();

}  // namespace i18n
