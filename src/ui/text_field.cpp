/*
 * Draws a single-line text field that handles right-to-left text around the toolkit's own edit
 * widget. Before the edit runs, left and right arrow keys are exchanged if the cursor's line reads
 * right to left; after it runs, a click in text with right-to-left letters has its cursor position
 * recomputed from the glyphs' places on screen. Both steps work through the edit's stored state,
 * found by the widget's id, so the same id must be used throughout. Their order around the edit
 * matters: it has to see the swapped keys, and its own cursor placement has to be overwritten.
 */
#include "ui/text_field.hpp"

#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

#include "bidi_edit/bidi_display.hpp"
#include "bidi_edit/layout/bidi_layout.hpp"
#include "toolkit/text_edit_state.hpp"
#include "ui/input_queries.hpp"
#include "ui/translated_text.hpp"
#include "ui/widget_map.hpp"
#include "ui/widgets.hpp"

namespace ui {

namespace {

// Whether the text's first paragraph runs right to left by its first strong character.
bool first_paragraph_rtl(std::string_view line) {
  const icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(line.data(), int32_t(line.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi(ubidi_openSized(u.length(), 0, &status), ubidi_close);
  // A bidi failure reads as left to right, which leaves the arrow keys as they are.
  if (U_FAILURE(status)) return false;
  ubidi_setPara(bidi.get(), u.getBuffer(), u.length(), UBIDI_DEFAULT_LTR, nullptr, &status);
  if (U_FAILURE(status)) return false;
  UBiDiLevel level = 0;
  ubidi_getParagraphByIndex(bidi.get(), 0, nullptr, nullptr, &level, &status);
  return U_SUCCESS(status) && (level & 1) != 0;
}

}  // namespace

// Rewrites this frame's events in place, so whatever reads them later sees the swapped keys too,
// and a second call in the same frame would undo the first. The physical key is swapped along with
// the logical one to keep the two in agreement.
void swap_left_right_arrows(tk::Ui& ui) {
  auto swap = [](tk::Key& k) {
    if (k == tk::Key::ArrowLeft) {
      k = tk::Key::ArrowRight;
    } else if (k == tk::Key::ArrowRight) {
      k = tk::Key::ArrowLeft;
    }
  };
  for (auto& e : ui.input().events()) {
    if (auto* k = std::get_if<tk::ev::Key>(&e)) {
      swap(k->key);
      if (k->physical_key) swap(*k->physical_key);
    }
  }
}

// In a right-to-left line the next character lies to the left, while the edit moves by text order.
// Without focus nothing is swapped, so other widgets keep their arrows.
void swap_arrows_if_rtl(tk::Ui& ui, tk::Id edit, const std::string& text) {
  if (!bidi::has_rtl(text) || !has_focus(ui.ctx(), edit)) return;
  const bidi::CharOffsets offsets = bidi::char_offsets(text);
  // The offsets hold one entry more than there are characters, the last being the end of the text,
  // so a cursor after the last character is a valid index.
  const std::size_t chars = offsets.size() - 1;
  // With no stored cursor the end of the text is assumed. A stored one is capped, since the text
  // may have become shorter since it was saved.
  std::size_t cursor = chars;
  if (const tk::TextEditState* s = tk::TextEdit::states(ui).find(edit); s && s->cursor)
    cursor = std::min(s->cursor->primary.index, chars);
  const std::size_t at = offsets[cursor];
  // The search starts one byte before the cursor, so a line feed right at the cursor ends this
  // line instead of starting it. In "ab\ncd", offset 2 gives the line "ab" and offset 3 gives
  // "cd". Offset 0 is handled apart because at - 1 would wrap around.
  const std::size_t begin = at == 0 ? 0 : [&] {
    const auto nl = text.rfind('\n', at - 1);
    return nl == std::string::npos ? std::size_t{0} : nl + 1;
  }();
  const std::size_t end = std::min(text.find('\n', at), text.size());
  const std::string_view line = std::string_view(text).substr(begin, end - begin);
  if (!bidi::has_rtl(line)) return;
  if (first_paragraph_rtl(line)) swap_left_right_arrows(ui);
}

// Returns a character index into the whole galley, line feeds included. A point below the last row
// falls in the last row, and one above the first falls in the first.
std::size_t nearest_boundary(const tk::Galley& galley, tk::Vec2 local) {
  if (galley.rows.empty()) return 0;
  std::size_t row = galley.rows.size() - 1;
  for (std::size_t i = 0; i < galley.rows.size(); ++i) {
    if (galley.rows[i].rect.max.y > local.y) {
      row = i;
      break;
    }
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < row; ++i) start += galley.rows[i].char_count_including_newline();
  const tk::Row& r = galley.rows[row];
  std::size_t best = 0;
  float best_d = std::numeric_limits<float>::infinity();
  // The candidates are each glyph's left edge and the row's right edge. With glyphs at 0, 10 and
  // 20 and the right edge at 30, x = 14 picks boundary 1; a tie such as 15 keeps the earlier one,
  // also 1.
  for (std::size_t i = 0; i <= r.glyphs.size(); ++i) {
    const float x = i < r.glyphs.size() ? r.glyphs[i].pos.x : r.rect.max.x;
    const float d = std::abs(x - local.x);
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return start + best;
}

// Must run after the edit has been shown, so that it replaces the cursor the edit stored for this
// click. Any selection collapses to a single cursor.
const tk::TextEditOutput& place_cursor_at_click_rtl(tk::Ui& ui, tk::Id edit, const std::string& text,
                                                    const tk::TextEditOutput& output) {
  if (!bidi::has_rtl(text) || !output.response.clicked() || !output.galley) return output;
  const auto& pos = ui.input().pointer().pos;
  if (!pos) return output;
  // Glyph positions are relative to the galley, so its position is subtracted from the pointer's
  // window position first.
  const std::size_t index = nearest_boundary(*output.galley, *pos - output.galley_pos);
  tk::TextEditMemory& states = tk::TextEdit::states(ui);
  tk::TextEditState state = tk::TextEditState::load(states, edit).value_or(tk::TextEditState{});
  state.cursor = tk::CursorRange::one(tk::CCursor{index, false});
  state.store(states, edit);
  return output;
}

tk::TextEditOutput bidi_text_field(tk::Ui& ui, const tk::Rect& rect, std::string& text, std::string_view hint,
                                   const theme::Palette& p, bool password, std::string_view id) {
  const WidgetKey key(id);
  const tk::Id wid = key.id();
  ui.painter().rect_filled(rect, kFieldRounding, p.card);
  // The border uses the focus as it stands before the edit handles this frame's input.
  paint_outline_rect(ui.painter(), rect, kFieldRounding,
                     has_focus(ui.ctx(), wid) ? p.border_focus : p.border);
  // A masked field shows its bullets left to right whatever the letters, so its arrows keep
  // their screen direction.
  if (!password) swap_arrows_if_rtl(ui, wid, text);

  const tk::Rect inner({rect.left() + kFieldPadding, rect.top()},
                       {rect.right() - kFieldPadding, rect.bottom()});
  tk::Ui area = ui.child_ui(inner, tk::Direction::TopDown);
  const tk::FontId font = tk::FontId::proportional(kFieldFontSize);
  const tk::Vec2 margin{4.0f, 2.0f};
  const float edit_height = ui.ctx().fonts().row_height(font) + 2 * margin.y;
  // Centres the edit vertically: in a 36-point field with an 18-point row, the edit takes 22 and 7
  // points go above it. A field too short for the edit gets no space instead of a negative one.
  area.add_space(std::max(0.0f, (inner.height() - edit_height) / 2));
  auto edit = tk::TextEdit::singleline(text)
                  .id(wid)
                  .font(font)
                  .text_color(p.text)
                  .desired_width(inner.width())
                  .margin(margin)
                  .hint_text(translated_visual_text(hint))
                  .hint_font(font)
                  .hint_color(p.text_faint)
                  .password(password);
  // The layouter lays the text inside the edit's margins; right-to-left lines align to that width.
  if (!password) edit.layouter(bidi::bidi_text_field_layouter(p.text, inner.width() - 2 * margin.x));
  const tk::TextEditOutput out = edit.show(area);
  note_widget(ui.ctx(), key, out.response);
  place_cursor_at_click_rtl(ui, wid, text, out);
  return out;
}

}  // namespace ui
