#pragma once

// Interface strings laid out as shown: translated into the interface language, put in display
// order, then laid out. The callers paint the result where they want or only measure it.

#include <memory>
#include <string>
#include <string_view>

#include "toolkit/color.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/galley.hpp"

namespace ui {

using Galley = std::shared_ptr<const tk::Galley>;

// Translated, in display order, one row per line however wide.
Galley translated_galley(tk::Fonts& fonts, std::string_view text, const tk::FontId& font, tk::Color32 color);
Galley translated_galley_string(tk::Fonts& fonts, std::string text, const tk::FontId& font,
                                tk::Color32 color);
Galley translated_galley_cloned(tk::Fonts& fonts, const std::string& text, const tk::FontId& font,
                                tk::Color32 color);
// Translated and wrapped at the width; right-to-left text goes through the bidi layout (not
// shifted to the right edge), the rest through the toolkit's own.
Galley translated_bidi_galley(tk::Fonts& fonts, std::string_view text, const tk::FontId& font,
                              tk::Color32 color, float wrap_width);
// Text already in the interface language, in display order on one row cut at max(width, 10)
// at any character, ending with "…" when cut.
Galley visual_truncated_galley(tk::Fonts& fonts, std::string_view text, const tk::FontId& font,
                               tk::Color32 color, float width);
Galley translated_truncated_galley(tk::Fonts& fonts, std::string_view text, const tk::FontId& font,
                                   tk::Color32 color, float width);

std::string translated_visual_text(std::string_view text);
std::string translate_to_string(std::string_view text);

}  // namespace ui
