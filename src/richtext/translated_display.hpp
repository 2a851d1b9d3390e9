#pragma once

// Interface texts shown in the current language and in display order: translated first, then
// reordered for right-to-left script, then handed to the toolkit.

#include <string>
#include <string_view>

#include "toolkit/area.hpp"
#include "toolkit/color.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/painter.hpp"
#include "toolkit/response.hpp"

namespace richtext {

// The text translated and in display order (what every helper below shows).
std::string translated_visual(std::string text);

// Paints the translated text unwrapped at pos, placed by the anchor (0 = start, 0.5 = centre,
// 1 = end on each axis). Returns the rectangle the text covers.
tk::Rect layout_translated(const tk::Painter& painter, tk::Fonts& fonts, tk::Vec2 pos, tk::Align2 anchor,
                           std::string_view text, const tk::FontId& font, tk::Color32 color);
tk::Rect layout_translated_string(const tk::Painter& painter, tk::Fonts& fonts, tk::Vec2 pos,
                                  tk::Align2 anchor, std::string text, const tk::FontId& font,
                                  tk::Color32 color);
tk::Rect layout_translated_fmt(const tk::Painter& painter, tk::Fonts& fonts, tk::Vec2 pos, tk::Align2 anchor,
                               const std::string& text, const tk::FontId& font, tk::Color32 color);

// Attaches the translated text as the response's hover text.
tk::Response hover_translated(const tk::Response& response, std::string_view text);
tk::Response hover_translated_string(const tk::Response& response, std::string text);
tk::Response hover_translated_fmt(const tk::Response& response, const std::string& text);

}  // namespace richtext
