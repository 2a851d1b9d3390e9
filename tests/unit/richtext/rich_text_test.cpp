/*
 * Checks how a message becomes blocks ready to paint: their kind, spacing, wrap width, text
 * formats, display order and click ranges. Most tests go through the fixture's layout helper,
 * which calls rich_text_job with fixed fonts, palette and mentions; others call single functions
 * such as char_text_format and mirror_brackets. A block holds right-to-left text in display order,
 * so expected strings there are reversed. The last test uses same_layout to compare a layout with
 * fresh ones at other widths.
 */
#include "richtext/rich_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bidi_edit/bidi_display.hpp"
#include "theme/fonts.hpp"

namespace {

using richtext::BlockKind;
using richtext::CharStyle;
using richtext::RichTextLayout;

// Macros rather than constants, so that they join neighbouring string literals, as in "(" SHALOM
// ")".
#define SHALOM "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"  // שלום
#define MOLASH "\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9"  // םולש, the same in display order

const richtext::MentionMap kMentions = {{"dana", {42, "Dana"}}};

class RichTextTest : public ::testing::Test {
 protected:
  void SetUp() override { fonts.begin_frame(1.0f); }
  RichTextLayout layout(const std::string& text, float width = 400.0f, bool revealed = false) {
    return richtext::rich_text_job(fonts, text, width, theme::Palette::dark(), kMentions, revealed);
  }
  // The program's own families, so bold and mentions find "medium" and "regular".
  tk::Fonts fonts{theme::font_definitions(std::nullopt)};
};

float block_height(const richtext::RichTextBlock& b) {
  return b.galley->rect.height();
}

TEST_F(RichTextTest, EmptyMessageHasNoBlocksAndNoHeight) {
  const auto out = layout("");
  EXPECT_TRUE(out.blocks.empty());
  EXPECT_EQ(out.height, 0.0f);
}

TEST_F(RichTextTest, BlocksOfLinesCodeAndQuotes) {
  const auto out = layout("a\n```py\nx = 1\n```\n> b\nc");
  ASSERT_EQ(out.blocks.size(), 4u);
  struct Want {
    BlockKind kind;
    // A code block has 4 above it, and so has the block that follows it; the plain line after the
    // quote has none.
    float top_space;
    std::string text;
  };
  const std::vector<Want> want = {{BlockKind::Plain, 0, "a"},
                                  {BlockKind::Code, 4, "x = 1"},
                                  {BlockKind::Quote, 4, "b"},
                                  {BlockKind::Plain, 0, "c"}};
  float height = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& b = out.blocks[i];
    EXPECT_EQ(b.kind, want[i].kind);
    EXPECT_EQ(b.top_space, want[i].top_space);
    EXPECT_EQ(b.galley->text(), want[i].text);
    EXPECT_FALSE(b.rtl);
    // The total must be the sum of the text heights and top spaces plus 20 for a code block, so a
    // change to one of these has to reach out.height as well.
    height += block_height(b) + b.top_space + (b.kind == BlockKind::Code ? 20.0f : 0.0f);
  }
  EXPECT_FLOAT_EQ(out.height, height);
  // Code is monospace at 13 in the text colour; a quote is drawn in the secondary colour.
  const auto& code = out.blocks[1].galley->job->sections.at(0).format;
  EXPECT_EQ(code.font, tk::FontId::monospace(13));
  EXPECT_EQ(code.color, theme::Palette::dark().text);
  EXPECT_EQ(out.blocks[2].galley->job->sections.at(0).format.color, theme::Palette::dark().text_dim);
}

TEST_F(RichTextTest, WrapWidths) {
  const std::string words = "one two three four five six seven eight nine ten";
  const auto plain = layout(words, 120);
  const auto quote = layout("> " + words, 120);
  const auto code = layout("```" + words + "```", 30);
  EXPECT_EQ(plain.blocks.at(0).galley->job->wrap.max_width, 120.0f);
  // A quote leaves its text 13 less than the given width: 120 - 13 = 107.
  EXPECT_EQ(quote.blocks.at(0).galley->job->wrap.max_width, 107.0f);
  EXPECT_EQ(code.blocks.at(0).galley->job->wrap.max_width, 40.0f);  // never below 40
  EXPECT_GT(plain.blocks.at(0).galley->rows.size(), 1u);
}

TEST_F(RichTextTest, EmojiOnlyMessagesAreLarge) {
  struct Case {
    const char* name;
    std::string text;
    float size;
    // Large text gets 1.2 times its size, 40 * 1.2 = 48, while size 15 has 22.
    float line_height;
  };
  const std::vector<Case> cases = {
      {"one emoji", "\U0001F600", 40, 48},
      {"three with skin tone", "\U0001F44D\U0001F3FD\U0001F600\U0001F600", 40, 48},
      {"four", "\U0001F600\U0001F600\U0001F600\U0001F600", 15, 22},
      {"with a letter", "\U0001F600 a", 15, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = layout(c.text);
    const auto& f = out.blocks.at(0).galley->job->sections.at(0).format;
    EXPECT_EQ(f.font.size, c.size);
    EXPECT_FLOAT_EQ(f.line_height.value_or(0), c.line_height);
  }
}

TEST_F(RichTextTest, TextFormats) {
  const auto p = theme::Palette::dark();
  CharStyle bold;
  bold.bold = true;
  CharStyle code;
  // Bold is set too, to show that code picks the font: monospace 13 instead of the medium family
  // at 15.
  code.code = code.bold = true;
  CharStyle link;
  link.link = 0;
  link.underline = true;
  CharStyle mention;
  mention.mention = 42;
  // Bold here and the quote flag in the table are both overruled: a mention keeps the regular
  // family and the full text colour.
  mention.bold = true;
  CharStyle spoiler;
  spoiler.spoiler = true;
  CharStyle strike;
  strike.strikethrough = strike.italic = true;

  struct Case {
    const char* name;
    CharStyle style;
    bool quote;
    bool revealed;
    tk::FontId font;
    tk::Color32 color;
    tk::Color32 background;
  };
  const tk::Color32 none = tk::Color32::kTransparent;
  // Premultiplied means the channels are already scaled by alpha: 0x33 is 51 of 255, a fifth, so
  // 51 in blue stands for a full 255.
  const tk::Color32 mention_bg = tk::Color32::from_rgba_premultiplied(15, 31, 51, 0x33);
  // A hidden spoiler has the same colour for text and background, which hides the words until it
  // is revealed.
  const std::vector<Case> cases = {
      {"plain", {}, false, false, tk::FontId::proportional(15), p.text, none},
      {"quote", {}, true, false, tk::FontId::proportional(15), p.text_dim, none},
      {"bold", bold, false, false, tk::FontId(15, tk::FontFamily::named("medium")), p.text, none},
      {"code replaces medium", code, false, false, tk::FontId::monospace(13), p.text, p.button},
      {"link", link, false, false, tk::FontId::proportional(15), p.link, none},
      {"mention", mention, true, false, tk::FontId(15, tk::FontFamily::named("regular")), p.text, mention_bg},
      {"hidden spoiler", spoiler, false, false, tk::FontId::proportional(15), p.text, p.text},
      {"revealed spoiler", spoiler, true, true, tk::FontId::proportional(15), p.text_dim, p.button},
      {"strike", strike, false, false, tk::FontId::proportional(15), p.text, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const richtext::RichTextContext ctx{p, 15.0f, c.revealed};
    const tk::TextFormat f = richtext::char_text_format(ctx, c.style, c.quote);
    EXPECT_EQ(f.font, c.font);
    EXPECT_EQ(f.color, c.color);
    EXPECT_EQ(f.background, c.background);
    EXPECT_EQ(f.line_height, 22.0f);
  }
  // Underline and strike take the colour set before the link's accent.
  const richtext::RichTextContext ctx{p, 15.0f, false};
  EXPECT_EQ(richtext::char_text_format(ctx, link, false).underline, (tk::Stroke{1.0f, p.text}));
  const auto s = richtext::char_text_format(ctx, strike, true);
  EXPECT_EQ(s.strikethrough, (tk::Stroke{1.0f, p.text_dim}));
  EXPECT_TRUE(s.italics);
}

TEST_F(RichTextTest, SectionsFollowStyleRuns) {
  const auto out = layout("a **b** c");
  const auto& job = *out.blocks.at(0).galley->job;
  // The markers are gone from the text, so the sections are "a ", "b" and " c", and the middle one
  // begins at byte 2 and ends at 3.
  ASSERT_EQ(job.sections.size(), 3u);
  EXPECT_EQ(
      job.text.substr(job.sections[1].byte_begin, job.sections[1].byte_end - job.sections[1].byte_begin),
      "b");
  EXPECT_EQ(job.sections[1].format.font.family, tk::FontFamily::named("medium"));

  EXPECT_EQ(layout("``").blocks.at(0).galley->text(), "``");
  // An empty list still lays out one blank.
  const auto blank = richtext::styled_chars_to_job({}, {}, false, std::nullopt);
  EXPECT_EQ(blank.text, " ");
  EXPECT_EQ(blank.sections.size(), 1u);
}

TEST_F(RichTextTest, MentionBlockCarriesItsClickRun) {
  const auto out = layout("hi @dana and @everyone");
  ASSERT_EQ(out.blocks.size(), 1u);
  EXPECT_EQ(out.blocks[0].galley->text(), "hi @Dana and @everyone");
  ASSERT_EQ(out.blocks[0].click_runs.size(), 1u);
  // Positions count the text with the name put in: "@Dana" takes characters 3 to 7, with 8 as the
  // open end. @everyone makes no run.
  EXPECT_EQ(out.blocks[0].click_runs[0].start, 3u);
  EXPECT_EQ(out.blocks[0].click_runs[0].end, 8u);
}

TEST_F(RichTextTest, RightToLeftLineWrapsIntoRightAlignedRows) {
  std::string line;
  for (int i = 0; i < 12; ++i) line += SHALOM " ";
  line += "@dana";
  const auto out = layout("```x```\n" + line, 150);
  ASSERT_GE(out.blocks.size(), 4u);  // the code block and at least three rows
  // Lays the same characters out at the same width in logical order, to learn how many rows the
  // wrap gives. Each of these rows must come back as a block of its own, after the one code block.
  const auto logical = fonts.layout(richtext::styled_chars_to_job(
      std::get<richtext::MarkupLine>(richtext::parse_markup(line, kMentions).items[0]).chars, {}, false,
      150.0f));
  ASSERT_EQ(out.blocks.size(), 1 + logical->rows.size());
  bool saw_mention = false;
  for (std::size_t i = 1; i < out.blocks.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& b = out.blocks[i];
    EXPECT_TRUE(b.rtl);
    EXPECT_EQ(b.kind, BlockKind::Plain);
    // Only the first row follows the code block, so the space of 4 appears once and not between
    // rows of one line.
    EXPECT_EQ(b.top_space, i == 1 ? 4.0f : 0.0f);
    const std::string& t = b.galley->text();
    EXPECT_FALSE(t.empty());
    EXPECT_NE(t.front(), ' ');
    // The blank at a wrap would end up at the left edge once the row is reversed, so both ends are
    // checked.
    EXPECT_NE(t.back(), ' ');
    EXPECT_EQ(b.galley->rows.size(), 1u);  // rows are laid out unwrapped
    for (const auto& r : b.click_runs) {
      saw_mention = true;
      // The neutral "@" takes the paragraph's direction and stands right of the name.
      EXPECT_EQ(t.substr(r.start, r.end - r.start), "Dana@");  // ASCII here, so bytes = characters
    }
  }
  // Without this the substring check above could pass by never running.
  EXPECT_TRUE(saw_mention);
  // The first row holds the line's first words, reversed for display.
  EXPECT_EQ(out.blocks[1].galley->text().substr(0, std::string(MOLASH).size()), MOLASH);
}

TEST_F(RichTextTest, LeftToRightLineWithHebrewIsReorderedButNotAligned) {
  std::string line = "start ";
  for (int i = 0; i < 8; ++i) line += "word " SHALOM " ";
  line += "end";
  const auto out = layout(line, 140);
  ASSERT_GT(out.blocks.size(), 1u);
  // The direction comes from the whole line, which starts with Latin letters, so a wrapped row is
  // not right-to-left even if it begins with Hebrew.
  for (const auto& b : out.blocks) EXPECT_FALSE(b.rtl);
  EXPECT_EQ(out.blocks[0].galley->text().substr(0, 5), "start");
}

TEST_F(RichTextTest, RightToLeftRowsMirrorBrackets) {
  const auto out = layout("(" SHALOM ")");
  ASSERT_EQ(out.blocks.size(), 1u);
  EXPECT_TRUE(out.blocks[0].rtl);
  // Reversing the characters alone would put ")" first and "(" last; mirroring swaps both signs,
  // so the row opens with "(" again.
  EXPECT_EQ(out.blocks[0].galley->text(), "(" MOLASH ")");
  EXPECT_EQ(bidi::to_visual("(" SHALOM ")"), out.blocks[0].galley->text());
}

TEST_F(RichTextTest, MirrorBracketsCopiesStyles) {
  std::vector<richtext::StyledChar> chars = {{U'(', {}}, {U'a', {}}, {U'>', {}}};
  chars[0].style.bold = true;
  // Entry i names the source character for display place i, so place 0 takes '>' and place 2 the
  // bold '('. The style travels with the character while the sign itself is swapped.
  const std::vector<std::size_t> order = {2, 1, 0};
  const auto mirrored = richtext::mirror_brackets(order, chars, true);
  ASSERT_EQ(mirrored.size(), 3u);
  EXPECT_EQ(mirrored[0].ch, U'<');
  EXPECT_EQ(mirrored[2].ch, U')');
  EXPECT_TRUE(mirrored[2].style.bold);
  EXPECT_EQ(richtext::mirror_brackets(order, chars, false)[0].ch, U'>');
}

TEST_F(RichTextTest, HostileMessagesLayOut) {
  const std::vector<std::string> cases = {
      std::string(20000, '*'),
      std::string(3000, '>') + SHALOM,
      "https://" + std::string(4000, 'a'),
      std::string(500, '\n'),
  };
  // Widths the message list may hand over while a window is tiny or not yet laid out.
  for (const float width : {300.0f, 0.0f, -5.0f, std::nanf("")}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(width);
      const auto out = layout(c, width);
      // Even 500 line feeds and nothing else must give blocks with some height, and so must a
      // width that is zero, negative or NaN.
      EXPECT_FALSE(out.blocks.empty());
      EXPECT_GT(out.height, 0.0f);
    }
  }
}

}  // namespace

namespace {

// Everything a row paints from a layout: blocks, their rows and each glyph's place.
bool same_layout(const RichTextLayout& a, const RichTextLayout& b) {
  // Compares floats exactly, as a reused layout has to paint the same and not just nearly so.
  // Sizes are checked before the loops, since an index taken from a must also be valid in b.
  if (a.height != b.height || a.blocks.size() != b.blocks.size()) return false;
  for (std::size_t i = 0; i < a.blocks.size(); ++i) {
    const auto &x = a.blocks[i], &y = b.blocks[i];
    if (x.kind != y.kind || x.rtl != y.rtl || x.top_space != y.top_space) return false;
    if (x.galley->rows.size() != y.galley->rows.size()) return false;
    for (std::size_t r = 0; r < x.galley->rows.size(); ++r) {
      const auto &rx = x.galley->rows[r], &ry = y.galley->rows[r];
      if (rx.glyphs.size() != ry.glyphs.size() || rx.rect.min != ry.rect.min || rx.rect.max != ry.rect.max)
        return false;
      for (std::size_t g = 0; g < rx.glyphs.size(); ++g)
        if (rx.glyphs[g].pos != ry.glyphs[g].pos || rx.glyphs[g].chr != ry.glyphs[g].chr) return false;
    }
  }
  return true;
}

}  // namespace

// A layout that says it holds from some width up is what a fresh layout gives at every width
// from there; one whose lines wrapped says nothing.
TEST_F(RichTextTest, LayoutThatHoldsAtWiderWidthsIsTheFreshOne) {
  struct Case {
    const char* name;
    std::string text;
    bool holds;
  } cases[] = {
      {"one short line", "hello **there** @dana", true},
      {"two lines and a quote", "first line\n> a quoted one\nlast", true},
      {"a short code block", "see\n```\nint x;\n```\nafter", true},
      {"a wide code block", "```\n" + std::string(60, 'x') + "\n```", true},
      {"right to left", SHALOM " " SHALOM " (1)", true},
      {"a line that wraps", std::string(40, 'w') + " " + std::string(40, 'v') + " " + std::string(40, 'u'),
       false},
  };
  constexpr float kFirst = 500.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto first = layout(c.text, kFirst);
    ASSERT_EQ(first.same_from_width.has_value(), c.holds);
    if (!first.same_from_width) continue;
    // The first layout was made at 500, so its range must include 500; a larger start would deny
    // the width it came from.
    EXPECT_LE(*first.same_from_width, kFirst);
    // The lowest width of the range is where a bound set too low shows first, as a line would wrap
    // there; the others stand for wider windows.
    for (const float w : {*first.same_from_width, *first.same_from_width + 3.0f, 640.0f, 1900.0f}) {
      SCOPED_TRACE(w);
      EXPECT_TRUE(same_layout(first, layout(c.text, w)));
    }
  }
}
