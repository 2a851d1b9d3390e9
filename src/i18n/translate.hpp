#pragma once

// Interface strings are written in English where they are used and pass through `translate`
// when they are shown.

#include "i18n/translation_table.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace i18n {

// The text as it is to be shown in the current interface language; the input itself when
// nothing applies. Callable from any thread; the first Hebrew call builds the table.
std::string translate(std::string_view text);

// The Hebrew lookup over a given table: exact pair, core pair, then the rules.
std::string translate_with(const TranslationTable& table, std::string_view text);

// How many times this process built its table (0 before the first Hebrew call, then 1).
std::size_t translation_table_builds();

}  // namespace i18n
