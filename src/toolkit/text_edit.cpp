/*
 * Runs a text field one frame at a time over a string the caller owns. show() reserves the space,
 * turns the mouse state into a TextEditPointer and passes it to run() with the Ui's events. run()
 * then loads the stored state, lays the text out, applies the pointer before the events and stores
 * the state again. Cursors are character indices into the current galley, so a change to the text
 * has to be followed by a new layout before the next cursor is computed. After run(), show()
 * corrects the horizontal scroll, publishes clipboard and input-method output, and paints.
 */
#include "toolkit/text_edit.hpp"

#include <algorithm>
#include <cmath>

#include "toolkit/context.hpp"
#include "toolkit/layout_job.hpp"
#include "toolkit/text_edit_ops.hpp"
#include "toolkit/ui.hpp"

namespace tk {
namespace {

// Either modifier counts, and handle_events() uses the same test for word-wise movement and for
// the A, Z and Y shortcuts.
bool shortcut(const Modifiers& m) {
  return m.command || m.ctrl;
}

// Drops what a text event must not put into the text: line breaks in a single-line edit,
// other control characters everywhere.
std::string filter_typed(std::string_view s, bool multiline) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\r') {
      // A "\r\n" pair yields one line feed, because the '\r' is dropped here and the '\n' is kept
      // below; a lone '\r' becomes a line feed itself. "a\r\nb\rc" gives "a\nb\nc" in a multi-line
      // edit and "abc" in a single-line one.
      if (multiline && !(i + 1 < s.size() && s[i + 1] == '\n')) out += '\n';
      continue;
    }
    if (c == '\n' || c == '\t') {
      if (multiline)
        out += char(c);
      else if (c == '\t')
        out += ' ';
      continue;
    }
    // Bytes from 0x80 up pass through, so multi-byte UTF-8 sequences stay whole.
    if (c < 0x20 || c == 0x7F) continue;
    out += char(c);
  }
  return out;
}

}  // namespace

float TextEdit::wrap_width() const {
  // Infinity means that the text doesn't wrap.
  if (!multiline_) return std::numeric_limits<float>::infinity();
  // The edit is desired_width wide; its text wraps inside the margins.
  if (!std::isfinite(desired_width_) || desired_width_ <= 0) return std::numeric_limits<float>::infinity();
  // With the default width of 240 and a horizontal margin of 4, text wraps at 232. The lower bound
  // of 1 keeps the width positive when the margins eat up the whole field.
  return std::max(1.0f, desired_width_ - 2.0f * margin_.x);
}

std::shared_ptr<const Galley> TextEdit::layout(Fonts& fonts) const {
  // Masking keeps the character count and the line feeds, so an index in the masked galley is also
  // valid in the real text.
  const std::string shown = password_ ? masked(*text_, kPasswordMask) : *text_;
  // A password keeps the toolkit's own layout: a custom layouter could reveal the text.
  if (layouter_ && !password_) {
    // A layouter that returns null falls through to the built-in layout.
    if (auto g = layouter_(fonts, shown, wrap_width())) return g;
  }
  LayoutJob job = LayoutJob::simple(shown, font_, color_, wrap_width());
  job.wrap.overflow_character = 0;
  return fonts.layout(std::move(job));
}

TextEditOutput TextEdit::run(TextEditInput& input) {
  TextEditOutput out;
  out.galley_pos = input.galley_pos;
  TextEditState state = TextEditState::load(input.memory, id_).value_or(TextEditState{});
  auto galley = layout(input.fonts);
  const std::size_t n = galley->char_count();
  if (state.cursor) {
    // The caller may have changed the text since the last frame.
    state.cursor->primary = galley->clamp(state.cursor->primary);
    state.cursor->secondary = galley->clamp(state.cursor->secondary);
  }

  if (input.pointer) {
    const TextEditPointer& p = *input.pointer;
    const CCursor at = galley->cursor_from_pos(p.pos - input.galley_pos);
    if (p.double_click) {
      // previous_word_start() looks at the characters before its index, so the +1 makes it include
      // the clicked one. In "foo bar", a double click at index 4 searches from 5 and selects 4 to
      // 7; searching from 4 would skip the space and land on "foo".
      const std::size_t b = previous_word_start(*text_, std::min(at.index + 1, n));
      const std::size_t e = next_word_end(*text_, b);
      state.cursor = CursorRange::select(b, std::max(b, e));
    } else if (p.pressed) {
      // Only the primary end moves on a shift press or a drag; the secondary end stays as the
      // anchor of the selection.
      if (p.shift && state.cursor)
        state.cursor->primary = at;
      else
        state.cursor = CursorRange::one(at);
    } else if (p.dragging && state.cursor) {
      state.cursor->primary = at;
    }
    // Pointer input ends both the remembered column for vertical moves and the current typing run,
    // so text typed afterwards gets its own undo step.
    state.h_pos.reset();
    state.undo.break_typing();
  }

  if (input.has_focus) {
    // An edit that has focus but no stored cursor starts with the caret at the end.
    // handle_events() dereferences state.cursor, so it must be set before that call.
    if (!state.cursor) state.cursor = CursorRange::one(galley->end());
    if (input.events) handle_events(input, state, out, galley);
  } else {
    state.ime_enabled = false;
    state.ime_composing = false;
  }

  out.galley = galley;
  if (text_->empty() && !hint_.empty()) {
    out.hint_galley = input.fonts.layout(
        LayoutJob::simple(hint_, hint_font_.value_or(font_), kTextFallbackColor, wrap_width()));
  }
  out.cursor_range = state.cursor;
  if (input.has_focus && state.cursor) {
    out.ime_cursor_rect = galley->pos_from_cursor(state.cursor->primary).translate(input.galley_pos);
  }
  // The state has to be stored before the next line moves it into the output.
  state.store(input.memory, id_);
  out.state = std::move(state);
  return out;
}

// Applies the events in order, each against the text and galley left by the one before. Handled
// events are erased from the caller's list and the others stay in it. `galley` is a reference, so
// run() goes on with the last layout made here.
void TextEdit::handle_events(TextEditInput& input, TextEditState& state, TextEditOutput& out,
                             std::shared_ptr<const Galley>& galley) {
  std::string& text = *text_;
  CursorRange& range = *state.cursor;
  // `changed` compares the final text with this copy, which is taken before the repair below. A
  // repair therefore counts as a change, while typing a letter and undoing it within the same
  // frame does not.
  const std::string before = text;
  // Deleting between two halves of a broken sequence would join them into a character no
  // index accounted for; a focused edit works on whole characters from the start.
  if (!is_valid_utf8(text)) text = repaired_utf8(text);

  auto relayout = [&] { galley = layout(input.fonts); };
  // Works on a copy so that a refused edit leaves text, cursor and undo history as they were. The
  // selection is deleted first, which frees room under the limit: with a limit of 5, pasting
  // "XYZW" over "ell" in "hello" leaves 2 characters, takes 3 and gives "hXYZo" with the caret at
  // 4.
  auto replace_selection = [&](std::string_view with, bool typing) -> bool {
    std::string next = text;
    const std::size_t b = range.begin();
    delete_chars(next, b, range.end());
    const std::size_t added = insert_chars(next, b, with, char_limit_);
    if (next == text) return false;  // a full edit refuses, and nothing is recorded
    // The undo step needs the old text and the old range, so it is recorded before either is
    // overwritten.
    state.undo.before_change(text, range, typing);
    text = std::move(next);
    range = CursorRange::one(b + added);
    relayout();
    return true;
  };
  // Without `select` both ends move together and the selection collapses to a caret.
  auto move_to = [&](CCursor c, bool select) {
    range.primary = c;
    if (!select) range.secondary = c;
    state.undo.break_typing();
  };

  std::vector<Event>& events = *input.events;
  for (auto it = events.begin(); it != events.end();) {
    bool handled = true;
    if (const auto* t = std::get_if<ev::Text>(&*it)) {
      const std::string typed = filter_typed(t->text, multiline_);
      // Text events are consumed but ignored during a composition. Text with a space in it doesn't
      // count as typing, so it splits the undo history: "ab cd", typed one character per event, is
      // undone to "ab ", then "ab", then "".
      if (!state.ime_composing && !typed.empty())
        replace_selection(typed, typed.find(' ') == std::string::npos);
    } else if (const auto* p = std::get_if<ev::Paste>(&*it)) {
      const std::string pasted = filter_typed(p->text, multiline_);
      if (!pasted.empty()) replace_selection(pasted, false);
    } else if (std::holds_alternative<ev::Copy>(*it) || std::holds_alternative<ev::Cut>(*it)) {
      // A masked edit never hands its text out.
      if (!password_ && !range.is_empty()) {
        // The copy must be taken before a cut removes the selection.
        out.copied_text = std::string(char_slice(text, range.begin(), range.end()));
        if (std::holds_alternative<ev::Cut>(*it)) replace_selection("", false);
      }
    } else if (const auto* ime = std::get_if<ev::Ime>(&*it)) {
      switch (ime->kind) {
        case ev::Ime::Kind::Enabled: state.ime_enabled = true; break;
        case ev::Ime::Kind::Preedit: {
          // The preedit stands selected in the text until it is committed or dropped.
          const std::size_t b = range.begin();
          // One undo step takes back the whole composition: record the text as it was before it.
          if (!state.ime_composing && !ime->text.empty()) state.undo.before_change(text, range, false);
          delete_chars(text, b, range.end());
          const std::size_t added = insert_chars(text, b, ime->text, char_limit_);
          // Keeping the preedit selected lets the next Preedit or Commit replace it. With the
          // caret at 2, "ka" selects 2 to 4; a following "kan" deletes that range and selects 2 to
          // 5.
          range = CursorRange::select(b, b + added);
          state.ime_composing = added > 0;
          relayout();
          break;
        }
        case ev::Ime::Kind::Commit: {
          const std::size_t b = range.begin();
          // During a composition the undo step was already recorded by its first preedit; a commit
          // that comes without one records its own.
          if (!state.ime_composing) state.undo.before_change(text, range, false);
          delete_chars(text, b, range.end());
          const std::size_t added = insert_chars(text, b, filter_typed(ime->text, multiline_), char_limit_);
          range = CursorRange::one(b + added);
          state.ime_composing = false;
          relayout();
          break;
        }
        case ev::Ime::Kind::Disabled:
          // Disabling the input method in mid-composition removes the uncommitted preedit, which
          // is the current selection.
          if (state.ime_composing) {
            delete_chars(text, range.begin(), range.end());
            range = CursorRange::one(range.begin());
            relayout();
          }
          state.ime_enabled = false;
          state.ime_composing = false;
          break;
      }
    } else if (const auto* k = std::get_if<ev::Key>(&*it); k && k->pressed) {
      const Modifiers& m = k->modifiers;
      const bool word = shortcut(m);
      const std::size_t n = galley->char_count();
      const bool row_move = k->key == Key::ArrowUp || k->key == Key::ArrowDown;
      // The remembered x survives only a series of vertical moves, so the caret can cross a short
      // row and return to its column in a longer one. Any other key press drops it.
      if (!row_move) state.h_pos.reset();
      switch (k->key) {
        case Key::ArrowLeft:
          // Without shift, an arrow key on a selection collapses it to the side of the arrow
          // instead of moving on from the primary end.
          if (!range.is_empty() && !m.shift)
            move_to({range.begin(), false}, false);
          else if (word)
            move_to({previous_word_start(text, range.primary.index), false}, m.shift);
          else
            move_to({previous_grapheme(text, range.primary.index), false}, m.shift);
          break;
        case Key::ArrowRight:
          if (!range.is_empty() && !m.shift)
            move_to({range.end(), false}, false);
          else if (word)
            move_to({next_word_end(text, range.primary.index), true}, m.shift);
          else
            move_to({std::min(next_grapheme(text, range.primary.index), n), true}, m.shift);
          break;
        case Key::ArrowUp:
        case Key::ArrowDown: {
          // A single-line edit has no rows to move between, so Up goes to the start and Down to
          // the end.
          if (!multiline_) {
            move_to(k->key == Key::ArrowUp ? galley->begin() : galley->end(), m.shift);
            break;
          }
          if (!state.h_pos) state.h_pos = galley->pos_from_cursor(range.primary).min.x;
          const float x = *state.h_pos;
          move_to(k->key == Key::ArrowUp ? galley->cursor_up_one_row(range.primary, x)
                                         : galley->cursor_down_one_row(range.primary, x),
                  m.shift);
          break;
        }
        case Key::Home:
          move_to(word ? galley->begin() : galley->cursor_begin_of_row(range.primary), m.shift);
          break;
        case Key::End:
          move_to(word ? galley->end() : galley->cursor_end_of_row(range.primary), m.shift);
          break;
        case Key::Backspace:
          if (range.is_empty()) {
            const std::size_t c = range.primary.index;
            // Selects what is to be deleted and leaves the rest to replace_selection(). At index 0
            // the range stays empty, the text doesn't change and no undo step is recorded. Since
            // the step stores this widened range, undo brings the deleted characters back
            // selected.
            range.secondary = {word ? previous_word_start(text, c) : previous_grapheme(text, c), false};
          }
          replace_selection("", false);
          break;
        case Key::Delete:
          if (range.is_empty()) {
            const std::size_t c = range.primary.index;
            // By word, the separators in front go too: in "foo bar" with the caret at 3, " bar" is
            // removed.
            range.secondary = {word ? next_word_end(text, c) : std::min(next_grapheme(text, c), n), false};
          }
          replace_selection("", false);
          break;
        case Key::Enter:
          if (multiline_)
            replace_selection("\n", false);
          else
            out.submitted = true;
          break;
        case Key::A:
          if (word)
            range = CursorRange::select(0, n);
          else
            handled = false;
          break;
        case Key::Z:
        case Key::Y:
          if (word) {
            // Redo is the shortcut with Y, or with shift and Z.
            const bool redo = k->key == Key::Y || m.shift;
            auto step = redo ? state.undo.redo(text, range) : state.undo.undo(text, range);
            if (step) {
              text = std::move(step->first);
              range = step->second;
              relayout();
            }
          } else {
            handled = false;
          }
          break;
        default: handled = false; break;
      }
    } else {
      handled = false;
    }
    // erase() returns the iterator to the following event, so the loop advances either way.
    it = handled ? events.erase(it) : std::next(it);
  }
  // run() and show() look up caret positions in the final galley, so both ends are brought into
  // its range here.
  range.primary = galley->clamp(range.primary);
  range.secondary = galley->clamp(range.secondary);
  out.changed = text != before;
}

TextEditMemory& TextEdit::states(Ui& ui) {
  return ui.ctx().text_edit_memory();
}

TextEditOutput TextEdit::show(Ui& ui) {
  Fonts& fonts = ui.ctx().fonts();
  const float row_h = fonts.row_height(font_);
  // Resolved before the first layout, because wrap_width() treats a width that isn't finite as no
  // wrapping.
  if (!std::isfinite(desired_width_)) desired_width_ = ui.available_width();
  const float width = desired_width_;
  float text_h = row_h;
  // The field grows with its text but never falls below the desired rows, of which there is at
  // least one. Four rows of 18 make 72; text 90 high raises that to 90, before the margins.
  if (multiline_) text_h = std::max(float(std::max(desired_rows_, 1)) * row_h, layout(fonts)->size().y);
  const Rect rect = ui.allocate_space({width, text_h + 2.0f * margin_.y});
  Response resp = ui.interact(rect, id_, Sense::text_field());
  if (resp.hovered) ui.ctx().set_cursor_icon(CursorIcon::Text);

  const PointerState& ptr = ui.input().pointer();
  const bool pressed = resp.hovered && ptr.pressed[0];
  if (pressed) resp.request_focus();
  std::optional<TextEditPointer> pointer;
  // Plain hovering passes no pointer, since run() would otherwise end the typing run in every
  // frame with the mouse over the field.
  if (ptr.pos && (pressed || resp.is_pointer_button_down_on)) {
    pointer = TextEditPointer{*ptr.pos, pressed, !pressed && resp.is_pointer_button_down_on,
                              resp.hovered && ptr.double_clicked[0], ui.input().modifiers().shift};
  }
  const bool focus = ui.memory().has_focus(id_);
  TextEditMemory& states = TextEdit::states(ui);
  const float scroll = TextEditState::load(states, id_).value_or(TextEditState{}).scroll_x;
  const Rect inner = rect.shrink2(margin_);
  // Maps a galley to the screen: scrolling shifts it left, and single-line text is centred
  // vertically.
  auto origin = [&](const Galley& g, float sx) {
    const float y = multiline_ ? inner.min.y : inner.center().y - g.size().y / 2.0f;
    return Vec2(inner.min.x - sx, y);
  };
  // The origin uses last frame's scroll offset, so a click is matched to the text where the user
  // saw it.
  TextEditInput in{fonts, states, &ui.input().events(), focus, origin(*layout(fonts), scroll), pointer};
  TextEditOutput out = run(in);

  if (!multiline_) {
    // Keep the caret inside the field; the next frame maps the pointer with the same offset.
    float sx = out.state.scroll_x;
    if (out.cursor_range) {
      const float cx = out.galley->pos_from_cursor(out.cursor_range->primary).min.x;
      // Scrolls just far enough to show the caret. In a field 232 wide, a caret at 300 gives an
      // offset of 68, and moving it back to 0 returns the offset to 0. The clamp pulls the text
      // back when it gets shorter.
      if (cx - sx > inner.width()) sx = cx - inner.width();
      if (cx < sx) sx = cx;
    }
    sx = std::clamp(sx, 0.0f, std::max(0.0f, out.galley->size().x - inner.width()));
    out.state.scroll_x = sx;
    // run() has already stored the state with the old offset, so it is stored again.
    out.state.store(states, id_);
  }
  // The events may have changed the galley's size and the scroll offset, so the text origin and
  // the caret rectangle are computed anew for painting.
  out.galley_pos = origin(*out.galley, out.state.scroll_x);
  if (out.ime_cursor_rect) {
    out.ime_cursor_rect = out.galley->pos_from_cursor(out.cursor_range->primary).translate(out.galley_pos);
  }

  // Focus is given up before it is read again below, so a submitting frame is already painted as
  // unfocused.
  if (out.submitted) ui.memory().surrender_focus(id_);
  if (!out.copied_text.empty()) ui.ctx().copy_text(out.copied_text);
  const bool has_focus = ui.memory().has_focus(id_);
  if (has_focus && out.ime_cursor_rect) ui.ctx().output().ime = ImeOutput{rect, *out.ime_cursor_rect};

  const Visuals& v = ui.visuals();
  if (frame_) {
    const WidgetVisuals& wv = has_focus      ? v.widgets.active
                              : resp.hovered ? v.widgets.hovered
                                             : v.widgets.inactive;
    ui.painter().rect(rect, wv.rounding, v.extreme_bg_color, has_focus ? v.selection.stroke : wv.bg_stroke);
  }
  TextEditVisuals tv;
  tv.selection = v.selection.bg_fill;
  tv.cursor = v.text_cursor.stroke;
  tv.hint = hint_color_.value_or(v.widgets.noninteractive.fg_stroke.color.multiply(0.6f));
  paint(ui.painter_at(rect), out, has_focus, tv);
  resp.has_focus = has_focus;
  out.response = resp;
  return out;
}

// The selection goes under the glyphs and the caret over them, which fixes the order of the calls.
void TextEdit::paint(const Painter& painter, const TextEditOutput& out, bool has_focus,
                     const TextEditVisuals& visuals) {
  if (out.hint_galley) painter.galley(out.galley_pos, out.hint_galley, visuals.hint);
  const Galley& g = *out.galley;
  if (has_focus && out.cursor_range && !out.cursor_range->is_empty()) {
    const RCursor a = g.to_rcursor({out.cursor_range->begin(), false});
    const RCursor b = g.to_rcursor({out.cursor_range->end(), false});
    for (std::size_t r = a.row; r <= b.row && r < g.rows.size(); ++r) {
      const Row& row = g.rows[r];
      // The first row starts at the selection's column and the last ends at its column; rows in
      // between are covered in full.
      const std::size_t c0 = r == a.row ? a.column : 0;
      const std::size_t c1 = r == b.row ? b.column : row.char_count_excluding_newline();
      float x0 = row.x_of_column(c0), x1 = row.x_of_column(c1);
      // A layouter may place later characters further left, as in right-to-left text, so the two
      // edges can come out reversed.
      if (x1 < x0) std::swap(x0, x1);
      // A selected line feed shows as a little extra width.
      if (r != b.row && row.ends_with_newline) x1 += row.rect.height() / 2.0f;
      if (x1 > x0)
        painter.rect_filled(Rect({x0, row.rect.min.y}, {x1, row.rect.max.y}).translate(out.galley_pos), 0.0f,
                            visuals.selection);
    }
  }
  painter.galley(out.galley_pos, out.galley, Color32::kWhite);
  if (has_focus && out.cursor_range) {
    const Rect c = g.pos_from_cursor(out.cursor_range->primary).translate(out.galley_pos);
    painter.line_segment(c.min, c.max, visuals.cursor);
  }
}

}  // namespace tk
