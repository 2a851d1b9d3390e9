/*
 * Draws a gallery page of sample messages, followed by a single-line Hebrew field and a multi-line
 * composer. Each sample is laid out into blocks, painted at absolute positions and then reserved
 * in the ui, so that the next item starts below it. The two editors write into the caller's
 * MarkupPageState, which must therefore outlive a single frame.
 */
#include "markup_page.hpp"

#include <vector>

#include "bidi_edit/layout/bidi_layout.hpp"
#include "richtext/rich_text.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "toolkit/area.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/text_edit.hpp"
#include "toolkit/widgets.hpp"

namespace screens {
namespace {

constexpr float kMessageWidth = 560.0f;

// The map is built on first use and lives until the program ends, so the returned reference stays
// valid. Its one entry lets @dana in the samples resolve to user 42.
const richtext::MentionMap& mentions() {
  static const richtext::MentionMap m = {{"dana", {42, "Dana Levi"}}};
  return m;
}

// Paints the blocks the way a message row does: quotes behind a bar, code on a faint card,
// right-to-left rows against the right edge.
void message(tk::Ui& ui, const theme::Palette& p, const std::string& text) {
  const auto layout = richtext::rich_text_job(ui.ctx().fonts(), text, kMessageWidth, p, mentions(), false);
  const tk::Vec2 origin = ui.cursor();
  float y = origin.y;
  for (const auto& b : layout.blocks) {
    y += b.top_space;
    const tk::Vec2 size = b.galley->size();
    float x = origin.x;
    if (b.kind == richtext::BlockKind::Code) {
      // The card is 20 points taller than its text, 10 above and 10 below. Code blocks then skip
      // the quote and right-to-left steps, so code stays left-aligned.
      const tk::Rect card = tk::Rect::from_min_size({x, y}, {kMessageWidth, size.y + 20});
      ui.painter().rect_filled(card, 8, p.button);
      ui.painter().galley({x + 12, y + 10}, b.galley, p.text);
      y += size.y + 20;
      continue;
    }
    if (b.kind == richtext::BlockKind::Quote) {
      ui.painter().rect_filled(tk::Rect::from_min_size({x, y}, {3, size.y}), 1.5f, p.text_faint);
      x += 13;
    }
    // Assigns x rather than adding to it, so a right-to-left quote drops the 13-point indent. A
    // galley 200 wide starts 360 points in and ends at the 560-point edge.
    if (b.rtl) x = origin.x + kMessageWidth - size.x;
    ui.painter().galley({x, y}, b.galley, p.text);
    y += size.y;
  }
  // Painting at absolute positions does not move the ui cursor, so the full width and summed
  // height are claimed here. Without this the next message would be painted over this one.
  ui.advance_past(tk::Rect({origin.x, origin.y}, {origin.x + kMessageWidth, y}));
  ui.add_space(10);
}

}  // namespace

void markup_page(tk::Ui& ui, const theme::Palette& p, MarkupPageState& state) {
  tk::label(ui, "Formatted messages", theme::font_medium(22), p.text);
  ui.add_space(8);
  const std::vector<std::string> messages = {
      "**Bold**, *italic*, __underlined__, ~~struck~~, `inline code` and a ||spoiler||, "
      "with a link https://example.com/a_b_c and @dana.",
      "> a quoted line\nand the answer below it",
      "```cpp\nint main() { return 0; }\n```",
      "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d @dana, **\xd7\x9e\xd7\x94 "
      "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9e\xd7\x9a**? "
      "(\xd7\xa0\xd7\xa4\xd7\x92\xd7\xa9\xd7\x99\xd7\x9d \xd7\x91-10)",
      "\xf0\x9f\x91\x8d\xf0\x9f\x8e\x89",
  };
  for (const auto& m : messages) message(ui, p, m);

  ui.add_space(6);
  const tk::Rect r =
      richtext::layout_translated(ui.painter(), ui.ctx().fonts(), ui.cursor(), tk::Align2::left_top(),
                                  "Hebrew field", theme::font_medium(14), p.text_dim);
  // The label was painted at the cursor directly, so its rectangle has to be claimed before the
  // field is placed.
  ui.advance_past(r);
  ui.add_space(4);
  constexpr float kFieldWidth = 380.0f;
  const tk::Vec2 margin{4.0f, 2.0f};
  // The wrap width given to the layouter is the field width less both side margins: 380 - 2 * 4 =
  // 372. A change to the margin must reach both places, which is why both read the same constant.
  tk::TextEdit::singleline(state.hebrew_field)
      .id(tk::Id("gallery-hebrew-field"))
      .desired_width(kFieldWidth)
      .margin(margin)
      .text_color(p.text)
      .layouter(bidi::bidi_text_field_layouter(p.text, kFieldWidth - 2 * margin.x))
      .frame(true)
      .show(ui);
  ui.add_space(10);
  // Has its own id, distinct from the field's, so that the two editors do not share focus or
  // cursor state.
  tk::TextEdit::multiline(state.composer)
      .id(tk::Id("gallery-hebrew-composer"))
      .desired_width(kFieldWidth)
      .desired_rows(3)
      .margin(margin)
      .text_color(p.text)
      .layouter(bidi::bidi_composer_layouter(p.text, kFieldWidth - 2 * margin.x))
      .frame(true)
      .show(ui);
}

}  // namespace screens
