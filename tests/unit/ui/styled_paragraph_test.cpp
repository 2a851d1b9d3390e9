// Styled paragraphs: one galley for left-to-right text; right-to-left rows reordered, mirrored,
// trimmed and right-aligned with each piece's format kept.

#include "ui/styled_paragraph.hpp"

#include <gtest/gtest.h>

#include "i18n/translate.hpp"
#include "i18n/ui_language.hpp"
#include "tests/support/screen_harness.hpp"
#include "theme/fonts.hpp"

namespace {

// Two UTF-8 bytes make one letter, and the letters stand in reading order. A right-to-left row
// shows them last letter first, so the expected display text below spells the same byte pairs in
// reverse.
const std::string kShalom = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d";  // four letters
const std::string kAlef = "\xd7\x90";

class StyledParagraphTest : public ::testing::Test {
 protected:
  // Runs before each test body, so the theme's fonts are set by the time a test asks for a galley.
  void SetUp() override { theme::set_fonts(ctx_); }
  tk::Fonts& fonts() { return ctx_.fonts(); }
  static ui::StyledPiece piece(std::string text, tk::FontId font, tk::Color32 color) {
    return {std::move(text), tk::TextFormat::simple(std::move(font), color)};
  }
  const tk::Color32 red = tk::Color32::from_rgb(200, 0, 0);
  const tk::Color32 grey = tk::Color32::from_rgb(120, 120, 120);

 private:
  tk::Context ctx_;
};

TEST_F(StyledParagraphTest, EnglishIsOneGalleyAsWideAsItsWidestRow) {
  const auto p =
      ui::styled_paragraph(fonts(),
                           {piece("Heads up: ", theme::font_medium(14), red),
                            piece("this text wraps over rows", tk::FontId::proportional(14), grey)},
                           120);
  ASSERT_EQ(p.rows.size(), 1u);
  EXPECT_EQ(p.rows[0].offset, (tk::Vec2{0, 0}));
  EXPECT_GT(p.rows[0].galley->rows.size(), 1u);
  // The paragraph takes the width its text really uses, which may be less than the 120 allowed.
  // Right-to-left paragraphs instead report the whole wrap width.
  EXPECT_FLOAT_EQ(p.width, p.rows[0].galley->size().x);
  EXPECT_LE(p.width, 120.0f);
  EXPECT_FLOAT_EQ(p.height, p.rows[0].galley->size().y);
}

TEST_F(StyledParagraphTest, HebrewRowsStandRightAlignedInTheirPiecesFormats) {
  const std::string lead = kShalom + " " + kShalom + " ";
  std::string body;
  // Together with the lead this makes eight words, too many for one row of 150. Each word ends in
  // a space, so there is a space to trim wherever a row breaks.
  for (int i = 0; i < 6; ++i) body += kShalom + " ";
  const float wrap = 150;
  const auto p = ui::styled_paragraph(
      fonts(), {piece(lead, theme::font_medium(14), red), piece(body, tk::FontId::proportional(14), grey)},
      wrap);
  ASSERT_GE(p.rows.size(), 2u);
  EXPECT_EQ(p.width, wrap);
  // Running sum of the row heights. Each row must start exactly where the one before it ended,
  // with no gap between them.
  float y = 0;
  for (const auto& row : p.rows) {
    SCOPED_TRACE(row.galley->text());
    // Right alignment comes from the offset: a row 100 wide in a wrap of 150 has to start at 50.
    EXPECT_NEAR(row.offset.x + row.galley->size().x, wrap, 0.01f);
    EXPECT_EQ(row.offset.y, y);
    y += row.galley->size().y;
    // A space kept at either end would count towards the row's width and move the visible letters
    // off the edge.
    EXPECT_FALSE(row.galley->text().starts_with(" ") || row.galley->text().ends_with(" "));
  }
  // The first row shows the lead at its right: its last section is the medium one.
  const auto& first = p.rows[0].galley->job->sections;
  // With a single section, front and back would be the same one and the checks below could not
  // tell lead from body.
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first.back().format.font, theme::font_medium(14));
  EXPECT_EQ(first.back().format.color, red);
  EXPECT_EQ(first.front().format.color, grey);
}

TEST_F(StyledParagraphTest, BracketsAreMirroredSoTheyStillEncloseTheLetter) {
  const auto p = ui::styled_paragraph(
      fonts(), {piece(kShalom + " (" + kAlef + ")", tk::FontId::proportional(14), grey)}, 400);
  ASSERT_EQ(p.rows.size(), 1u);
  // Reading order is word, space, "(", letter, ")". Reversal alone would give ")", letter, "(",
  // with both brackets facing outwards; swapping each for its mirror image makes them enclose the
  // letter again.
  EXPECT_EQ(p.rows[0].galley->text(), "(" + kAlef + ") \xd7\x9d\xd7\x95\xd7\x9c\xd7\xa9");
}

TEST_F(StyledParagraphTest, ARowOfSpacesIsEmptyButKeepsItsHeight) {
  tk::PaintRecord rec;
  const auto p = ui::styled_paragraph(
      fonts(), {piece(kShalom + "\n   \n" + kShalom, tk::FontId::proportional(14), grey)}, 400);
  ASSERT_EQ(p.rows.size(), 3u);
  // The three spaces are trimmed to nothing, yet the row stays in the list, so the third row is
  // still placed below it.
  EXPECT_TRUE(p.rows[1].galley->is_empty());
  EXPECT_GT(p.rows[2].offset.y, p.rows[1].offset.y);
  EXPECT_FLOAT_EQ(p.height, p.rows[2].offset.y + p.rows[2].galley->size().y);
  ui::paint_positioned_galleys(p, tk::Painter(rec, tk::Rect::everything()), 10, 20);
  ASSERT_EQ(rec.texts().size(), 2u) << "the empty row is not painted";
  // Recorded text 1 belongs to paragraph row 2, as row 1 painted nothing. Its top is the y of 20
  // passed to the painter plus the row's own offset.
  EXPECT_EQ(rec.texts()[1].rect.min.y, 20 + p.rows[2].offset.y);
}

TEST_F(StyledParagraphTest, PiecesAreTranslatedOneByOne) {
  i18n::set_ui_hebrew(true);
  const auto translated = ui::translate_sections(
      {piece("Remove", tk::FontId::proportional(14), grey), piece("Cancel", theme::font_medium(14), red)});
  // Looked up while Hebrew is still on; after the switch back the same calls would no longer give
  // the Hebrew words.
  const std::string remove = i18n::translate("Remove"), cancel = i18n::translate("Cancel");
  const auto p = ui::styled_paragraph(
      fonts(),
      {piece("Remove", tk::FontId::proportional(14), grey), piece("Cancel", theme::font_medium(14), red)},
      300);
  // Switched back before the first ASSERT, since a failing ASSERT leaves the test at once and
  // would keep Hebrew on for the tests that follow.
  i18n::set_ui_hebrew(false);
  ASSERT_EQ(translated.size(), 2u);
  EXPECT_EQ(translated[0].text, remove);
  EXPECT_EQ(translated[1].text, cancel);
  EXPECT_EQ(translated[1].format.color, red);
  // Without this the comparisons above would also pass if the table had no entry and the English
  // came back unchanged.
  EXPECT_NE(remove, "Remove");
  EXPECT_EQ(p.width, 300.0f) << "the translations are Hebrew";
}

TEST(ReorderMirroredChars, AppendsInTheGivenOrderMirroringOnlyRightToLeft) {
  // The number beside each character has to travel with it through the reordering. The output
  // starts with an entry of its own to show that the call appends and does not clear.
  const std::vector<ui::PieceChar> table = {{U'(', 0}, {U'a', 1}, {U'\u00bb', 1}, {U'x', 2}};
  std::vector<ui::PieceChar> out{{U'z', 9}};
  // Index 2 gives the closing guillemet, which turns into the opening one, index 1 the unchanged
  // letter, and index 0 the bracket, which flips. Index 7 is past the four entries and is skipped.
  ui::reorder_mirrored_chars({2, 1, 0, 7}, table, true, out);
  EXPECT_EQ(out, (std::vector<ui::PieceChar>{{U'z', 9}, {U'\u00ab', 1}, {U'a', 1}, {U')', 0}}));
  out.clear();
  ui::reorder_mirrored_chars({0, 2}, table, false, out);
  EXPECT_EQ(out, (std::vector<ui::PieceChar>{{U'(', 0}, {U'\u00bb', 1}}));
}

TEST_F(StyledParagraphTest, ParagraphSeparatorsBreakTheRowInsteadOfBlankingIt) {
  const std::string shalom_shown = "\xd7\x9d\xd7\x95\xd7\x9c\xd7\xa9";  // in display order
  // CR LF is the case to watch: taken as two breaks it would give three rows with an empty one in
  // the middle.
  const std::pair<const char*, const char*> separators[] = {
      {"U+2029", "\u2029"}, {"U+0085", "\u0085"}, {"CR", "\r"}, {"CR LF", "\r\n"}, {"LF", "\n"}};
  for (const auto& [name, separator] : separators) {
    SCOPED_TRACE(name);
    const auto p = ui::styled_paragraph(
        fonts(), {piece(kShalom + separator + kShalom + " " + kAlef, tk::FontId::proportional(14), grey)},
        300);
    ASSERT_EQ(p.rows.size(), 2u) << "one break, whatever the separator";
    EXPECT_EQ(p.rows[0].galley->text(), shalom_shown);
    // The single letter is last in reading order, so it stands at the left of the shown row.
    EXPECT_EQ(p.rows[1].galley->text(), kAlef + " " + shalom_shown);
  }
}

}  // namespace
