/*
 * Checks how a line of code points is split into runs of one direction and in which order those
 * runs are shown. A BidiLine analyses the whole text once, then answers for any stretch of it, so
 * a wrapped row keeps the context of its line. Runs come back left to right as half-open ranges of
 * character positions, and display_order expands them into single characters.
 */
#include "bidi_edit/bidi_runs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bidi::BidiLine;
using bidi::BidiRun;

TEST(BidiLine, VisualRunsOfStretches) {
  struct Case {
    const char* name;
    std::u32string text;
    std::size_t begin, end;
    bool rtl_paragraph;
    std::vector<BidiRun> want;
  };
  const std::vector<Case> cases = {
      {"latin", U"abc def", 0, 7, false, {{0, 7, false}}},
      {"hebrew", U"\u05D0\u05D1 \u05D2", 0, 4, true, {{0, 4, true}}},
      {"digits after hebrew stand left of it", U"\u05D0\u05D1 12", 0, 5, true, {{3, 5, false}, {0, 3, true}}},
      {"hebrew word in latin",
       U"ab \u05D0\u05D1 cd",
       0,
       8,
       false,
       {{0, 3, false}, {3, 5, true}, {5, 8, false}}},
      {"a row of digits in a right-to-left line", U"\u05D0 12345", 2, 7, true, {{2, 7, false}}},
      {"empty stretch", U"\u05D0", 1, 1, true, {}},
      {"stretch past the end is cut", U"ab", 1, 9, false, {{1, 2, false}}},
      {"no strong character", U"12 !", 0, 4, false, {{0, 4, false}}},
      {"astral characters count once", U"\U0001F600\u05D0", 0, 2, true, {{0, 2, true}}},
      // A row that runs over a paragraph separator is reordered piece by piece, in text order.
      {"across a paragraph separator", U"\u05D0\u05D1\u2029ab", 0, 5, true, {{0, 3, true}, {3, 5, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BidiLine line(c.text);
    // The direction belongs to the line, not to the stretch asked for: the row of digits 2 to 7
    // holds no Hebrew, yet its paragraph is right to left because of the alef at 0.
    EXPECT_EQ(line.first_paragraph_rtl(), c.rtl_paragraph);
    EXPECT_EQ(line.visual_runs(c.begin, c.end), c.want);
  }
}

TEST(BidiLine, DisplayOrderReversesRightToLeftRuns) {
  // The runs are 3 to 5 left to right, then 0 to 3 right to left. The first is walked upwards and
  // the second downwards, which gives 3, 4, 2, 1, 0.
  const BidiLine line(std::u32string(U"\u05D0\u05D1 12"));
  std::vector<std::size_t> order;
  std::vector<bool> rtl;
  for (const auto& s : line.display_order(0, 5)) {
    order.push_back(s.index);
    rtl.push_back(s.rtl);
  }
  EXPECT_EQ(order, (std::vector<std::size_t>{3, 4, 2, 1, 0}));
  EXPECT_EQ(rtl, (std::vector<bool>{false, false, true, true, true}));
}

TEST(BidiLine, EmptyAndBrokenInput) {
  const BidiLine empty(std::u32string{});
  EXPECT_FALSE(empty.has_paragraph());
  EXPECT_TRUE(empty.visual_runs(0, 3).empty());
  // Surrogates and values past U+10FFFF are analysed as U+FFFD.
  const std::u32string broken = {0xD800, 0x110000, U'a'};
  const BidiLine line(broken);
  EXPECT_TRUE(line.has_paragraph());
  EXPECT_EQ(line.visual_runs(0, 3), (std::vector<BidiRun>{{0, 3, false}}));
}

}  // namespace
