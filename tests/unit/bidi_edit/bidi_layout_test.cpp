/*
 * Lays out text through bidi_layout and through the toolkit's plain layout with the same fonts,
 * font and wrap width, then compares the two galleys. The plain layout of the stored text is the
 * reference for rows, characters and heights; the plain layout of a hand-reversed string is the
 * reference for widths and painted vertices. Expected positions are therefore derived from
 * measured widths and the alignment width, not written down as pixels. Fonts must have begun a
 * frame before anything is laid out, which the fixture does for each test.
 */
#include "bidi_edit/layout/bidi_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "toolkit/layout_job.hpp"
#include "toolkit/text_edit.hpp"

namespace {

// The same four letters in stored order and in display order. They are macros so that they join
// with neighbouring literals, as in "(" MOLASH ")".
#define SHALOM "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"  // שלום
#define MOLASH "\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9"  // םולש

constexpr float kInf = std::numeric_limits<float>::infinity();
const tk::FontId kFont = tk::FontId::proportional(15.0f);
const tk::Color32 kColor = tk::Color32::from_rgb(236, 236, 236);

class BidiLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { fonts.begin_frame(1.0f); }
  // align is the width whose right edge right-to-left rows are pushed against; it is separate from
  // wrap, which only decides where rows break.
  std::shared_ptr<const tk::Galley> lay(const std::string& text, float wrap = kInf, float align = 300.0f) {
    return bidi::bidi_layout(fonts, text, kFont, kColor, wrap, align);
  }
  // Uses the same font and colour as lay(), so a difference between the two results comes from the
  // bidi step.
  std::shared_ptr<const tk::Galley> plain(const std::string& text, float wrap = kInf) {
    return fonts.layout(tk::LayoutJob::simple(text, kFont, kColor, wrap));
  }
  // Expects text already in display order and on a single line, since only row 0 is measured.
  float width_of(const std::string& display) {
    const auto g = plain(display);
    return g->rows.at(0).rect.max.x - g->rows.at(0).rect.min.x;
  }
  tk::Fonts fonts;
};

TEST_F(BidiLayoutTest, TextWithoutRightToLeftComesBackAsLaidOut) {
  for (const std::string text : {"", "hello world", "a\nb\n", "(x) [y] 123", "\U0001F600 emoji"}) {
    SCOPED_TRACE(text);
    // Both sides are shared pointers, so this compares identity, not content: the very galley the
    // toolkit hands out for an equal job must come back, without a copy.
    EXPECT_EQ(lay(text, 100.0f), plain(text, 100.0f));
  }
}

TEST_F(BidiLayoutTest, HebrewWordIsRightAlignedWithCursorsAtItsEnds) {
  const auto g = lay(SHALOM);
  ASSERT_EQ(g->rows.size(), 1u);
  const tk::Row& row = g->rows[0];
  ASSERT_EQ(row.glyphs.size(), 4u);
  const float w = width_of(MOLASH);
  const float a = 300.0f - w;
  // Before the first letter: the word's right end; after the last (the row's right bound): its left end.
  EXPECT_FLOAT_EQ(g->pos_from_cursor({0, false}).min.x, a + w);
  EXPECT_FLOAT_EQ(g->pos_from_cursor({4, false}).min.x, a);
  // The row's rect runs from the cursor's first position to its last, so for a right-to-left row
  // min.x is the right end, here 300, and max.x the left end, 300 - w. Taking max.x - min.x as the
  // width gives a negative number.
  EXPECT_FLOAT_EQ(row.rect.min.x, a + w);
  EXPECT_FLOAT_EQ(row.rect.max.x, a);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_LT(row.glyphs[i].pos.x, row.glyphs[i - 1].pos.x);
  EXPECT_EQ(row.glyphs[0].chr, U'\u05E9');  // glyphs stay in logical order
  // Unlike the row's rect, the galley's own rect keeps min.x on the left and max.x on the right.
  EXPECT_FLOAT_EQ(g->rect.min.x, a);
  EXPECT_FLOAT_EQ(g->rect.max.x, a + w);
  // The painted mesh is the display-order layout moved by the alignment offset.
  const auto display = plain(MOLASH);
  const auto& want = display->rows[0].visuals.mesh.vertices;
  ASSERT_EQ(row.visuals.mesh.vertices.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_FLOAT_EQ(row.visuals.mesh.vertices[i].pos.x, want[i].pos.x + a);
  EXPECT_EQ(row.visuals.glyph_vertex_end, want.size());
  EXPECT_EQ(g->num_vertices, want.size());
}

// Subtracting the word's width from an infinite or NaN alignment width would leave unusable
// positions. The offset falls back to 0 instead, which puts the left end at 0 and the right end at
// w.
TEST_F(BidiLayoutTest, InfiniteAlignmentWidthStartsAtZero) {
  const auto g = lay(SHALOM, kInf, kInf);
  const float w = width_of(MOLASH);
  EXPECT_FLOAT_EQ(g->rows.at(0).rect.max.x, 0.0f);
  EXPECT_FLOAT_EQ(g->rows.at(0).rect.min.x, w);
  EXPECT_FLOAT_EQ(g->rect.min.x, 0.0f);
  EXPECT_FLOAT_EQ(lay(SHALOM, kInf, std::nanf(""))->rows.at(0).rect.max.x, 0.0f);
  // A word wider than the alignment width is never pushed left of 0.
  EXPECT_FLOAT_EQ(lay(SHALOM, kInf, 1.0f)->rows.at(0).rect.max.x, 0.0f);
}

TEST_F(BidiLayoutTest, EachWrappedRowIsAlignedByItsOwnWidth) {
  const std::string text = SHALOM " " SHALOM " " SHALOM " " SHALOM " " SHALOM " " SHALOM " " SHALOM;
  // Row breaks come from the stored order. Each row then gets its own offset, 200 minus its width,
  // so the right ends line up while the left ends differ. The wrap width of 90 differs from 200,
  // so aligning to the wrong width would show.
  const auto logical = plain(text, 90.0f);
  ASSERT_GE(logical->rows.size(), 2u);
  const auto g = lay(text, 90.0f, 200.0f);
  ASSERT_EQ(g->rows.size(), logical->rows.size());
  for (std::size_t i = 0; i < g->rows.size(); ++i) {
    SCOPED_TRACE(i);
    const tk::Row& row = g->rows[i];
    EXPECT_FLOAT_EQ(row.rect.min.x, 200.0f);  // a + the row's own width
    EXPECT_LT(row.rect.max.x, 200.0f);
    EXPECT_EQ(row.rect.min.y, logical->rows[i].rect.min.y);
    EXPECT_EQ(row.glyphs.size(), logical->rows[i].glyphs.size());
  }
  EXPECT_NE(g->rows[0].rect.max.x, g->rows.back().rect.max.x);  // the last row is shorter
}

TEST_F(BidiLayoutTest, RowsWithoutHebrewFollowTheirParagraph) {
  // A row of digits inside a right-to-left paragraph is still right-aligned; a row of Latin
  // inside a left-to-right paragraph stays as laid out.
  const std::string rtl = SHALOM " " SHALOM " 12345678901234567890 1234567890123";
  const auto rtl_logical = plain(rtl, 80.0f);
  const auto rtl_g = lay(rtl, 80.0f, 250.0f);
  ASSERT_GE(rtl_g->rows.size(), 2u);
  const tk::Row& digits = rtl_g->rows.back();
  EXPECT_FLOAT_EQ(digits.rect.min.x, 250.0f);
  // Digits read left to right, so the first one is at the row's left end. The row is wrapped at
  // 80, hence an x above 100 proves that it was shifted.
  EXPECT_GT(digits.glyphs.at(0).pos.x, 100.0f);

  const std::string ltr = "alpha beta gamma delta " SHALOM;
  const auto ltr_logical = plain(ltr, 80.0f);
  const auto ltr_g = lay(ltr, 80.0f, 250.0f);
  ASSERT_GE(ltr_g->rows.size(), 2u);
  const tk::Row& first = ltr_g->rows.front();
  ASSERT_EQ(first.glyphs.size(), ltr_logical->rows.front().glyphs.size());
  // Compared exactly, not with a float tolerance: such a row must keep the toolkit's own numbers.
  for (std::size_t i = 0; i < first.glyphs.size(); ++i)
    EXPECT_EQ(first.glyphs[i].pos.x, ltr_logical->rows.front().glyphs[i].pos.x);
  EXPECT_EQ(first.rect, ltr_logical->rows.front().rect);
}

TEST_F(BidiLayoutTest, LeftToRightLineMirrorsTheHebrewRunOnly) {
  const std::string text = "abc " SHALOM " def";
  const auto logical = plain(text);
  const auto g = lay(text);
  ASSERT_EQ(g->rows.size(), 1u);
  const tk::Row& row = g->rows[0];
  EXPECT_EQ(row.rect.min.x, 0.0f);
  for (std::size_t i : {0u, 1u, 2u}) EXPECT_FLOAT_EQ(row.glyphs[i].pos.x, logical->rows[0].glyphs[i].pos.x);
  // Within the Hebrew run the first letter stands rightmost.
  EXPECT_GT(row.glyphs[4].pos.x, row.glyphs[7].pos.x);
  EXPECT_FLOAT_EQ(row.glyphs[4].pos.x, logical->rows[0].glyphs[8].pos.x);  // its right edge meets the blank
}

// A line feed ends the paragraph, so direction is decided anew for each line: the first row keeps
// the plain positions while the second is pushed to 300.
TEST_F(BidiLayoutTest, LineFeedThenHebrew) {
  const std::string text = "hello\n" SHALOM;
  const auto logical = plain(text);
  const auto g = lay(text);
  ASSERT_EQ(g->rows.size(), 2u);
  EXPECT_EQ(g->rows[0].rect, logical->rows[0].rect);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(g->rows[0].glyphs[i].pos.x, logical->rows[0].glyphs[i].pos.x);
  EXPECT_FLOAT_EQ(g->rows[1].rect.min.x, 300.0f);
  // An empty first line stays untouched too.
  const auto e = lay("\n" SHALOM);
  ASSERT_EQ(e->rows.size(), 2u);
  EXPECT_EQ(e->rows[0].rect, plain("\n" SHALOM)->rows[0].rect);
  EXPECT_FLOAT_EQ(e->rows[1].rect.min.x, 300.0f);
}

TEST_F(BidiLayoutTest, BracketsArePaintedMirrored) {
  const auto g = lay("(" SHALOM ")");
  const auto display = plain("(" MOLASH ")");
  const tk::Row& row = g->rows.at(0);
  const float a = 300.0f - width_of("(" MOLASH ")");
  const auto& want = display->rows.at(0).visuals.mesh.vertices;
  ASSERT_EQ(row.visuals.mesh.vertices.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_FLOAT_EQ(row.visuals.mesh.vertices[i].pos.x, want[i].pos.x + a);
    // Texture coordinates tell which glyph image is painted. Equal positions alone would not
    // reveal an unmirrored bracket.
    EXPECT_EQ(row.visuals.mesh.vertices[i].uv, want[i].uv);
  }
  // The typed "(" is the rightmost glyph; its cursor stands at the row's right end.
  EXPECT_FLOAT_EQ(row.glyphs[0].pos.x, row.rect.min.x);
}

TEST_F(BidiLayoutTest, BrokenUtf8KeepsOneGlyphPerCharacter) {
  // Five characters: shin, a stray FF, the lead byte D7 without its continuation, a blank and x.
  // Cursor positions count characters, so both layouts must agree on the number.
  const std::string text = "\xD7\xA9\xFF\xD7 x";
  const auto g = lay(text);
  EXPECT_EQ(g->char_count(), plain(text)->char_count());
}

TEST_F(BidiLayoutTest, FieldLayouterInTheEditor) {
  std::string value = SHALOM;
  tk::TextEditMemory memory;
  auto edit = tk::TextEdit::singleline(value)
                  .id(tk::Id("he"))
                  .layouter(bidi::bidi_text_field_layouter(kColor, 180.0f));
  std::vector<tk::Event> events;
  tk::TextEditInput in{fonts, memory, &events, true, {0.0f, 0.0f}, std::nullopt};
  const auto out = edit.run(in);
  ASSERT_TRUE(out.galley);
  EXPECT_FLOAT_EQ(out.galley->rows.at(0).rect.min.x, 180.0f);
  // A password field keeps the toolkit's own layout.
  auto pw = tk::TextEdit::singleline(value)
                .id(tk::Id("pw"))
                .password(true)
                .layouter(bidi::bidi_text_field_layouter(kColor, 180.0f));
  // The same layouter with width 180 is installed, so a row starting at 0 shows that it had no
  // effect on the masked text.
  const auto pout = pw.run(in);
  EXPECT_EQ(pout.galley->rows.at(0).rect.min.x, 0.0f);
}

// The editor relies on the logical structure staying as the toolkit laid it out: the same rows
// with the same characters, only their x and their painting replaced.
TEST_F(BidiLayoutTest, MixedTextsKeepTheLogicalStructure) {
  const std::vector<std::string> pieces = {
      "a",    "Z", " ", "\n", "1", "(", ")", "[", SHALOM, "\xD8\xB3", "\xF0\x9F\x98\x80", ".", "\xE2\x80\x8F",
      "\xFF", "\t"};
  // The fixed seed gives the same texts on every run, so a failing round can be repeated.
  std::mt19937 rng(12);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int n = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
    // Every third round does not wrap; the others wrap at 30 to 229. Every fifth round has no
    // finite alignment width, so over the 300 rounds the two settings meet in all combinations.
    const float wrap = round % 3 == 0 ? kInf : 30.0f + static_cast<float>(rng() % 200);
    SCOPED_TRACE(text);
    const auto logical = plain(text, wrap);
    const auto g = lay(text, wrap, round % 5 == 0 ? kInf : 250.0f);
    ASSERT_EQ(g->rows.size(), logical->rows.size());
    EXPECT_EQ(g->char_count(), logical->char_count());
    for (std::size_t r = 0; r < g->rows.size(); ++r) {
      const tk::Row& row = g->rows[r];
      ASSERT_EQ(row.glyphs.size(), logical->rows[r].glyphs.size());
      EXPECT_EQ(row.ends_with_newline, logical->rows[r].ends_with_newline);
      EXPECT_EQ(row.rect.min.y, logical->rows[r].rect.min.y);
      for (std::size_t i = 0; i < row.glyphs.size(); ++i) {
        EXPECT_EQ(row.glyphs[i].chr, logical->rows[r].glyphs[i].chr);
        EXPECT_TRUE(std::isfinite(row.glyphs[i].pos.x));
        // Unwrapped rows can be wider than the 250 alignment width. Their offset must stop at 0,
        // or glyphs would leave the left edge.
        EXPECT_GE(row.glyphs[i].pos.x, 0.0f);
      }
      EXPECT_LE(row.visuals.glyph_vertex_end, row.visuals.mesh.vertices.size());
    }
  }
}

}  // namespace
