/*
 * Feeds literal strings to the functions that turn stored text into display text and compares the
 * results byte for byte. The tests climb from the right-to-left check and the bracket table to
 * whole-text reordering, then to the tables that tie bytes to characters. char_offsets builds such
 * a table, holding the start of each character plus the end, and char_index_at,
 * collect_char_offsets and visual_line_text read it, so its shape is the contract they share. No
 * state passes from one test to the next.
 */
#include "bidi_edit/bidi_display.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bidi::VisualSlot;

struct Case {
  const char* name;
  std::string in;
  std::string out;
};

// The answer depends on two spans alone, U+0590 to U+08FF and U+FB1D to U+FDFF, not on Unicode's
// direction classes. That is why the strong mark U+200F and the Phoenician letter give false
// although both are right to left.
TEST(HasRtl, OnlyTheTwoRangesCount) {
  const struct {
    std::string text;
    bool rtl;
  } cases[] = {
      {"", false},
      {"Hello, world 123", false},
      {"\u058F", false},              // just below the first range
      {"\u0590", true},               // first range, low end
      {"a\u05D0b", true},             // Hebrew alef between Latin
      {"\u08FF", true},               // first range, high end
      {"\u0900", false},              // Devanagari
      {"\uFB1D", true},               // second range, low end
      {"\uFDFF", true},               // second range, high end
      {"\uFE70", false},              // Arabic presentation forms B
      {"\U00010900", false},          // Phoenician, right to left but above the ranges
      {"\u200F\u202B\u202E", false},  // marks and embedding controls
      {"\xFF\xD7", false},            // ill-formed bytes only
      {"\xFF\u05D0", true},           // ill-formed byte before Hebrew
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(bidi::has_rtl(c.text), c.rtl);
  }
}

TEST(MirrorBracket, SixPairsBothWaysOthersUnchanged) {
  const char32_t pairs[][2] = {{U'(', U')'}, {U'<', U'>'},           {U'[', U']'},
                               {U'{', U'}'}, {U'\u00AB', U'\u00BB'}, {U'\u2039', U'\u203A'}};
  for (const auto& p : pairs) {
    EXPECT_EQ(bidi::mirror_bracket(p[0]), p[1]);
    EXPECT_EQ(bidi::mirror_bracket(p[1]), p[0]);
  }
  // U+2264 and U+2265 mirror each other in Unicode but are not in this table, so they must come
  // back as they are.
  for (char32_t cp : {U'a', U'\u2264', U'\u2265', U'\u201C', U'\u201D', U'\u05D0', U'\U0001F970'}) {
    EXPECT_EQ(bidi::mirror_bracket(cp), cp);
  }
}

// A right-to-left paragraph is reversed by character with brackets swapped: in the bracketed
// Hebrew word the closing bracket comes first and turns into an opening one. A digit run keeps its
// inner order and only moves, so 123 ends up left of the word. Arabic-Indic digits lie inside the
// checked ranges but are not strong, so the last row stays left to right.
TEST(ToVisual, ReordersOnlyRightToLeftText) {
  const Case cases[] = {
      {"empty", "", ""},
      {"latin digits punctuation", "Hello, (world) [1] <2> {3} 123!", "Hello, (world) [1] <2> {3} 123!"},
      {"presentation form B only", "x\uFE70(y)", "x\uFE70(y)"},
      {"above the ranges", "x\U00010900(y)", "x\U00010900(y)"},
      {"rtl paragraph in brackets", "(שלום)", "(םולש)"},
      {"digits stay left to right", "שלום 123", "123 םולש"},
      {"hebrew inside a latin paragraph", "abc שלום def", "abc םולש def"},
      {"bracket mirrored", "א<ב", "ב>א"},
      {"less-or-equal is not in the table", "א≤ב", "ב≤א"},
      {"guillemets mirrored", "«שלום»", "«םולש»"},
      {"brackets of a latin paragraph stay", "a (שלום) b", "a (םולש) b"},
      {"latin in brackets of an rtl paragraph", "שלום (abc)", "(abc) םולש"},
      {"newer emoji is neutral", "🥰 שלום", "םולש 🥰"},
      {"digits first, hebrew is the first strong", "123 — שלום", "םולש — 123"},
      {"no strong character means left to right", "١٢٣ - 4", "١٢٣ - 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bidi::to_visual(c.in), c.out);
  }
}

// Each paragraph is reordered alone and its separator stays behind it. Reversing across the line
// feed would carry it to the front and join the wrong lines; CR LF must also stay in that order.
TEST(ToVisual, EachParagraphKeepsItsSeparatorAtItsEnd) {
  const Case cases[] = {
      {"rtl then ltr", "שלום\nabc", "םולש\nabc"},
      {"ltr then rtl", "abc\nשלום", "abc\nםולש"},
      {"crlf kept in order", "שלום\r\nעולם", "םולש\r\nםלוע"},
      {"paragraph separator", "שלום\u2029abc", "םולש\u2029abc"},
      {"empty paragraph between", "א ב\n\nג", "ב א\n\nג"},
      {"trailing separator", "(שלום)\n", "(םולש)\n"},
      {"each paragraph has its own direction", "abc שלום\nשלום abc", "abc םולש\nabc םולש"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bidi::to_visual(c.in), c.out);
  }
}

// Display text is built from the input's own bytes: ill-formed sequences survive reordering
// untouched and the length never changes (every mirrored pair has equal UTF-8 lengths).
TEST(ToVisual, IllFormedBytesArePreservedAsCharacters) {
  // Four characters: FF, alef, the truncated sequence E0 A0, and bet. Reversal moves E0 A0 as one
  // unit, so its bytes do not swap.
  const std::string in =
      "\xFF"
      "א\xE0\xA0"
      "ב";
  const std::string out = bidi::to_visual(in);
  EXPECT_EQ(out,
            "ב\xE0\xA0"
            "א\xFF");
  EXPECT_EQ(bidi::to_visual("שלום \xC3"), "\xC3 םולש");
}

TEST(ReverseMirrored, AppendsRunBackwardsWithBracketsMirrored) {
  // Starting from "x" shows that the function appends and does not overwrite. The emoji's four
  // bytes keep their order while the characters around it are reversed.
  std::string out = "x";
  bidi::reverse_mirrored("a(ב]🥰", out);
  EXPECT_EQ(out, "x🥰[ב)a");
  bidi::reverse_mirrored("", out);
  EXPECT_EQ(out, "x🥰[ב)a");
}

// The widths 1, 2, 1 and 4 add up to the entries 0, 1, 3, 4, 8. The table is one longer than the
// character count, so even empty text has the entry 0.
TEST(CharOffsets, OneEntryPerCharacterPlusTheEnd) {
  EXPECT_EQ(bidi::char_offsets(""), (bidi::CharOffsets{0}));
  EXPECT_EQ(bidi::char_offsets("aשb🥰"), (bidi::CharOffsets{0, 1, 3, 4, 8}));
  // An ill-formed lead byte with its continuation is one character; a lone byte is another.
  EXPECT_EQ(bidi::char_offsets("\xE0\xA0"
                               "a\xFF"),
            (bidi::CharOffsets{0, 2, 3, 4}));
}

TEST(CharIndexAt, LowerBoundOverTheTable) {
  // Byte 2 lies inside the two-byte character at 1, and the lower bound moves on to the next
  // start, index 2. Byte 9 is past the end and gives 4, the table's size.
  const bidi::CharOffsets offsets{0, 1, 3, 4};
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {9, 4}};
  for (auto [byte, index] : cases) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(bidi::char_index_at(offsets, byte), index);
  }
}

TEST(CollectCharOffsets, IndicesInTheWholeText) {
  const std::string whole = "ab\nשc";
  const auto offsets = bidi::char_offsets(whole);
  using V = std::vector<std::uint64_t>;
  EXPECT_EQ(bidi::collect_char_offsets(whole, 0, whole.size(), 0, offsets), (V{0, 1, 2, 3, 4}));
  // The line starts at byte 3 of the whole text, and that base is added before the lookup: local
  // byte 2 becomes byte 5, which is character 4.
  const std::string_view line = std::string_view(whole).substr(3);
  EXPECT_EQ(bidi::collect_char_offsets(line, 0, line.size(), 3, offsets), (V{3, 4}));
  EXPECT_EQ(bidi::collect_char_offsets(line, 2, 3, 3, offsets), (V{4}));
  EXPECT_EQ(bidi::collect_char_offsets(line, 1, 1, 3, offsets), V{});
}

TEST(VisualLineText, OneCharacterPerSlot) {
  const std::string text = "a[ש)";
  const auto offsets = bidi::char_offsets(text);
  // The table is 0, 1, 2, 4, 5, so index 4 is only the end mark and has no character. UINT64_MAX
  // matters because index + 1 would wrap to 0 and could pass a careless bounds check.
  const struct {
    const char* name;
    std::vector<VisualSlot> slots;
    std::string out;
  } cases[] = {
      {"no slots", {}, ""},
      {"ltr slots copied", {{0, false}, {1, false}, {3, false}}, "a[)"},
      {"rtl slots mirrored", {{3, true}, {2, true}, {1, true}, {0, true}}, "(ש]a"},
      {"slot past the table is a blank", {{0, false}, {4, false}, {99, true}}, "a  "},
      {"largest index is a blank", {{UINT64_MAX, true}}, " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bidi::visual_line_text(c.slots, text, offsets), c.out);
  }
}

TEST(VisualLineText, EmptyCharacterRangeIsABlank) {
  // The editor's table for a row can hold a zero-width entry (a removed character).
  const bidi::CharOffsets offsets{0, 1, 1, 2};
  // Slot 1 spans bytes 1 to 1 and still yields a blank, which keeps one output character per slot.
  const std::vector<VisualSlot> slots{{0, true}, {1, true}, {2, true}};
  EXPECT_EQ(bidi::visual_line_text(slots, "[x", offsets), "] x");
}

}  // namespace
