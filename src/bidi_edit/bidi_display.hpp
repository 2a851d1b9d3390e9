#pragma once

// Display-order helpers for right-to-left text. The toolkit lays glyphs out strictly left to
// right, so text holding Hebrew or Arabic is reordered here before it is handed over.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bidi {

// One display position of an editor row; a row's slots stand leftmost first.
struct VisualSlot {
  std::uint64_t index = 0;  // character index in the whole text
  bool rtl = false;         // the character sits in a right-to-left run of its row

  bool operator==(const VisualSlot&) const = default;
};

// Byte offset at which each character begins, followed by the text's length in bytes
// (n + 1 entries for n characters).
using CharOffsets = std::vector<std::size_t>;

// True for the two ranges that count as right-to-left script: U+0590..U+08FF, U+FB1D..U+FDFF.
bool is_rtl_code_point(char32_t cp);

// True when at least one code point of the text is right-to-left (stops at the first).
bool has_rtl(std::string_view text);

// The fixed six-pair bracket table; every other code point maps to itself.
char32_t mirror_bracket(char32_t cp);

// The text in display order. Text without right-to-left script comes back as an identical copy.
std::string to_visual(std::string_view text);

// Appends the characters of `run` last to first, brackets mirrored.
void reverse_mirrored(std::string_view run, std::string& out);

// The character offset table of a text. Ill-formed UTF-8 counts one character per ill-formed
// sequence, so every byte belongs to exactly one character.
CharOffsets char_offsets(std::string_view text);

// The index of the first table entry not less than `byte` (a byte offset back to a character).
std::size_t char_index_at(std::span<const std::size_t> offsets, std::size_t byte);

// The display text of one editor row: one character per slot, in slot order. A slot whose
// character is empty or outside the table becomes a blank; right-to-left slots are mirrored.
std::string visual_line_text(std::span<const VisualSlot> slots, std::string_view text,
                             std::span<const std::size_t> offsets);

// For each character of piece[begin, end) in text order, its index in the whole text whose
// offset table is `offsets`; `piece_start` is where the piece begins in the whole text.
std::vector<std::uint64_t> collect_char_offsets(std::string_view piece, std::size_t begin, std::size_t end,
                                                std::size_t piece_start,
                                                std::span<const std::size_t> offsets);

}  // namespace bidi
