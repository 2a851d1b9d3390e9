#pragma once

// Rules whose Hebrew depends on the captured words, bound by their exact pattern text.

#include "i18n/translation_table.hpp"

#include <span>
#include <string>
#include <string_view>

namespace i18n {

// "Members|Online|Offline — N": the Hebrew word, " — ", the count.
std::string members_count_replacement(const TranslationTable& table, std::span<const std::string> groups);
// "X copied": "הועתק: " and X translated.
std::string copied_replacement(const TranslationTable& table, std::span<const std::string> groups);
// "word not found": the Hebrew noun (case-sensitive; others kept) and " לא נמצא".
std::string not_found_replacement(const TranslationTable& table, std::span<const std::string> groups);
// "names reacted with emoji", a trailing " and N more" of the names turned into Hebrew.
std::string reacted_with_replacement(const TranslationTable& table, std::span<const std::string> groups);

// The function bound to a table rule without a template, or nullptr when the pattern is not
// one of the four bound texts.
ReplacementFn bound_replacement(std::string_view pattern_text);

}  // namespace i18n
