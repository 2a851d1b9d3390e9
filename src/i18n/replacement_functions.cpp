/*
 * Produces the Hebrew for rules where a fixed template is not enough, because the wording depends
 * on what was captured. bound_replacement picks the function for a pattern, and the translator
 * calls it with groups[0] as the whole match and the captures from index 1. copied_replacement
 * calls back into translate_with, so these functions can run nested.
 */
#include "i18n/replacement_functions.hpp"

#include "i18n/translate.hpp"

#include <memory>

namespace i18n {
namespace {

// A missing group reads as empty text; the static keeps the returned reference valid after the
// call.
const std::string& group(std::span<const std::string> groups, std::size_t i) {
  static const std::string empty;
  return i < groups.size() ? groups[i] : empty;
}

}  // namespace

std::string members_count_replacement(const TranslationTable&, std::span<const std::string> groups) {
  const std::string& word = group(groups, 1);
  // The last branch serves "Offline", the only other word the bound pattern lets through.
  std::string out = word == "Members" ? "חברים" : word == "Online" ? "מחוברים" : "לא מחוברים";
  out += " — ";
  out += group(groups, 2);
  return out;
}

std::string copied_replacement(const TranslationTable& table, std::span<const std::string> groups) {
  return "הועתק: " + translate_with(table, group(groups, 1));
}

std::string not_found_replacement(const TranslationTable&, std::span<const std::string> groups) {
  static constexpr std::pair<std::string_view, std::string_view> kNouns[] = {
      {"user", "המשתמש"},    {"group", "הקבוצה"},  {"server", "הקבוצה"},
      {"sound", "הסאונד"},   {"invite", "ההזמנה"}, {"channel", "הערוץ"},
      {"message", "ההודעה"}, {"file", "הקובץ"},    {"mail", "המייל"},
  };
  const std::string& word = group(groups, 1);
  // A word missing from the list stays in English.
  std::string out = word;
  for (const auto& [english, hebrew] : kNouns) {
    if (word == english) {
      out = hebrew;
      break;
    }
  }
  out += " לא נמצא";
  return out;
}

std::string reacted_with_replacement(const TranslationTable& table, std::span<const std::string> groups) {
  std::string names = group(groups, 1);
  if (table.reacted_tail) {
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(names);
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to input instead of copying it, so input has to outlive it.
    std::unique_ptr<icu::RegexMatcher> m(table.reacted_tail->matcher(input, status));
    if (U_SUCCESS(status) && m->find(status) && U_SUCCESS(status)) {
      icu::UnicodeString result;
      // Copies the text before the match and then the replacement; appendTail adds the rest. names
      // is overwritten only once all of it has succeeded.
      m->appendReplacement(result, icu::UnicodeString::fromUTF8(" ועוד $1"), status);
      m->appendTail(result);
      if (U_SUCCESS(status)) {
        names.clear();
        result.toUTF8String(names);
      }
    }
  }
  return names + " הגיבו עם " + group(groups, 2);
}

// The comparison is exact, so a pattern edited in the table loses its function until the text here
// is edited too.
ReplacementFn bound_replacement(std::string_view pattern_text) {
  if (pattern_text == R"(^(Members|Online|Offline) — (\d+)$)") return members_count_replacement;
  if (pattern_text == R"(^(.+) copied$)") return copied_replacement;
  if (pattern_text == R"(^(\w+) not found$)") return not_found_replacement;
  if (pattern_text == R"(^(.+) reacted with (.+)$)") return reacted_with_replacement;
  return nullptr;
}

}  // namespace i18n
