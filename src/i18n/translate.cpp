/*
 * Translates interface text to Hebrew through a table that is built once, when first needed.
 * translate_with tries the cheap routes first: an exact pair, then a pair for the text without its
 * outer white space, then the rules in table order, where the first match wins. Text that nothing
 * matches comes back unchanged. Matchers and the nesting depth are kept per thread, so threads
 * share just the constant table and the build counter.
 */
#include "i18n/translate.hpp"

#include "i18n/ui_language.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace i18n {
namespace {

std::atomic<std::size_t> builds{0};

const TranslationTable& shared_table() {
  // Concurrent first callers wait for the one build.
  static const TranslationTable table = [] {
    // Relaxed order is enough, since the counter guards no other data.
    builds.fetch_add(1, std::memory_order_relaxed);
    return build_translations();
  }();
  return table;
}

// Matchers hold per-match scratch space, so each thread keeps its own, made once per rule.
struct MatcherCache {
  std::uint64_t serial = 0;
  std::vector<std::unique_ptr<icu::RegexMatcher>> matchers;
};

// Returns this thread's matcher for the rule, making it on first use. Null means ICU could not
// create it; the rule is then skipped and creation is tried again next time.
icu::RegexMatcher* matcher_for(const TranslationTable& table, std::size_t rule) {
  thread_local MatcherCache cache;
  // The matchers belong to one table's patterns, so a different serial or rule count discards them
  // all.
  if (cache.serial != table.serial || cache.matchers.size() != table.rules.size()) {
    cache.matchers.clear();
    cache.matchers.resize(table.rules.size());
    cache.serial = table.serial;
  }
  auto& m = cache.matchers[rule];
  if (!m) {
    UErrorCode status = U_ZERO_ERROR;
    m.reset(table.rules[rule].pattern->matcher(status));
    if (U_FAILURE(status)) m.reset();
  }
  return m.get();
}

// A replacement that translates its own group (copied_replacement) recurses; a text built of
// many " copied" would otherwise nest once per repetition.
constexpr int kMaxNesting = 8;
thread_local int nesting = 0;

bool has_ascii_letter(std::string_view s) {
  for (char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  }
  return false;
}

// The text without its leading and trailing Unicode white space.
std::string_view core_of(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<std::int32_t>(text.size());
  std::int32_t begin = 0;
  while (begin < n) {
    std::int32_t next = begin;
    UChar32 c = 0;
    // Malformed bytes decode as U+FFFD, which is not white space, so trimming stops there.
    U8_NEXT_OR_FFFD(p, next, n, c);
    if (!u_isUWhiteSpace(c)) break;
    begin = next;
  }
  std::int32_t end = n;
  while (end > begin) {
    std::int32_t prev = end;
    UChar32 c = 0;
    U8_PREV_OR_FFFD(p, begin, prev, c);
    if (!u_isUWhiteSpace(c)) break;
    end = prev;
  }
  // Must stay a view into text: translate_with finds the prefix length by subtracting the two data
  // pointers.
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

// A text tried against the rules; its UTF-16 copy is made only once a rule gets past the
// literal prefilter, which most misses never do.
struct Candidate {
  std::string_view utf8;
  std::optional<icu::UnicodeString> utf16;

  const icu::UnicodeString& text() {
    if (!utf16) {
      utf16 =
          icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    }
    return *utf16;
  }
};

std::optional<std::string> apply_rule(const TranslationTable& table, std::size_t index,
                                      Candidate& candidate) {
  const TranslationRule& rule = table.rules[index];
  // A cheap test before the UTF-16 conversion. It is right only if the literal occurs in
  // everything the pattern matches; an empty literal turns it off.
  if (!rule.required_literal.empty() &&
      candidate.utf8.find(rule.required_literal) == std::string_view::npos) {
    return std::nullopt;
  }
  icu::RegexMatcher* m = matcher_for(table, index);
  if (m == nullptr) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // The matcher keeps a reference to this text, so the candidate has to live until the groups are
  // read.
  m->reset(candidate.text());
  if (!m->matches(status) || U_FAILURE(status)) return std::nullopt;

  // The groups are copied out before the replacement runs, because copied_replacement can re-enter
  // this function and reset the same matcher. The extra slot is group 0, the whole match.
  std::vector<std::string> groups(static_cast<std::size_t>(m->groupCount()) + 1);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const icu::UnicodeString text = m->group(static_cast<std::int32_t>(g), status);
    if (U_FAILURE(status)) return std::nullopt;
    text.toUTF8String(groups[g]);
  }
  if (const auto* t = std::get_if<std::string>(&rule.replacement)) return expand_template(*t, groups);
  return std::get<ReplacementFn>(rule.replacement)(table, groups);
}

}  // namespace

std::string translate_with(const TranslationTable& table, std::string_view text) {
  if (text.empty()) return {};
  if (const auto it = table.pairs.find(text); it != table.pairs.end()) return it->second;

  // ICU works with 32-bit lengths; no interface string comes near that.
  if (text.size() > static_cast<std::size_t>(INT32_MAX / 2)) return std::string(text);
  const std::string_view core = core_of(text);
  // Rules are not tried on text such as "12:30"; a pair for it would already have been found
  // above.
  if (core.empty() || !has_ascii_letter(core)) return std::string(text);
  const std::string_view prefix = text.substr(0, static_cast<std::size_t>(core.data() - text.data()));
  const std::string_view suffix = text.substr(prefix.size() + core.size());
  auto wrap = [&](std::string_view middle) {
    std::string out;
    out.reserve(prefix.size() + middle.size() + suffix.size());
    out.append(prefix).append(middle).append(suffix);
    return out;
  };
  // For "  Quit " the core is "Quit", and wrap puts the two leading spaces and the trailing one
  // back around the Hebrew.
  if (const auto it = table.pairs.find(core); it != table.pairs.end()) return wrap(it->second);

  // Exact pairs above still work at this depth; only the rules are cut off.
  if (nesting >= kMaxNesting) return std::string(text);
  ++nesting;
  // Restores the depth on every way out of the loop, exceptions included.
  struct Unnest {
    ~Unnest() { --nesting; }
  } unnest;

  Candidate whole{text, std::nullopt};
  Candidate trimmed{core, std::nullopt};
  const bool try_core = core.size() != text.size();
  for (std::size_t i = 0; i < table.rules.size(); ++i) {
    // Each rule sees the whole text and then the core before the next rule gets a turn, so an
    // earlier rule matching the core beats a later one matching the whole.
    if (auto out = apply_rule(table, i, whole)) return std::move(*out);
    if (try_core) {
      if (auto out = apply_rule(table, i, trimmed)) return wrap(*out);
    }
  }
  return std::string(text);
}

std::string translate(std::string_view text) {
  // Checked before shared_table, so this call does not build the table unless there is something
  // to translate.
  if (!ui_is_hebrew() || text.empty()) return std::string(text);
  return translate_with(shared_table(), text);
}

std::size_t translation_table_builds() {
  return builds.load(std::memory_order_relaxed);
}

}  // namespace i18n
