/*
 * Checks the data behind the translations and the helpers that turn it into a usable table. The
 * first tests parse the embedded JSON and build the full table from it, holding the exact entry
 * counts; the next ones feed build_translations small or broken JSON texts to show what is kept
 * and in what order. The remaining tests take the helpers one at a time: group references,
 * template expansion, rule compilation, replacement functions and required literals.
 */
#include "i18n/translation_table.hpp"

#include "i18n/builtin_translations.hpp"
#include "i18n/embedded_language_table.hpp"
#include "i18n/replacement_functions.hpp"
#include "i18n/translate.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace {

// Group numbers referenced as "${N}" in a braced template.
std::vector<int> template_refs(std::string_view t) {
  std::vector<int> refs;
  // Each step moves past the "${" just found, so "${1} x ${2}" gives 1 and 2. The text between the
  // braces must start with a number, because std::stoi throws otherwise.
  for (std::size_t i = 0; (i = t.find("${", i)) != std::string_view::npos; i += 2) {
    const std::size_t close = t.find('}', i);
    if (close == std::string_view::npos) break;
    refs.push_back(std::stoi(std::string(t.substr(i + 2, close - i - 2))));
  }
  return refs;
}

TEST(EmbeddedTable, HasEveryKeyAndRuleInItsForm) {
  const auto doc = nlohmann::json::parse(i18n::embedded_language_table(), nullptr, false);
  // Parsing runs with exceptions off, so a syntax error shows up only as a discarded value and has
  // to be caught before the document is indexed.
  ASSERT_FALSE(doc.is_discarded());
  ASSERT_TRUE(doc.is_object());
  EXPECT_EQ(doc.size(), 2u);
  ASSERT_TRUE(doc["he"].is_object());
  EXPECT_EQ(doc["he"].size(), 497u);
  for (const auto& [english, hebrew] : doc["he"].items()) {
    SCOPED_TRACE(english);
    ASSERT_TRUE(hebrew.is_string());
    EXPECT_FALSE(hebrew.get<std::string>().empty());
    // A value names the host wherever its key does.
    if (english.find(i18n::kServiceHost) != std::string::npos) {
      EXPECT_NE(hebrew.get<std::string>().find(i18n::kServiceHost), std::string::npos);
    }
  }
  ASSERT_TRUE(doc["rx"].is_array());
  EXPECT_EQ(doc["rx"].size(), 54u);
  for (const auto& rule : doc["rx"]) {
    ASSERT_TRUE(rule.is_array());
    ASSERT_EQ(rule.size(), 3u);
    EXPECT_EQ(rule[1], "");
    // A rule with null here has no template and survives the build only if its pattern is bound to
    // a replacement function.
    EXPECT_TRUE(rule[2].is_string() || rule[2].is_null());
  }
}

TEST(EmbeddedTable, BuildsTheFullPairsAndRules) {
  const i18n::TranslationTable table = i18n::build_translations();
  // The sum holds only while no table key repeats a built-in one, since a shared key takes up a
  // single entry.
  EXPECT_EQ(table.pairs.size(), 497u + 33u);  // 32 built-in pairs and the tray's own
  ASSERT_EQ(table.rules.size(), 60u);
  // Built-in rules first, in their order.
  for (std::size_t i = 0; i < i18n::builtin_rules().size(); ++i) {
    EXPECT_EQ(table.rules[i].pattern_text, i18n::builtin_rules()[i].pattern);
  }
  std::set<std::string> patterns;
  int functions = 0;
  for (const auto& rule : table.rules) {
    SCOPED_TRACE(rule.pattern_text);
    patterns.insert(rule.pattern_text);
    if (const auto* t = std::get_if<std::string>(&rule.replacement)) {
      // Both searches give npos when the template has no dollar sign; otherwise the first dollar
      // must be the one that opens a brace.
      EXPECT_EQ(t->find('$', 0), t->find("${")) << "every reference is braced";
      for (int ref : template_refs(*t)) {
        EXPECT_GE(ref, 1);
        // A number above the group count would expand to nothing, so part of the text would vanish
        // without an error.
        EXPECT_LE(ref, rule.group_count);
      }
    } else {
      ++functions;
    }
  }
  EXPECT_EQ(functions, 4);
  for (const char* skipped :
       {R"(^(\S+) You played (.+)$)", R"(^(\S+) (.+) played (.+)$)", "^Play “(.+)” for everyone in the call$",
        "^Preview “(.+)”$", "^To: (.+)$", "^to (.+)$"}) {
    EXPECT_EQ(patterns.count(skipped), 0u) << skipped;
  }
}

TEST(EmbeddedTable, TellingValuesAndDirectionMarks) {
  const i18n::TranslationTable table = i18n::build_translations();
  const std::pair<std::string, std::string> cases[] = {
      {"Online", "מחובר"},
      {"Offline", "לא מחובר"},
      {"Members", "חברים"},
      {"guest", "אורח"},
      {"OK", "אישור"},
      {"Signed in as ", "מחובר/ת בתור "},
      {"Replying to ", "תשובה ל-"},
      {"Type a name, @username or email", "שם, \u200E@שם משתמש או אימייל"},
      {"pictures must be PNG, JPG, WebP or GIF", "התמונה צריכה להיות PNG,\u200F JPG,\u200F WebP או GIF"},
  };
  for (const auto& [english, hebrew] : cases) {
    SCOPED_TRACE(english);
    ASSERT_TRUE(table.pairs.contains(english));
    EXPECT_EQ(table.pairs.at(english), hebrew);
  }
  int rlm_first = 0;
  for (const auto& [english, hebrew] : table.pairs) rlm_first += hebrew.starts_with("\u200F") ? 1 : 0;
  EXPECT_EQ(rlm_first, 1) << "only the invitation hint opens with a right-to-left mark";
}

struct LoaderCase {
  const char* name;
  std::string json;
  std::size_t pairs;
  std::size_t rules;
};

// The built-in data always applies, whatever the table text holds.
TEST(BuildTranslations, KeepsWhatIsUsableOfABrokenTable) {
  const std::size_t kPairs = i18n::builtin_pairs().size();
  const std::size_t kRules = i18n::builtin_rules().size();
  // Expected sizes are relative to the built-in data. In the last case two of the nine rule
  // elements survive: the copied pattern, whose null template is allowed because a function is
  // bound to it, and "^c$", which has a text template.
  const LoaderCase cases[] = {
      {"empty text", "", kPairs, kRules},
      {"not json", "{\"he\": {", kPairs, kRules},
      {"not an object", "[1, 2]", kPairs, kRules},
      {"members of the wrong kind", R"({"he": [], "rx": {}})", kPairs, kRules},
      {"non-text values left out", R"({"he": {"A": "א", "B": 5, "C": null}})", kPairs + 1, kRules},
      {"built-in pair replaces a table pair", R"({"he": {"Quit": "x"}})", kPairs, kRules},
      {"bad rule elements skipped",
       R"({"rx": [5, [], [7, "", "x"], ["^(a$", "", "x"], ["^a$"], ["^b$", "", null], ["^(\\d+)$", "", 7],
                  ["^(.+) copied$", "", null], ["^c$", "", "C"]]})",
       kPairs, kRules + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto table = i18n::build_translations(c.json);
    EXPECT_EQ(table.pairs.size(), c.pairs);
    EXPECT_EQ(table.rules.size(), c.rules);
  }
  // The sizes above cannot tell which value won for a shared key, so this looks at the value
  // itself.
  EXPECT_EQ(i18n::build_translations(R"({"he": {"Quit": "x"}})").pairs.at("Quit"), "יציאה");
}

TEST(BuildTranslations, TableRulesFollowBuiltInOnesAndUseTheirGroups) {
  const auto table = i18n::build_translations(R"({"he": {"Thing": "דבר"}, "rx": [
      ["^(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)$", "", "$11-$1-$$-$x-$12"],
      ["^Version (.+)$", "", "shadowed $1"],
      ["^(.+) copied$", "", null]]})");
  ASSERT_EQ(table.rules.size(), i18n::builtin_rules().size() + 3);
  // "$11" is read as group eleven, k, and not as group one followed by a 1. "$12" has no group and
  // leaves nothing, while "$$" and "$x" are plain text.
  EXPECT_EQ(i18n::translate_with(table, "abcdefghijk"), "k-a-$$-$x-");
  EXPECT_EQ(i18n::translate_with(table, "Version 2"), "גרסה 2");
  // The nested lookup has to use the table passed in, which is where "Thing" is defined.
  EXPECT_EQ(i18n::translate_with(table, "Thing copied"), "הועתק: דבר");
}

TEST(GroupReferences, ShortFormBecomesBraced) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},     {"$1", "${1}"},   {"a $12 b", "a ${12} b"}, {"$1$2", "${1}${2}"}, {"cost $", "cost $"},
      {"$a", "$a"}, {"${1}", "${1}"}, {"$$1", "$${1}"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(i18n::braced_group_refs(in), out);
  }
}

TEST(GroupReferences, ExpansionUsesTheGroupOrNothing) {
  // Index 0 is the whole match, so this list has groups 1 and 2 only. "${3}" and a number too
  // large for 64 bits both expand to nothing, while malformed references stay as written.
  const std::vector<std::string> groups{"whole", "one", ""};
  const std::pair<std::string, std::string> cases[] = {
      {"${1}", "one"}, {"<${2}>", "<>"}, {"${3}", ""},      {"${99999999999999999999}", ""}, {"${1", "${1"},
      {"${}", "${}"},  {"$1", "$1"},     {"${0}", "whole"}, {"a${1}b${1}", "aonebone"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(i18n::expand_template(in, groups), out);
  }
}

TEST(CompileRule, RejectsPatternsThatDoNotCompile) {
  for (const char* bad : {"(", "^(a$", "[z-a]", "\\k"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(i18n::compile_rule(bad, "x").has_value());
  }
  const auto rule = i18n::compile_rule(R"(^(\d+) \/ (.+)$)", "${2}");
  ASSERT_TRUE(rule.has_value());
  EXPECT_EQ(rule->group_count, 2);
}

TEST(BoundReplacement, OnlyTheFourExactPatterns) {
  EXPECT_EQ(i18n::bound_replacement(R"(^(Members|Online|Offline) — (\d+)$)"),
            &i18n::members_count_replacement);
  EXPECT_EQ(i18n::bound_replacement(R"(^(.+) copied$)"), &i18n::copied_replacement);
  EXPECT_EQ(i18n::bound_replacement(R"(^(\w+) not found$)"), &i18n::not_found_replacement);
  EXPECT_EQ(i18n::bound_replacement(R"(^(.+) reacted with (.+)$)"), &i18n::reacted_with_replacement);
  // Binding compares the full pattern text: dropping just the final dollar loses the function.
  EXPECT_EQ(i18n::bound_replacement(R"(^(.+) copied)"), nullptr);
  EXPECT_EQ(i18n::bound_replacement("^To: (.+)$"), nullptr);
}

}  // namespace

namespace {

// The prefilter may only name text that every match holds; a wrong literal would silently
// stop a rule from ever matching.
TEST(RequiredLiteral, OnlyTextEveryMatchHolds) {
  // Where several fixed runs exist the longest is expected, and the first on a tie, as with x and
  // y. A character under a quantifier is left out: "colou?r" also matches "color", so only "colo"
  // is certain. The é case drops the whole two-byte character. Alternation at the top level,
  // inline flags and \Q quoting give an empty literal; under (?i), for instance, "ABC" matches
  // without containing "abc".
  const std::pair<std::string, std::string> cases[] = {
      {R"(^(.+) copied$)", " copied"},
      {R"(^Message #(.+)$)", "Message #"},
      {R"(^Restart to update \((.+)\)$)", "Restart to update ("},
      {R"(^(Members|Online|Offline) — (\d+)$)", " — "},
      {R"(^Play “(.+)” for everyone$)", "” for everyone"},
      {R"(^(\d+) bytes$)", " bytes"},
      {R"(^colou?r$)", "colo"},
      {R"(^x\d+y$)", "x"},
      {R"(^[(a)]+def$)", "def"},
      {R"(^a{2,3}bc$)", "bc"},
      {R"(^é?xy$)", "xy"},
      {R"(^a|bcd$)", ""},
      {R"(^(?i)abc$)", ""},
      {R"(^\Qa.b\E$)", ""},
      {R"(^(.+)$)", ""},
  };
  for (const auto& [pattern, literal] : cases) {
    SCOPED_TRACE(pattern);
    EXPECT_EQ(i18n::required_literal(pattern), literal);
  }
}

}  // namespace
