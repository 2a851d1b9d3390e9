#pragma once

// Character-index editing of UTF-8 text. Indices count code points (a broken byte counts as
// one), the same units as galley cursors, so an edit never splits a code point.

#include "unicode/utf8.hpp"
#include <cstddef>
#include <string>
#include <string_view>

namespace tk {

std::size_t char_count(std::string_view text);
// The byte offset of a character index (the text's size past the end).
std::size_t byte_index(std::string_view text, std::size_t char_index);
std::string_view char_slice(std::string_view text, std::size_t begin, std::size_t end);
// Inserts whole characters of `insert` at a character index while the text stays within
// char_limit characters; broken UTF-8 in `insert` becomes U+FFFD. Returns the number inserted.
std::size_t insert_chars(std::string& text, std::size_t at, std::string_view insert, std::size_t char_limit);
void delete_chars(std::string& text, std::size_t begin, std::size_t end);
// The next and the previous boundary of a user-perceived character (an emoji sequence with its
// joiners and selectors, a flag, a letter with its marks), as character indices.
std::size_t next_grapheme(std::string_view text, std::size_t from);
std::size_t previous_grapheme(std::string_view text, std::size_t from);
// Start of the word at or before `from` (skipping separators first), and the end of the next.
std::size_t previous_word_start(std::string_view text, std::size_t from);
std::size_t next_word_end(std::string_view text, std::size_t from);
// The text with every byte of a broken UTF-8 sequence replaced by U+FFFD (same character count).
std::string repaired_utf8(std::string_view text);
bool is_valid_utf8(std::string_view text);
// One mask character per character of the text.
std::string masked(std::string_view text, char32_t mask);
inline void append_utf8(std::string& out, char32_t c) { utf8::append(out, c); }

}  // namespace tk
