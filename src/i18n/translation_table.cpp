/*
 * Builds the table that English-to-Hebrew lookups read: a map of whole texts and an ordered list
 * of regular-expression rules. The JSON text is parsed first, its pairs go in ahead of the
 * built-in ones, and the rules follow in the opposite order, built-in first. Each rule goes
 * through `compile_rule`, which also works out the literal used to skip hopeless candidates. JSON
 * templates are rewritten to the braced form on the way in, because `expand_template` recognises
 * no other. Bad input shrinks the result and is not reported.
 */
#include "i18n/translation_table.hpp"

#include "i18n/builtin_translations.hpp"
#include "i18n/embedded_language_table.hpp"
#include "i18n/replacement_functions.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>

namespace i18n {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::unique_ptr<const icu::RegexPattern> compile_pattern(std::string_view pattern) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parse_error{};
  // Only a line feed ends a line, so "." matches everything else; the whole-text match at
  // lookup time keeps "$" from matching before a final line feed.
  std::unique_ptr<const icu::RegexPattern> compiled(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                     pattern.data(), static_cast<std::int32_t>(pattern.size()))),
                                 UREGEX_UNIX_LINES, parse_error, status));
  if (U_FAILURE(status)) return nullptr;
  return compiled;
}

}  // namespace

std::optional<TranslationRule> compile_rule(std::string_view pattern, std::string_view template_text) {
  auto compiled = compile_pattern(pattern);
  if (!compiled) return std::nullopt;
  TranslationRule rule;
  rule.pattern_text = std::string(pattern);
  UErrorCode status = U_ZERO_ERROR;
  // ICU gives the group count only through a matcher, so a temporary one is made just to ask. It
  // refers to the pattern object, whose address stays the same when the owning pointer is moved
  // below.
  std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(status));
  rule.group_count = U_SUCCESS(status) ? m->groupCount() : 0;
  rule.pattern = std::move(compiled);
  rule.replacement = std::string(template_text);
  rule.required_literal = required_literal(pattern);
  return rule;
}

// Scans the pattern once, growing `run` while plain characters follow each other and keeping the
// longest run in `best`. For "Liked by (\d+) people" the runs are "Liked by " (9 bytes) and "
// people" (7), so the first is returned. A result that is too short only costs speed; one that a
// match need not contain would hide valid matches.
std::string required_literal(std::string_view p) {
  std::string best, run;
  std::size_t last_atom = 0;  // bytes of the run's last literal, undone by a quantifier after it
  auto end_run = [&] {
    // The comparison is strict, so of two equally long runs the earlier one stays.
    if (run.size() > best.size()) best = run;
    run.clear();
    last_atom = 0;
  };
  auto skip_class = [&](std::size_t i) {  // i at '['; returns the index of its ']'
    std::size_t j = i + 1;
    if (j < p.size() && p[j] == '^') ++j;
    // A ']' directly after '[' or '[^' is a member of the class, not its end.
    if (j < p.size() && p[j] == ']') ++j;
    while (j < p.size() && p[j] != ']') j += p[j] == '\\' ? 2 : 1;
    return j;
  };
  int depth = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    // Text inside a group never counts, since the group may be optional or hold alternatives. Only
    // nesting is tracked here, with escapes and classes stepped over so that their parentheses do
    // not upset the depth.
    if (depth > 0) {
      if (c == '\\') {
        ++i;
      } else if (c == '[') {
        i = skip_class(i);
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      }
      continue;
    }
    switch (c) {
      case '(':
        // Flags or look-around change what a literal means; give up rather than guess.
        if (i + 1 < p.size() && p[i + 1] == '?') return {};
        end_run();
        ++depth;
        break;
      case '|': return {};
      case '^':
      case '$':
      case '.':
      case ')': end_run(); break;
      case '[':
        end_run();
        i = skip_class(i);
        break;
      case '?':
      case '*':
      case '+':
      case '{':
        // The quantifier binds to the last character only: "colou?r" has the run "colou", cut to
        // "colo" before it is closed. After a group or class `last_atom` is 0 and nothing is cut.
        run.resize(run.size() - last_atom);
        end_run();
        if (c == '{') {
          while (i < p.size() && p[i] != '}') ++i;
        }
        break;
      case '\\':
        if (i + 1 < p.size() && std::ispunct(static_cast<unsigned char>(p[i + 1]))) {
          run += p[i + 1];
          last_atom = 1;
          ++i;
        } else {
          // A class or an escape such as \d, \Q or \u2014: not a plain literal.
          if (i + 1 < p.size() && p[i + 1] == 'Q') return {};
          end_run();
          ++i;
        }
        break;
      default: {
        std::size_t len = 1;
        const auto lead = static_cast<unsigned char>(c);
        // The lead byte gives the length of the UTF-8 sequence, so a quantifier removes a whole
        // character: lead 0xE2 means three bytes, added and undone together.
        if (lead >= 0xF0) {
          len = 4;
        } else if (lead >= 0xE0) {
          len = 3;
        } else if (lead >= 0xC0) {
          len = 2;
        }
        len = std::min(len, p.size() - i);
        run.append(p.substr(i, len));
        last_atom = len;
        i += len - 1;
      }
    }
  }
  end_run();
  return best;
}

std::string braced_group_refs(std::string_view t) {
  std::string out;
  out.reserve(t.size() + 8);
  for (std::size_t i = 0; i < t.size(); ++i) {
    // "$12" becomes "${12}", taking every digit that follows. A reference already in braces has
    // '{' after the '$' and is copied unchanged.
    if (t[i] == '$' && i + 1 < t.size() && is_digit(t[i + 1])) {
      std::size_t j = i + 1;
      while (j < t.size() && is_digit(t[j])) ++j;
      out += "${";
      out.append(t.substr(i + 1, j - i - 1));
      out += '}';
      i = j - 1;
    } else {
      out += t[i];
    }
  }
  return out;
}

std::string expand_template(std::string_view t, std::span<const std::string> groups) {
  std::string out;
  out.reserve(t.size() + 32);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '$' && i + 2 < t.size() && t[i + 1] == '{' && is_digit(t[i + 2])) {
      std::size_t j = i + 2;
      std::size_t n = 0;
      bool big = false;
      while (j < t.size() && is_digit(t[j])) {
        n = n * 10 + static_cast<std::size_t>(t[j] - '0');
        // Once set, `big` stays set, so a number long enough to wrap `n` around cannot come out as
        // a valid index.
        big = big || n > groups.size();
        ++j;
      }
      // Without the closing brace nothing is consumed: the '$' is copied as plain text and the
      // scan goes on from the next character.
      if (j < t.size() && t[j] == '}') {
        if (!big && n < groups.size()) out += groups[n];
        i = j;
        continue;
      }
    }
    out += t[i];
  }
  return out;
}

TranslationTable build_translations(std::string_view language_table_json) {
  // Counting starts at 1, so no built table shares the default serial 0. Only uniqueness matters,
  // hence the relaxed order.
  static std::atomic<std::uint64_t> next_serial{1};
  TranslationTable table;
  table.serial = next_serial.fetch_add(1, std::memory_order_relaxed);
  table.reacted_tail = compile_pattern(R"( and (\d+) more$)");

  // Not parsing counts as an empty table; nothing may escape from here.
  const nlohmann::json doc = nlohmann::json::parse(language_table_json, nullptr, false);
  const bool usable = !doc.is_discarded() && doc.is_object();

  if (usable) {
    if (const auto he = doc.find("he"); he != doc.end() && he->is_object()) {
      table.pairs.reserve(he->size() + builtin_pairs().size());
      for (const auto& [english, hebrew] : he->items()) {
        if (hebrew.is_string()) table.pairs.insert_or_assign(english, hebrew.get<std::string>());
      }
    }
  }
  // Runs after the JSON pairs and overwrites, so a built-in pair wins over a JSON pair with the
  // same English text.
  for (const BuiltinPair& p : builtin_pairs()) table.pairs.insert_or_assign(p.english, p.hebrew);

  for (const BuiltinRule& r : builtin_rules()) {
    if (auto rule = compile_rule(r.pattern, r.replacement)) table.rules.push_back(std::move(*rule));
  }

  if (usable) {
    if (const auto rx = doc.find("rx"); rx != doc.end() && rx->is_array()) {
      for (const auto& entry : *rx) {
        if (!entry.is_array() || entry.empty() || !entry[0].is_string()) continue;
        const auto& pattern = entry[0].get_ref<const std::string&>();
        // The template is the third element of an entry. An entry without a string there needs a
        // function bound to its exact pattern text, or it is dropped.
        if (entry.size() >= 3 && entry[2].is_string()) {
          if (auto rule = compile_rule(pattern, braced_group_refs(entry[2].get_ref<const std::string&>()))) {
            table.rules.push_back(std::move(*rule));
          }
          continue;
        }
        const ReplacementFn fn = bound_replacement(pattern);
        if (fn == nullptr) continue;
        if (auto rule = compile_rule(pattern, "")) {
          // The empty template was only a placeholder; this assignment switches the variant to the
          // function.
          rule->replacement = fn;
          table.rules.push_back(std::move(*rule));
        }
      }
    }
  }
  return table;
}

TranslationTable build_translations() {
  return build_translations(embedded_language_table());
}

}  // namespace i18n
