/*
 * Pins down the markup rules by comparing parsed messages with short text descriptions. run_cases
 * sends a message through parse_markup, and the two describe functions turn the result into one
 * string per item: code text, or a line cut into runs of equal style with their flags in front.
 * The later tests look at the parsed characters directly, or check the helpers for click ranges,
 * font size and marker matching.
 */
#include "richtext/markup/markup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bidi_edit/input_filters.hpp"

namespace {

using richtext::CharStyle;
using richtext::ClickRun;
using richtext::MarkupCode;
using richtext::MarkupLine;
using richtext::StyledChar;

// Keys are lower-case handles; the values hold the user id and the name shown in place of the
// handle. The last key has exactly 24 characters, the longest name a mention takes.
const richtext::MentionMap kMentions = {
    {"dana", {42, "Dana Levi"}},
    {"sam_r", {7, "Sam"}},
    {"abcdefghijklmnopqrstuvwx", {24, "Long"}},
};

// Letters come in a fixed order, so a bold mention of user 42 reads "bm42". Link and mention are
// optionals, so link 0 and mention 0 still count as set.
std::string flags(const CharStyle& s) {
  std::string f;
  if (s.bold) f += 'b';
  if (s.italic) f += 'i';
  if (s.underline) f += 'u';
  if (s.strikethrough) f += 's';
  if (s.code) f += 'c';
  if (s.spoiler) f += 'p';
  if (s.link) f += 'l' + std::to_string(*s.link);
  if (s.mention) f += 'm' + std::to_string(*s.mention);
  return f.empty() ? "-" : f;
}

// A line as runs of equal style: "flags:text|flags:text".
std::string describe(const std::vector<StyledChar>& chars) {
  std::string out;
  std::size_t i = 0;
  while (i < chars.size()) {
    std::u32string run;
    std::size_t j = i;
    while (j < chars.size() && chars[j].style == chars[i].style) run.push_back(chars[j++].ch);
    if (!out.empty()) out += '|';
    out += flags(chars[i].style) + ':' + bidi::chars_to_string(run);
    i = j;
  }
  return out;
}

std::vector<std::string> describe(const richtext::ParsedMarkup& parsed) {
  std::vector<std::string> out;
  for (const auto& item : parsed.items) {
    if (const auto* code = std::get_if<MarkupCode>(&item)) {
      out.push_back("code:" + code->text);
    } else {
      const auto& line = std::get<MarkupLine>(item);
      out.push_back((line.quote ? "> " : "") + describe(line.chars));
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::string text;
  std::vector<std::string> want;
  std::vector<std::string> links = {};
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = richtext::parse_markup(c.text, kMentions);
    EXPECT_EQ(describe(parsed), c.want);
    EXPECT_EQ(parsed.links, c.links);
  }
}

// Fences pair up from the left, so a third one has no partner and stays text. The first line is a
// tag only when a line feed follows and it holds no blank: "abc" is dropped, "my lang" is kept. A
// line feed next to a fence vanishes, inside or outside the block.
TEST(Markup, CodeFences) {
  run_cases({
      {"tag dropped", "```abc\na = 1\n```", {"code:a = 1"}},
      {"tag with symbols", "```c++\nx\n```", {"code:x"}},
      {"no line feed, no tag", "```hello```", {"code:hello"}},
      {"blank in first line is no tag", "```my lang\nx\n```", {"code:my lang\nx"}},
      {"content starting with a line feed keeps its first line", "```\nx\ny\n```", {"code:x\ny"}},
      {"single fence stays literal", "```only one", {"-:```only one"}},
      {"line feeds around fences disappear", "a\n```x```\nb", {"-:a", "code:x", "-:b"}},
      {"text right after the fence", "```x```b", {"code:x", "-:b"}},
      {"trailing line feed after a fence adds nothing", "```x```\n", {"code:x"}},
      {"third fence stays literal", "```a``` ```", {"code:a", "-: ```"}},
      {"markup inside code is kept", "```**b** @dana```", {"code:**b** @dana"}},
      {"two blocks", "```a```\n```b```", {"code:a", "code:b"}},
  });
}

// One marker and a blank after it are taken off, so ">> x" becomes the quoted text "> x". A final
// line feed yields a further empty line here, unlike after a code block.
TEST(Markup, LinesAndQuotes) {
  run_cases({
      {"empty message", "", {}},
      {"trailing line feed gives a final empty line", "a\n", {"-:a", ""}},
      {"quote with blank", "> quoted", {"> -:quoted"}},
      {"quote without blank", ">quoted", {"> -:quoted"}},
      {"nested quote keeps one marker", ">> x", {"> -:> x"}},
      {"marker later in the line is text", "a > b", {"-:a > b"}},
      {"carriage return ends no line", "a\rb", {"-:a\rb"}},
      {"quoted markup", "> **b**", {"> b:b"}},
  });
}

// In "****" bold finds nothing between its pairs, so star 1 opens italics, star 2 is the content,
// star 3 closes and star 4 is left over. In "*a*b c*" the middle star stands before a letter and
// cannot close. "**a~~b**~~" crosses its pairs: bold covers a and b, strike covers b alone.
TEST(Markup, EmphasisAndLiterals) {
  run_cases({
      {"bold", "**a**", {"b:a"}},
      {"four stars", "****", {"i:*|-:*"}},
      {"three and three stars", "***a***", {"b:*a|-:*"}},
      {"unbalanced bold", "**a", {"-:**a"}},
      {"bold closer needs a character between", "****a", {"i:*|-:*a"}},
      {"italic inside bold", "**a *b* c**", {"b:a |bi:b|b: c"}},
      {"digits around stars", "2*3*4", {"-:2*3*4"}},
      {"italic word", "a *b* c", {"-:a |i:b|-: c"}},
      {"italic closer before a letter is skipped", "*a*b c*", {"i:a*b c"}},
      {"snake case", "snake_case_name", {"-:snake_case_name"}},
      {"underscore italic at line start", "_x_", {"i:x"}},
      {"underline", "__u__", {"u:u"}},
      {"strike", "~~s~~", {"s:s"}},
      {"spoiler", "||p|| q", {"p:p|-: q"}},
      {"passes overlap", "**a~~b**~~", {"b:a|bs:b"}},
  });
}

TEST(Markup, CodeSpans) {
  run_cases({
      {"span", "`a`", {"c:a"}},
      {"empty pair stays literal", "``", {"-:``"}},
      {"second of two backticks opens", "``code`", {"-:`|c:code"}},
      {"markers inside code are text", "`**x** @dana`", {"c:**x** @dana"}},
      {"bold around code", "**`x`**", {"bc:x"}},
      {"unclosed", "a `b", {"-:a `b"}},
  });
}

TEST(Markup, Links) {
  run_cases({
      {"underscores start no italics",
       "https://a.com/x_y_z",
       {"l0:https://a.com/x_y_z"},
       {"https://a.com/x_y_z"}},
      {"closing stars run into the link",
       "**https://a.com**",
       {"-:**|l0:https://a.com**"},
       {"https://a.com**"}},
      {"bracketed aside loses the parenthesis",
       "(see https://a.com/x)",
       {"-:(see |l0:https://a.com/x|-:)"},
       {"https://a.com/x"}},
      {"parenthesis kept with an open one",
       "https://w.org/A_(b)",
       {"l0:https://w.org/A_(b)"},
       {"https://w.org/A_(b)"}},
      {"final full stop", "go to http://a.com.", {"-:go to |l0:http://a.com|-:."}, {"http://a.com"}},
      {"several trailing marks", "http://a.com?!.", {"l0:http://a.com|-:?!."}, {"http://a.com"}},
      {"quote ends the address", "\"https://a.com\"", {"-:\"|l0:https://a.com|-:\""}, {"https://a.com"}},
      {"scheme alone", "https://", {"l0:https://"}, {"https://"}},
      {"two links", "http://a b https://c", {"l0:http://a|-: b |l1:https://c"}, {"http://a", "https://c"}},
      {"link inside code is no link", "`https://a.com`", {"c:https://a.com"}},
      {"bold link", "** https://a.com **", {"b: |bl0:https://a.com|b: "}, {"https://a.com"}},
  });
}

// The shown text is the name from the map, not the typed handle, and @everyone carries id 0. With
// 25 letters the name is cut after 24, which matches the last key in kMentions and leaves "y" as
// plain text.
TEST(Markup, Mentions) {
  run_cases({
      {"everyone", "@everyone", {"m0:@everyone"}},
      {"known handle any case", "@Dana hi", {"m42:@Dana Levi|-: hi"}},
      {"trailing full stop is no part of the name", "@dana.", {"m42:@Dana Levi|-:."}},
      {"underscore in handle", "hi @sam_r", {"-:hi |m7:@Sam"}},
      {"unknown handle", "@nobody", {"-:@nobody"}},
      {"one letter", "@x", {"-:@x"}},
      {"e-mail address", "mail@dana", {"-:mail@dana"}},
      {"after another @", "@@dana", {"-:@@dana"}},
      {"name cut after 24 characters", "@abcdefghijklmnopqrstuvwxy", {"m24:@Long|-:y"}},
      {"after punctuation", "(@dana)", {"-:(|m42:@Dana Levi|-:)"}},
      {"inside code", "`@dana`", {"c:@dana"}},
      {"bold mention", "**@dana**", {"bm42:@Dana Levi"}},
  });
}

TEST(Markup, HostileInputStaysLinear) {
  // These must simply finish; the sanitizer build checks the memory side.
  struct Big {
    const char* name;
    std::string text;
    // Characters expected in the first line; 0 leaves the count unchecked.
    std::size_t want_chars;
  };
  const std::vector<Big> cases = {
      {"100,000 stars", std::string(100000, '*'), 0},
      {"100,000 underscores", std::string(100000, '_'), 0},
      {"unbalanced markers",
       std::string(50000, 'a') + std::string(20000, '~') + "**" + std::string(30000, '|'), 0},
      {"deep quotes", std::string(20000, '>') + "x", 20000},  // one marker goes, the rest stay
      {"long link", "https://" + std::string(4000, 'a') + ")", 4009},
      {"backticks", std::string(60001, '`'), 0},
      {"many links",
       [] {
         std::string s;
         for (int i = 0; i < 70000; ++i) s += "http://a ";
         return s;
       }(),
       70000 * 9},
  };
  for (const Big& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = richtext::parse_markup(c.text, kMentions);
    ASSERT_FALSE(parsed.items.empty());
    if (c.want_chars != 0) {
      EXPECT_EQ(std::get<MarkupLine>(parsed.items.front()).chars.size(), c.want_chars);
    }
  }
}

TEST(Markup, LinkIndicesNeverWrap) {
  std::string s;
  for (int i = 0; i < 70000; ++i) s += "http://a ";
  const auto parsed = richtext::parse_markup(s, {});
  // Link numbers run from 0 to 65,535. Link i starts at character i * 9, so the last numbered one
  // starts at 589,815 and the next address, at 589,824, gets no link.
  EXPECT_EQ(parsed.links.size(), 65536u);
  const auto& chars = std::get<MarkupLine>(parsed.items.front()).chars;
  EXPECT_TRUE(chars[65535 * 9].style.link.has_value());
  EXPECT_FALSE(chars[65536 * 9].style.link.has_value());  // the rest stay plain text
}

TEST(Markup, ClickRuns) {
  struct Case {
    const char* name;
    std::string text;
    // Ranges are half-open and count the characters shown, after markers are gone and names are
    // put in: "@dana!" gives 0 to 10 because "@Dana Levi" is ten long. A link inside a spoiler
    // wins its stretch, so the spoiler is split into 0 to 2 and 10 to 11.
    std::vector<ClickRun> want;
  };
  const std::vector<Case> cases = {
      {"plain", "hello", {}},
      {"link", "a http://x b", {{2, 10, std::string("http://x")}}},
      {"two links", "http://a http://b", {{0, 8, std::string("http://a")}, {9, 17, std::string("http://b")}}},
      {"a link runs over markers", "http://a||b||", {{0, 13, std::string("http://a||b||")}}},
      {"mention", "@dana!", {{0, 10, std::int64_t(42)}}},
      {"everyone gives none", "@everyone", {}},
      {"spoiler", "x ||ab|| y", {{2, 4, ClickRun::Spoiler{}}}},
      {"two spoilers with a gap", "||a|| ||b||", {{0, 1, ClickRun::Spoiler{}}, {2, 3, ClickRun::Spoiler{}}}},
      {"link inside a spoiler",
       "||x http://a ||",
       {{0, 2, ClickRun::Spoiler{}}, {2, 10, std::string("http://a")}, {10, 11, ClickRun::Spoiler{}}}},
      {"mention and link side by side",
       "@dana http://x",
       {{0, 10, std::int64_t(42)}, {11, 19, std::string("http://x")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = richtext::parse_markup(c.text, kMentions);
    ASSERT_EQ(parsed.items.size(), 1u);
    EXPECT_EQ(richtext::click_runs(std::get<MarkupLine>(parsed.items[0]).chars, parsed.links), c.want);
  }
}

// Up to three emoji with nothing but blanks around them give 40. A skin tone does not add to the
// count, and alone it is no emoji. The limit of 24 includes blanks: 1 + 22 + 1 is within it, 1 +
// 23 + 1 is not.
TEST(Markup, BodySize) {
  struct Case {
    const char* name;
    std::string text;
    float want;
  };
  const std::vector<Case> cases = {
      {"one emoji", "\U0001F44D", 40},
      {"skin tone", "\U0001F44D\U0001F3FD", 40},
      {"three with blanks around", "  \u2764\uFE0F \U0001F600 \u2B50 ", 40},
      {"family joined", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 40},
      {"four emoji", "\U0001F600\U0001F600\U0001F600\U0001F600", 15},
      {"emoji with a letter", "\U0001F600a", 15},
      {"arrow counts", "\u2190", 40},
      {"only blanks", "   ", 15},
      {"empty", "", 15},
      {"over 24 characters", "\U0001F600" + std::string(23, ' ') + "\U0001F600", 15},
      {"24 characters", "\U0001F600" + std::string(22, ' ') + "\U0001F600", 40},
      {"skin tone alone is no emoji", "\U0001F3FB", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(richtext::body_font_size(c.text), c.want);
  }
}

TEST(Markup, MarkerAtStaysInsideTheLine) {
  // Four characters: at 3 a single star remains for a two-character marker, and 5 lies past the
  // end, so both must give false.
  const std::u32string line = U"ab**";
  EXPECT_TRUE(richtext::marker_at(line, 2, U"**"));
  EXPECT_FALSE(richtext::marker_at(line, 3, U"**"));
  EXPECT_FALSE(richtext::marker_at(line, 5, U"*"));
  EXPECT_FALSE(richtext::marker_at(line, 1, U"**"));
}

TEST(Markup, BrokenUtf8BecomesReplacementCharacters) {
  // The bad byte turns into one U+FFFD and the cut-off sequence at the end into two, one per byte,
  // while the markers between them still work.
  const auto parsed = richtext::parse_markup("a\xff**b**\xe2\x82", {});
  EXPECT_EQ(describe(parsed), std::vector<std::string>{"-:a\uFFFD|b:b|-:\uFFFD\uFFFD"});
}

}  // namespace
