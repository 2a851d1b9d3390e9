#pragma once

// The editors' layouter: one glyph per character in text order, so the toolkit's cursor and
// selection keep working on logical positions, but every glyph at the place its character takes
// in display order, every row painted from a layout of its display-order text, and
// right-to-left paragraphs aligned to the right edge of the alignment width.

#include <limits>
#include <memory>
#include <string>

#include "toolkit/color.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/text_edit.hpp"

namespace bidi {

// alignment_width: what right-to-left paragraphs are right-aligned against; a value that is not
// finite aligns nothing (labels that place their own text).
std::shared_ptr<const tk::Galley> bidi_layout(tk::Fonts& fonts, const std::string& text,
                                              const tk::FontId& font, tk::Color32 color, float wrap_width,
                                              float alignment_width = std::numeric_limits<float>::infinity());

inline constexpr float kEditorFontSize = 15.0f;

// The layouter a single-line field installs: the proportional family at the editors' size, in
// the colour and against the alignment width the field captured (the inner width of its edit
// area). Password fields keep the toolkit's own layout.
tk::TextLayouter bidi_text_field_layouter(tk::Color32 color, float alignment_width);
// The same for the composer and the inline message editor.
tk::TextLayouter bidi_composer_layouter(tk::Color32 color, float alignment_width);
tk::TextLayouter bidi_message_edit_layouter(tk::Color32 color, float alignment_width);

}  // namespace bidi
