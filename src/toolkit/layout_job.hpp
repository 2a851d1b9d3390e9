#pragma once

// Layout jobs: text in formatted sections, with wrapping and row limits.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/color.hpp"
#include "toolkit/fonts.hpp"

namespace tk {

// A section colour that stands for "the colour the painter is given": the painter swaps it
// for its fallback colour. Its red exceeds its alpha, so no sound premultiplied colour equals it.
inline constexpr Color32 kTextFallbackColor = Color32::from_rgba_premultiplied(64, 254, 0, 128);

enum class TextValign : std::uint8_t { Top, Center, Bottom };

// How the characters of one section look.
struct TextFormat {
  FontId font;
  float extra_letter_spacing = 0.0f;  // points after every glyph
  std::optional<float> line_height;   // points; absent: the font's own
  Color32 color = kTextFallbackColor;
  Color32 background = Color32::kTransparent;
  bool italics = false;
  Stroke underline;
  Stroke strikethrough;
  TextValign valign = TextValign::Bottom;  // within a row taller than the section's font

  static TextFormat simple(FontId font, Color32 color) {
    TextFormat f;
    f.font = std::move(font);
    f.color = color;
    return f;
  }
  bool operator==(const TextFormat&) const = default;
};

// A byte range of the job's text in one format, after some leading space.
struct LayoutSection {
  float leading_space = 0.0f;
  std::size_t byte_begin = 0, byte_end = 0;
  TextFormat format;

  bool operator==(const LayoutSection&) const = default;
};

// Where and how rows break.
struct TextWrapping {
  float max_width = std::numeric_limits<float>::infinity();
  std::size_t max_rows = std::numeric_limits<std::size_t>::max();
  // Break at any character, not only after white space.
  bool break_anywhere = false;
  // Ends the last row when text was cut by max_rows or max_width; U+0000 for none.
  char32_t overflow_character = U'\u2026';

  bool operator==(const TextWrapping&) const = default;
};

// Text in styled sections, ready to be laid out into a Galley.
struct LayoutJob {
  std::string text;
  std::vector<LayoutSection> sections;
  TextWrapping wrap;
  float first_row_min_height = 0.0f;
  bool break_on_newline = true;

  // Appends text in a format as a new section.
  void append(std::string_view more, float leading_space, TextFormat format);

  static LayoutJob single_section(std::string text, TextFormat format);
  // One section, wrapped at wrap_width (infinity for one row per line).
  static LayoutJob simple(std::string text, FontId font, Color32 color, float wrap_width);
  // One row per line, never wrapped.
  static LayoutJob simple_singleline(std::string text, FontId font, Color32 color);

  bool is_empty() const { return text.empty(); }
  std::size_t hash() const;
  bool operator==(const LayoutJob&) const = default;
};

}  // namespace tk
