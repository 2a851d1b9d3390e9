/*
 * Lays out text with the real fonts and checks the galleys that result: row breaks, glyph
 * positions, meshes, cursor mapping, and how the layout cache and glyph atlas age. The fixture's
 * helpers lay out jobs without the cache, so measuring a width leaves no entry behind. Wrap widths
 * are measured from sample strings instead of being written as numbers, which keeps the expected
 * breaks tied to the font in use.
 */
#include "toolkit/text_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "toolkit/fonts.hpp"
#include "toolkit/galley.hpp"

namespace {

// As a wrap width this means that rows end only at line feeds.
constexpr float kInf = std::numeric_limits<float>::infinity();
const tk::FontId kFont = tk::FontId::proportional(15.0f);

// Encodes one code point as UTF-8 so that glyphs can be compared with string literals. It does not
// check its argument, which must be a valid code point.
std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    // The top five bits go in the first byte and the low six in the second: U+05E9 gives 0x17 and
    // 0x29, hence D7 A9.
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+FFFD splits into F, 3F and 3D, which gives EF BF BD, the replacement seen in the
    // broken-text test.
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  } else {
    // U+1F600 splits into 0, 1F, 18 and 0, which gives F0 9F 98 80.
    s += char(0xF0 | (c >> 18));
    s += char(0x80 | ((c >> 12) & 0x3F));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}

// Rebuilds each row's text from its glyphs. Line feeds have no glyph and so do not appear, while
// an added ellipsis does.
std::vector<std::string> row_texts(const tk::Galley& g) {
  std::vector<std::string> out;
  for (const auto& row : g.rows) {
    std::string s;
    for (const auto& gl : row.glyphs) s += utf8(gl.chr);
    out.push_back(s);
  }
  return out;
}

std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  tk::for_each_code_point(s, [&](char32_t, std::size_t, std::size_t) { ++n; });
  return n;
}

// GoogleTest constructs the fixture anew for each test, so neither cached layouts nor atlas
// contents carry over from one test to the next.
class TextLayout : public ::testing::Test {
 protected:
  // Sets one pixel per point; a test that needs another scale begins a frame of its own.
  void SetUp() override { fonts.begin_frame(1.0f); }
  // The width of a text on one row, so that widths in the cases follow the real font.
  float width(const std::string& s) {
    return fonts.layout_uncached(tk::LayoutJob::simple_singleline(s, kFont, tk::Color32::kWhite))->size().x;
  }
  // Lays out text with the row limit and break rule of a case; break_anywhere allows a row to end
  // inside a word even where a space is available.
  std::shared_ptr<const tk::Galley> lay(std::string text, float wrap, std::size_t rows, bool anywhere) {
    tk::LayoutJob job = tk::LayoutJob::simple(std::move(text), kFont, tk::Color32::kWhite, wrap);
    job.wrap.max_rows = rows;
    job.wrap.break_anywhere = anywhere;
    return fonts.layout_uncached(std::move(job));
  }
  tk::Fonts fonts;
};

TEST_F(TextLayout, RowsOfTheTable) {
  constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
  struct Case {
    std::string text;
    std::string width_of;  // wrap at the width of this text (+0.01); empty: no wrapping
    std::size_t max_rows;
    bool anywhere;
    std::vector<std::string> rows;
    bool elided;
  };
  // A word wider than the wrap is split even when breaking anywhere is off, as the run of "a"
  // shows. A final line feed opens one more, empty row, and an empty text still has one row. When
  // rows are cut off, the last one kept ends in an ellipsis that must itself fit; with a limit of
  // 0 there is no row to carry it, but the galley still counts as elided.
  const std::vector<Case> cases = {
      {"Hello world", "", kAll, false, {"Hello world"}, false},
      {"Hello world", "Hello wor", kAll, false, {"Hello ", "world"}, false},
      {"Hello world", "Hello wor", kAll, true, {"Hello wor", "ld"}, false},
      {"aaaaaaaaaa", "aaa", kAll, false, {"aaa", "aaa", "aaa", "a"}, false},
      {"bb bbbbbbbb", "bbb", kAll, false, {"bb ", "bbb", "bbb", "bb"}, false},
      {"ab   cd", "ab", kAll, false, {"ab   ", "cd"}, false},  // spaces hang past the edge
      {"a\nb", "", kAll, false, {"a", "b"}, false},
      {"a\n", "", kAll, false, {"a", ""}, false},
      {"\n\n", "", kAll, false, {"", "", ""}, false},
      {"", "", kAll, false, {""}, false},
      {"a\xF0\x9F\x98\x80"
       "b",
       "",
       kAll,
       false,
       {"a\xF0\x9F\x98\x80"
        "b"},
       false},
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D",
       "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2",
       kAll,
       false,
       {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D"},
       false},
      {"one two three fourteen", "one two three\u2026", 1, false, {"one two three\u2026"}, true},
      {"abcdefgh", "abc\u2026", 1, true, {"abc\u2026"}, true},
      {"abc", "abcd", 1, true, {"abc"}, false},
      {"a\nb\nc", "", 2, false, {"a", "b\u2026"}, true},
      {"a\nb", "", 0, false, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " | " + c.width_of);
    // The small extra keeps float rounding from pushing the last glyph of an exact fit onto the
    // next row.
    const float wrap = c.width_of.empty() ? kInf : width(c.width_of) + 0.01f;
    auto g = lay(c.text, wrap, c.max_rows, c.anywhere);
    EXPECT_EQ(row_texts(*g), c.rows);
    EXPECT_EQ(g->elided, c.elided);
    // An elided galley has lost characters and may have gained an ellipsis, so its count need not
    // match the text.
    if (!c.elided) {
      // Every character is a glyph or a line feed, so cursor indices and text agree.
      EXPECT_EQ(g->char_count(), code_points(c.text));
    }
    // Tracks the bottom of the previous row: rows must start at 0 and stack without gaps or
    // overlaps.
    float y = 0.0f;
    for (const auto& row : g->rows) {
      EXPECT_FLOAT_EQ(row.rect.min.y, y);
      EXPECT_GT(row.rect.height(), 0.0f);
      y = row.rect.max.y;
      for (std::size_t i = 1; i < row.glyphs.size(); ++i)
        EXPECT_GE(row.glyphs[i].pos.x, row.glyphs[i - 1].pos.x);
      // Empty rows, such as the one after a final line feed, have no front glyph to look at.
      if (!row.glyphs.empty()) {
        EXPECT_FLOAT_EQ(row.glyphs.front().pos.x, 0.0f);
      }
    }
  }
}

TEST_F(TextLayout, LineFeedsMarkTheirRows) {
  // The width fits "cd e" but not "cd ef", so the second line wraps before "ef" and gives three
  // rows in all.
  auto g = lay("ab\ncd ef", width("cd e"), std::numeric_limits<std::size_t>::max(), false);
  ASSERT_EQ(g->rows.size(), 3u);
  EXPECT_TRUE(g->rows[0].ends_with_newline);
  EXPECT_FALSE(g->rows[1].ends_with_newline);  // a wrap, not a line feed
  EXPECT_FALSE(g->rows[2].ends_with_newline);
}

TEST_F(TextLayout, SectionsKeepTheirIndexSpacingAndDecorations) {
  tk::LayoutJob job;
  tk::TextFormat plain = tk::TextFormat::simple(kFont, tk::Color32::kWhite);
  tk::TextFormat fancy = plain;
  fancy.color = tk::Color32::from_rgb(255, 0, 0);
  fancy.background = tk::Color32::from_rgb(0, 0, 255);
  fancy.underline = tk::Stroke{1.0f, tk::Color32::kWhite};
  fancy.extra_letter_spacing = 2.0f;
  job.append("ab", 0.0f, plain);
  // The 5 points go before the section's first glyph, while the letter spacing set above widens
  // the glyphs' advances.
  job.append("cd", 5.0f, fancy);
  auto g = fonts.layout_uncached(job);
  ASSERT_EQ(g->rows.size(), 1u);
  const auto& glyphs = g->rows[0].glyphs;
  ASSERT_EQ(glyphs.size(), 4u);
  EXPECT_EQ(glyphs[1].section_index, 0u);
  EXPECT_EQ(glyphs[2].section_index, 1u);
  EXPECT_NEAR(glyphs[2].pos.x, glyphs[1].max_x() + 5.0f, 0.01f);  // leading space
  EXPECT_NEAR(glyphs[2].advance, fonts.glyph_width(kFont, U'c') + 2.0f, 0.5f);

  // At four vertices a quad, the background takes 0 to 3, the four glyphs 4 to 19 and the
  // underline 20 to 23. "cd" shares one background and one underline, not one for each glyph.
  const tk::RowVisuals& v = g->rows[0].visuals;
  // One background quad before the glyph quads, one underline after them.
  EXPECT_EQ(v.glyph_vertex_begin, 4u);
  EXPECT_EQ(v.glyph_vertex_end - v.glyph_vertex_begin, 4u * 4u);
  EXPECT_EQ(v.mesh.vertices.size(), v.glyph_vertex_end + 4u);
  EXPECT_EQ(v.mesh.vertices[0].color, fancy.background);
  EXPECT_EQ(v.mesh.vertices[v.glyph_vertex_begin].color, tk::Color32::kWhite);
  // The end index is exclusive, so the vertex before it belongs to "d".
  EXPECT_EQ(v.mesh.vertices[v.glyph_vertex_end - 1].color, fancy.color);
  EXPECT_EQ(g->num_vertices, v.mesh.vertices.size());
  EXPECT_EQ(g->num_indices, v.mesh.indices.size());
  // Glyph UVs address the atlas; the untextured quads sample its opaque patch.
  for (std::size_t i = v.glyph_vertex_begin; i < v.glyph_vertex_end; ++i) {
    EXPECT_GE(v.mesh.vertices[i].uv.x, 0.0f);
    EXPECT_LE(v.mesh.vertices[i].uv.x, 1.0f);
  }
  EXPECT_FLOAT_EQ(v.mesh.vertices[0].uv.x, fonts.atlas().white_u());
}

// Each glyph quad samples exactly its own bitmap: texels = points x pixels-per-point, with ink.
TEST_F(TextLayout, GlyphQuadsMapOntoTheirInkAtTheCurrentScale) {
  // Replaces the scale of 1 from SetUp, so that a mix-up of points and pixels shows as a factor of
  // two.
  fonts.begin_frame(2.0f);
  auto g = lay("Ag\xD7\x90\xF0\x9F\x98\x80", kInf, std::numeric_limits<std::size_t>::max(), false);
  const tk::GlyphAtlas& atlas = fonts.atlas();
  const tk::RowVisuals& v = g->rows.at(0).visuals;
  // A Latin capital, a letter with a descender, a Hebrew letter and an emoji: four glyphs, one
  // quad each.
  ASSERT_EQ(v.glyph_vertex_end - v.glyph_vertex_begin, 4u * 4u);
  for (std::size_t q = v.glyph_vertex_begin; q < v.glyph_vertex_end; q += 4) {
    SCOPED_TRACE(q);
    const tk::GalleyVertex& a = v.mesh.vertices[q];
    // The first and fourth vertices are opposite corners, so their differences give the quad's
    // width and height.
    const tk::GalleyVertex& b = v.mesh.vertices[q + 3];
    const float texels_w = (b.uv.x - a.uv.x) * atlas.width(), texels_h = (b.uv.y - a.uv.y) * atlas.height();
    EXPECT_NEAR(texels_w, (b.pos.x - a.pos.x) * 2.0f, 0.01f);
    EXPECT_NEAR(texels_h, (b.pos.y - a.pos.y) * 2.0f, 0.01f);
    int ink = 0;
    for (int y = int(a.uv.y * atlas.height()); y < int(b.uv.y * atlas.height()); ++y)
      for (int x = int(a.uv.x * atlas.width()); x < int(b.uv.x * atlas.width()); ++x)
        ink += atlas.alpha()[std::size_t(y) * atlas.width() + x] > 200;
    // Counts texels that are nearly opaque; a quad pointing at an empty part of the atlas would
    // find none.
    EXPECT_GT(ink, 10);
    // Quads stand on the baseline: every glyph here reaches above it.
    EXPECT_LT(a.pos.y, g->rows[0].glyphs[0].pos.y);
  }
}

TEST_F(TextLayout, BrokenUtf8BecomesOneReplacementPerByte) {
  // C3 starts a two-byte sequence but "(" cannot continue it, so C3 alone is replaced and the
  // bracket is kept. The cut-off emoji at the end gives three replacements, one for each of its
  // bytes.
  auto g = lay("a\xC3(\xF0\x9F\x98", kInf, std::numeric_limits<std::size_t>::max(), false);
  EXPECT_EQ(row_texts(*g), (std::vector<std::string>{"a\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}));
}

TEST_F(TextLayout, CursorPositionsRoundTrip) {
  auto g =
      lay("one two\nthree four five", width("three four"), std::numeric_limits<std::size_t>::max(), false);
  ASSERT_EQ(row_texts(*g), (std::vector<std::string>{"one two", "three four ", "five"}));
  // The upper bound is included because there is also a cursor position after the last character.
  for (std::size_t i = 0; i <= g->char_count(); ++i) {
    // At a wrap one index has two places, the end of one row and the start of the next; the flag
    // chooses between them.
    for (bool next : {false, true}) {
      SCOPED_TRACE(std::to_string(i) + (next ? " next" : ""));
      const tk::CCursor c{i, next};
      const tk::Rect r = g->pos_from_cursor(c);
      const tk::CCursor back = g->cursor_from_pos(r.center());
      EXPECT_EQ(back.index, i);
      // Comparing the rectangles as well proves that the cursor came back on the same row, which
      // the index alone cannot show at a wrap.
      EXPECT_EQ(g->pos_from_cursor(back), r);
    }
  }
  // Index 19 is both the end of "three four " and the start of "five".
  EXPECT_EQ(g->to_rcursor({19, false}), (tk::RCursor{1, 11}));
  // Row 1 starts at index 8, after the line feed, and holds 11 characters: 8 + 11 = 19.
  EXPECT_EQ(g->to_rcursor({19, true}), (tk::RCursor{2, 0}));
  // Below every row: the last row; left of everything: column 0; past the end: the end.
  EXPECT_EQ(g->cursor_from_pos({-5, 1000}).index, 19u);
  EXPECT_EQ(g->cursor_from_pos({1000, 1000}).index, g->char_count());
  // Above the rows, the first one is used; its end is 7, just before the line feed.
  EXPECT_EQ(g->cursor_from_pos({1000, -5}).index, 7u);
}

TEST_F(TextLayout, RowMovesKeepTheColumnPosition) {
  auto g = lay("abc\nabcdef\nab", kInf, std::numeric_limits<std::size_t>::max(), false);
  // The rows start at 0, 4 and 11, so index 6 is column 2, and the same x gives 2 in the row above
  // and 13 in the row below.
  const float x_after_b = g->pos_from_cursor({6, false}).min.x;  // row 1, after "ab"
  EXPECT_EQ(g->cursor_up_one_row({6, false}, x_after_b).index, 2u);
  EXPECT_EQ(g->cursor_down_one_row({6, false}, x_after_b).index, 13u);
  // From the long row's end down into a short row: its end, not past it.
  EXPECT_EQ(g->cursor_down_one_row({10, false}, g->pos_from_cursor({10, false}).min.x).index, 13u);
  // With no row above, the cursor goes to the start of the text; with none below, as in the next
  // check, it goes to the end.
  EXPECT_EQ(g->cursor_up_one_row({1, false}, 0).index, 0u);
  EXPECT_EQ(g->cursor_down_one_row({12, false}, 0).index, g->char_count());
  EXPECT_EQ(g->cursor_begin_of_row({8, false}).index, 4u);
  // The end of the row is 10, in front of its line feed; 11 would already be the next row.
  EXPECT_EQ(g->cursor_end_of_row({8, false}).index, 10u);
}

TEST_F(TextLayout, CacheSharesEqualJobsForOneFrame) {
  auto job = tk::LayoutJob::simple("cached", kFont, tk::Color32::kWhite, 100.0f);
  auto a = fonts.layout(job);
  auto b = fonts.layout(job);
  EXPECT_EQ(a.get(), b.get());
  job.wrap.max_width = 50.0f;
  // The wrap width is part of what makes jobs equal, so this adds a second entry. Holding on to
  // the first galley keeps its address from being reused, which would upset the comparison.
  EXPECT_NE(fonts.layout(job).get(), a.get());
  EXPECT_EQ(fonts.cached_layouts(), 2u);
  fonts.begin_frame(1.0f);
  // Touches just the 50-point job in this frame, so the 100-point one goes unused and is dropped
  // when the next frame begins.
  EXPECT_EQ(fonts.layout(job).get(), fonts.layout(job).get());  // used in the frame that ended
  fonts.begin_frame(1.0f);
  EXPECT_EQ(fonts.cached_layouts(), 1u);  // the other was not
  fonts.begin_frame(2.0f);
  EXPECT_EQ(fonts.cached_layouts(), 0u);  // a new scale lays out afresh
}

TEST_F(TextLayout, FullAtlasIsResetAndTheGalleyIsLaidOutAgain) {
  // Room for one alphabet at 20 points, not two.
  tk::Fonts small(tk::FontDefinitions::defaults(), 80);
  small.begin_frame(1.0f);
  const tk::FontId font = tk::FontId::proportional(20);
  auto job = tk::LayoutJob::simple_singleline("ABCDEFGHIJKLMNOPQRSTUVWXYZ", font, tk::Color32::kWhite);
  // Kept alive to the end of the test, so a new galley cannot land at the same address and look
  // like the old one.
  auto first = small.layout(job);
  const auto gen = small.atlas().generation();
  EXPECT_EQ(first->atlas_generation, gen);
  auto other =
      small.layout(tk::LayoutJob::simple_singleline("abcdefghijklmnopqrstuvwxyz", font, tk::Color32::kWhite));
  // An assertion, because the checks below mean nothing unless the second alphabet really
  // overflowed the atlas.
  ASSERT_GT(small.atlas().generation(), gen);
  // The galley that filled the atlas was laid out again into the fresh one.
  EXPECT_EQ(other->atlas_generation, small.atlas().generation());
  // A stale galley is not served again.
  auto again = small.layout(job);
  EXPECT_NE(again.get(), first.get());
  EXPECT_EQ(again->atlas_generation, small.atlas().generation());
}

// The atlas starts small and doubles as text needs room, each size a new generation; only at
// its largest does it start over at the same size.
TEST_F(TextLayout, AtlasGrowsBeforeItStartsOver) {
  // Hides the fixture's fonts with an instance whose atlas may grow to 1024 a side.
  tk::Fonts fonts(tk::FontDefinitions::defaults(), 1024);
  fonts.begin_frame(1.0f);
  EXPECT_EQ(fonts.atlas().width(), tk::GlyphAtlas::kInitialSide);
  std::vector<int> sides = {fonts.atlas().width()};
  std::string text;
  // Collects the 94 printable ASCII characters other than the space.
  for (char32_t c = 0x21; c < 0x7f; ++c) text.push_back(char(c));
  // Each size needs its own set of bitmaps, so the atlas keeps filling. The generation limit ends
  // the loop after a few changes instead of running through the remaining sizes.
  for (float size = 12.0f; size <= 96.0f && fonts.atlas().generation() < 8; size += 6.0f) {
    auto galley = fonts.layout(
        tk::LayoutJob::simple_singleline(text, tk::FontId::proportional(size), tk::Color32::kWhite));
    EXPECT_EQ(galley->atlas_generation, fonts.atlas().generation()) << "laid out again after a change";
    // Records a side only when it differs from the last, so starting over at the same size adds no
    // entry.
    if (fonts.atlas().width() != sides.back()) sides.push_back(fonts.atlas().width());
  }
  EXPECT_EQ(sides, (std::vector<int>{256, 512, 1024}));
  EXPECT_EQ(fonts.atlas().alpha().size(), std::size_t(1024) * 1024) << "one byte a texel";
  // A refused grow must also leave the atlas at its size, which the next check confirms.
  EXPECT_FALSE(fonts.atlas().grow()) << "at its largest";
  EXPECT_EQ(fonts.atlas().width(), 1024);
}

}  // namespace
