#pragma once

// Input filters over UTF-8 text that count characters, not bytes: digits only, length limits.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace bidi {

// Filters that count Unicode characters, never bytes, over UTF-8 text. A byte that does not
// start a well-formed sequence counts as one character and is kept as it is.

// The ASCII digits of the text in order, at most the first n of them.
std::string digits_only_max(std::string_view text, std::size_t n);

// All ASCII digits of the text in order; other digit characters (U+0663, U+FF11) are dropped.
std::string digits_only(std::string_view text);

// The first n characters (the whole text when it has fewer).
std::string take_chars(std::string_view text, std::size_t n);

// The first n characters of a followed by the first m of b.
std::string take_chars_chained(std::string_view a, std::size_t n, std::string_view b, std::size_t m);

// UTF-8 of the code points in order; a surrogate or a value above U+10FFFF becomes U+FFFD.
std::string chars_to_string(std::span<const char32_t> chars);

}  // namespace bidi
