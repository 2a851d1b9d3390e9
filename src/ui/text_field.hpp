#pragma once

// The single-line text field of every form and dialog: a framed box whose text may be Hebrew,
// with the arrow keys and click-to-place working in display order. The caller owns the text;
// the cursor and selection live in the toolkit's edit memory under the field's widget id.

#include <string>
#include <string_view>

#include "theme/palette.hpp"
#include "toolkit/text_edit.hpp"
#include "toolkit/ui.hpp"

namespace ui {

inline constexpr float kFieldRounding = 10.0f;
inline constexpr float kFieldPadding = 12.0f;
inline constexpr float kFieldFontSize = 15.0f;

tk::TextEditOutput bidi_text_field(tk::Ui& ui, const tk::Rect& rect, std::string& text, std::string_view hint,
                                   const theme::Palette& palette, bool password, std::string_view id);

// Before an edit runs: in a focused edit whose cursor line is a right-to-left paragraph, the
// left and right arrows trade places, so each moves the cursor that way on the screen.
void swap_arrows_if_rtl(tk::Ui& ui, tk::Id edit, const std::string& text);
// Every ArrowLeft key event of this frame becomes ArrowRight and the other way round.
void swap_left_right_arrows(tk::Ui& ui);
// After an edit ran: a click in right-to-left text puts the cursor at the boundary shown nearest
// the click (the toolkit's own placement goes by logical order). Returns the output unchanged.
const tk::TextEditOutput& place_cursor_at_click_rtl(tk::Ui& ui, tk::Id edit, const std::string& text,
                                                    const tk::TextEditOutput& output);

// The character index nearest to a point in laid-out text: the row under it (the last when it
// lies below all rows), then the nearest glyph edge or the row's end; ties go to the earlier.
std::size_t nearest_boundary(const tk::Galley& galley, tk::Vec2 local);

}  // namespace ui
