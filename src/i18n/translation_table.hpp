#pragma once

// The English-to-Hebrew table: whole-text pairs plus ordered regular-expression rules for
// texts with variable parts. Built once per process, then only read.

#include <unicode/regex.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace i18n {

struct TranslationTable;

// A replacement computed from the match: groups[0] is the whole match, groups[i] capture
// group i (empty when it took no part).
using ReplacementFn = std::string (*)(const TranslationTable& table, std::span<const std::string> groups);

struct TranslationRule {
  // Compiled once; a pattern is shared by the matchers that each thread makes from it.
  std::unique_ptr<const icu::RegexPattern> pattern;
  std::string pattern_text;
  std::int32_t group_count = 0;
  // A template where "${N}" stands for capture group N, or a function.
  std::variant<std::string, ReplacementFn> replacement;
  // Bytes every match contains; a candidate without them skips the regular expression.
  std::string required_literal;
};

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct TranslationTable {
  std::unordered_map<std::string, std::string, StringHash, std::equal_to<>> pairs;
  std::vector<TranslationRule> rules;
  // " and (\d+) more$", used by the reaction replacement.
  std::unique_ptr<const icu::RegexPattern> reacted_tail;
  // Tells apart tables for the per-thread matcher cache (addresses can be reused).
  std::uint64_t serial = 0;
};

// Compiles `pattern` (a whole-text match, "." not matching a line feed) with a template in the
// braced form. Nothing when the pattern does not compile.
std::optional<TranslationRule> compile_rule(std::string_view pattern, std::string_view template_text);

// The longest run of literal text that every whole-text match of `pattern` contains (outside
// groups and not made optional by a quantifier); empty when none can be told.
std::string required_literal(std::string_view pattern);

// Rewrites the short group references of the table's templates ("$1") into the braced form
// ("${1}"), whatever the number of digits.
std::string braced_group_refs(std::string_view template_text);

// Expands "${N}" references with the given groups; references past the groups give "".
std::string expand_template(std::string_view template_text, std::span<const std::string> groups);

// The table from a language table's JSON text plus the built-in pairs and rules. Text that
// does not parse, or members of the wrong kind, are left out; the built-in data always applies.
TranslationTable build_translations(std::string_view language_table_json);

// The table from the embedded language table.
TranslationTable build_translations();

}  // namespace i18n
