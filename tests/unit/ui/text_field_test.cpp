// The single-line field and the translated galleys: arrows in right-to-left lines, clicks to the
// nearest shown boundary, hint, masking, truncation and the choice of layout.

#include "ui/text_field.hpp"

#include <gtest/gtest.h>

#include "bidi_edit/bidi_display.hpp"
#include "bidi_edit/layout/bidi_layout.hpp"
#include "i18n/ui_language.hpp"
#include "tests/support/screen_harness.hpp"
#include "toolkit/layout_job.hpp"
#include "ui/translated_text.hpp"
#include "ui/widget_key.hpp"

namespace {

using screentest::Frames;

// Nine characters, the space included, in seventeen bytes. Cursor indices in these tests count
// characters, not bytes.
const std::string kHebrew = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d";  // two words
const tk::Rect kField({40, 40}, {340, 84});

tk::TextEditState with_cursor(std::size_t index) {
  tk::TextEditState s;
  s.cursor = tk::CursorRange::one(index);
  return s;
}

// Takes key events in queue order without looking at whether they are presses or releases, so one
// full keystroke counts twice.
std::vector<tk::Key> arrow_keys(tk::Context& ctx) {
  std::vector<tk::Key> out;
  for (const auto& e : ctx.input().events()) {
    if (const auto* k = std::get_if<tk::ev::Key>(&e)) out.push_back(k->key);
  }
  return out;
}

TEST(ArrowSwap, OnlyInAFocusedRightToLeftLine) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t cursor;
    bool focused;
    bool swapped;
  };
  // Direction belongs to the line that holds the cursor and follows that line's first strong
  // character. "hello" and its line break fill indices 0 to 5, so index 2 is in the English line
  // and index 8 is two characters into the Hebrew one. In the "abc " case the cursor stands among
  // Hebrew letters, but the line still counts as left to right.
  const Case cases[] = {
      {"Hebrew line", kHebrew, 2, true, true},
      {"English line", "hello world", 2, true, false},
      {"Latin first strong character", "abc " + kHebrew, 6, true, false},
      {"cursor in the English first line", "hello\n" + kHebrew, 2, true, false},
      {"cursor in the Hebrew second line", "hello\n" + kHebrew, 8, true, true},
      {"not focused", kHebrew, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frames f;
    const tk::Id id = ui::WidgetKey("edit").id();
    // Cursor and focus are stored under the id later handed to the swap, which has only that id
    // and the text to go by.
    with_cursor(c.cursor).store(f.ctx().text_edit_memory(), id);
    if (c.focused) f.ctx().memory().request_focus(id);
    f.key(tk::Key::ArrowLeft);
    // The release of the same arrow. It has to be swapped along with its press, or a press of one
    // key would be followed by the release of another.
    f.key(tk::Key::ArrowLeft, false);
    f.key(tk::Key::ArrowRight);
    f.key(tk::Key::A);
    // Lives outside the callback so that it gathers the keys of all the frames the callback runs
    // in.
    std::vector<tk::Key> keys;
    f.frame_ui([&](tk::Ui& ui) {                         // a keystroke per frame
      ui.interact(kField, id, tk::Sense::text_field());  // the field, which keeps the focus
      // The swap rewrites the queued events themselves, so it has to run before whatever reads
      // them; here that is the loop on the next line.
      ui::swap_arrows_if_rtl(ui, id, c.text);
      for (tk::Key k : arrow_keys(ui.ctx())) keys.push_back(k);
    });
    // Left pressed, left released, right pressed, then A. A swapped line turns each arrow round,
    // while A stays the same in both lists.
    const auto want =
        c.swapped ? std::vector{tk::Key::ArrowRight, tk::Key::ArrowRight, tk::Key::ArrowLeft, tk::Key::A}
                  : std::vector{tk::Key::ArrowLeft, tk::Key::ArrowLeft, tk::Key::ArrowRight, tk::Key::A};
    EXPECT_EQ(keys, want);
  }
}

TEST(TextField, TheLeftArrowMovesLeftOnTheScreenInHebrew) {
  struct Case {
    std::string text;
    bool password;
    // In the Hebrew line the next character lies to the left, so Left goes from 2 to 3; in English
    // it goes from 2 to 1.
    std::size_t after;  // cursor index after Left from index 2
  };
  // A masked field shows its bullets left to right, so there Left goes back in the text.
  for (const Case& c : {Case{kHebrew, false, 3}, Case{"hello world", false, 1}, Case{kHebrew, true, 1},
                        Case{"hello world", true, 1}}) {
    SCOPED_TRACE(c.text + (c.password ? " (password)" : ""));
    Frames f;
    std::string text = c.text;
    // Built from the same key as the last argument of the field, so that the cursor and focus set
    // here reach that field.
    const tk::Id id = ui::WidgetKey("name").id();
    auto draw = [&](tk::Ui& ui) {
      ui::bidi_text_field(ui, kField, text, "Your name", f.palette(), c.password, "name");
    };
    // Draws the field once before its cursor and focus are set from outside; the arrow is then
    // handled in the second frame.
    f.frame_ui(draw);
    with_cursor(2).store(f.ctx().text_edit_memory(), id);
    f.ctx().memory().request_focus(id);
    f.key(tk::Key::ArrowLeft);
    f.frame_ui(draw);
    const auto* state = f.ctx().text_edit_memory().find(id);
    ASSERT_TRUE(state && state->cursor);
    EXPECT_EQ(state->cursor->primary.index, c.after);
  }
}

TEST(NearestBoundary, ByShownPositionBelowTheRowsAndPastTheEnd) {
  tk::Context ctx;
  theme::set_fonts(ctx);
  // An unlimited width keeps the whole text in one row, so the index of a glyph is also the index
  // of its character.
  const auto g = bidi::bidi_layout(ctx.fonts(), kHebrew, tk::FontId::proportional(15), tk::Color32::kWhite,
                                   std::numeric_limits<float>::infinity());
  ASSERT_EQ(g->rows.size(), 1u);
  const auto& row = g->rows[0];
  // One glyph for each character, the space included. The glyphs are kept in reading order
  // although their positions run from right to left.
  ASSERT_EQ(row.glyphs.size(), 9u);
  const float mid_y = row.rect.center().y;
  // The first character of the Hebrew text is shown at the right: its glyph lies right of the last's.
  EXPECT_GT(row.glyphs[0].pos.x, row.glyphs[8].pos.x);
  for (std::size_t i = 0; i < row.glyphs.size(); ++i) {
    SCOPED_TRACE(i);
    // The boundary before character i is where glyph i is positioned, and a point 0.3 to its right
    // must still pick it. The next check comes from the other side and from 40 below the row,
    // where only x may decide.
    EXPECT_EQ(ui::nearest_boundary(*g, {row.glyphs[i].pos.x + 0.3f, mid_y}), i);
    EXPECT_EQ(ui::nearest_boundary(*g, {row.glyphs[i].pos.x - 0.3f, row.rect.max.y + 40}), i)
        << "below all rows: the last row";
  }
  // A right-to-left row ends at its left: the row's end candidate is where its last glyph stops.
  EXPECT_EQ(ui::nearest_boundary(*g, {g->rect.min.x - 50, mid_y}), row.glyphs.size()) << "past the row's end";
  // The opposite of a Latin row: here the far right is index 0, while for "abc" below it is index
  // 3.
  EXPECT_EQ(ui::nearest_boundary(*g, {g->rect.max.x + 50, mid_y}), 0u) << "past its start";
  const auto latin = ctx.fonts().layout(
      tk::LayoutJob::simple_singleline("abc", tk::FontId::proportional(15), tk::Color32::kWhite));
  EXPECT_EQ(ui::nearest_boundary(*latin, {latin->rect.max.x + 50, 5}), 3u) << "past the right edge";
  // A default galley has no rows to search, and the answer is then index 0.
  const tk::Galley empty_layout;
  EXPECT_EQ(ui::nearest_boundary(empty_layout, {5, 5}), 0u);
}

TEST(TextField, AClickInAHebrewFieldPlacesTheCursorAtTheShownBoundary) {
  Frames f;
  std::string text = kHebrew;
  // Replaced on each frame. The galley and its position from the first frame are what the click
  // point is worked out from.
  tk::TextEditOutput out;
  auto draw = [&](tk::Ui& ui) { out = ui::bidi_text_field(ui, kField, text, "", f.palette(), false, "he"); };
  f.frame_ui(draw);
  ASSERT_TRUE(out.galley);
  const auto& row = out.galley->rows.at(0);
  // Click just right of the glyph of character 2, as shown.
  const tk::Vec2 at = out.galley_pos + tk::Vec2{row.glyphs[2].pos.x + 0.4f, row.rect.center().y};
  // Move, press and release each get a frame of their own, so the field sees the pointer arrive
  // before the button goes down and sees it down before it comes up.
  f.move(at);
  f.frame_ui(draw);
  f.press();
  f.frame_ui(draw);
  f.release();
  f.frame_ui(draw);
  f.frame_ui(draw);
  const auto* state = f.ctx().text_edit_memory().find(ui::WidgetKey("he").id());
  ASSERT_TRUE(state && state->cursor);
  EXPECT_EQ(state->cursor->primary.index, 2u);
  // Press and release at one point leave a bare cursor and no selection.
  EXPECT_TRUE(state->cursor->is_empty());
}

TEST(TextField, FrameHintFocusAndRightAlignedHebrew) {
  Frames f;
  std::string text;
  tk::TextEditOutput out;
  auto draw = [&](tk::Ui& ui) {
    out = ui::bidi_text_field(ui, kField, text, "Email", f.palette(), false, "mail");
  };
  i18n::set_ui_hebrew(true);
  f.frame_ui(draw);
  // Hebrew is needed only for the frame that draws the hint, and it is off again before an ASSERT
  // can end the test early.
  i18n::set_ui_hebrew(false);
  const auto rects = f.record().all<tk::RectShape>();
  ASSERT_GE(rects.size(), 2u);
  // Shapes are recorded in painting order: the filled card first, then the border over it.
  EXPECT_EQ(rects[0].rect, kField);
  EXPECT_EQ(rects[0].fill, f.palette().card);
  EXPECT_EQ(rects[0].rounding, 10.0f);
  EXPECT_EQ(rects[1].stroke.color, f.palette().border);
  ASSERT_TRUE(out.hint_galley);
  EXPECT_TRUE(text.empty()) << "the hint never counts as text";

  // The text is set together with the focus, so the next frame shows both the focus border and the
  // Hebrew line in place of the hint.
  f.ctx().memory().request_focus(ui::WidgetKey("mail").id());
  text = kHebrew;
  f.frame_ui(draw);
  EXPECT_EQ(f.record().all<tk::RectShape>()[1].stroke.color, f.palette().border_focus);
  ASSERT_TRUE(out.galley);
  // The galley's rectangle is relative to its own position, so the two are added to get a window
  // coordinate. The field ends at 340, and the insets of 12 and 4 put the expected edge at 324.
  const float right = out.galley_pos.x + out.galley->rect.max.x;
  EXPECT_NEAR(right, kField.right() - 12 - 4, 1.0f) << "a right-to-left line stands at the right edge";
}

TEST(TextField, APasswordStaysMaskedInTheToolkitsLayout) {
  Frames f;
  std::string text = kHebrew;
  f.frame_ui([&](tk::Ui& ui) { ui::bidi_text_field(ui, kField, text, "Password", f.palette(), true, "pw"); });
  bool masked = false;
  for (const auto& t : f.record().texts()) {
    // All the Hebrew letters of this text start with this byte, so looking for it alone finds any
    // one of them.
    EXPECT_EQ(t.text.find("\xd7"), std::string::npos) << "no Hebrew letter is painted";
    // The three bytes are the bullet character. One painted text holding it is enough, whatever
    // else the frame paints.
    masked |= t.text.find("\xe2\x80\xa2") != std::string::npos;
  }
  EXPECT_TRUE(masked);
  // Masking changes only what is shown; the caller's string keeps the real text.
  EXPECT_EQ(text, kHebrew);
}

TEST(TranslatedGalleys, TruncationAndLayoutChoice) {
  tk::Context ctx;
  theme::set_fonts(ctx);
  const tk::FontId font = tk::FontId::proportional(14);
  // The width asked for is 4, below the floor of 10 that the cut uses, so the check allows 10 plus
  // half a point.
  const auto narrow =
      ui::visual_truncated_galley(ctx.fonts(), "A long group name", font, tk::Color32::kWhite, 4);
  EXPECT_LE(narrow->size().x, 10.5f) << "cut at 10 at least";
  EXPECT_TRUE(narrow->elided);
  const auto fits = ui::visual_truncated_galley(ctx.fonts(), "Hi", font, tk::Color32::kWhite, 200);
  EXPECT_FALSE(fits->elided);
  // An ellipsis would be a third glyph.
  EXPECT_EQ(fits->rows.at(0).glyphs.size(), 2u) << "no ellipsis";

  const auto english = ui::translated_bidi_galley(ctx.fonts(), "one two three four five six seven eight",
                                                  font, tk::Color32::kWhite, 80);
  EXPECT_GT(english->rows.size(), 2u) << "wrapped at the wrap width";
  EXPECT_LE(english->size().x, 80.5f);

  // This call takes no wrap width, so the line break in the text is the only thing that can start
  // a second row.
  const auto plain = ui::translated_galley(ctx.fonts(), "one\ntwo", font, tk::Color32::kWhite);
  EXPECT_EQ(plain->rows.size(), 2u) << "a line break still starts a row";
}

TEST(TranslatedGalleys, RightToLeftTextIsCutAtItsEndInReadingOrder) {
  tk::Context ctx;
  theme::set_fonts(ctx);
  const tk::FontId font = tk::FontId::proportional(14);
  std::string long_hebrew;
  // Twenty copies are far wider than the widths of 120 and 4 used with them, so those cases have
  // to be cut.
  for (int i = 0; i < 20; ++i) long_hebrew += kHebrew + " ";
  struct Case {
    const char* name;
    std::string text;
    float width;
    bool cut;
    // The cut takes away the end in reading order, which is the left side, so the right end must
    // still show the first word. When only the ellipsis fits, the row both starts and ends with
    // it. Text with a second line counts as cut even if its first line fits in full, since one row
    // is all that is kept.
    std::string ends_with;  // display order: the reading start stands at the right end
  } cases[] = {
      {"fits", kHebrew, 300, false, bidi::to_visual(kHebrew)},
      {"too long", long_hebrew, 120, true, "\xd7\x9d\xd7\x95\xd7\x9c\xd7\xa9"},
      {"a second line is cut off", kHebrew + "\n" + kHebrew, 300, true, bidi::to_visual(kHebrew)},
      {"nothing fits but the ellipsis", long_hebrew, 4, true, "\xe2\x80\xa6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto g = ui::visual_truncated_galley(ctx.fonts(), c.text, font, tk::Color32::kWhite, c.width);
    ASSERT_EQ(g->rows.size(), 1u);
    // The same floor of 10 applies here, so the case with a width of 4 is measured against 10.5.
    EXPECT_LE(g->size().x, std::max(c.width, 10.0f) + 0.5f);
    EXPECT_EQ(g->elided, c.cut);
    // The ellipsis stands at the left exactly when something was cut; an uncut row must not have
    // one.
    EXPECT_EQ(g->text().starts_with("\xe2\x80\xa6"), c.cut) << g->text();
    EXPECT_TRUE(g->text().ends_with(c.ends_with)) << g->text();
  }
}

}  // namespace
