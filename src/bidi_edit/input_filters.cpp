/*
 * Measures UTF-8 text in characters, so that a length limit does not cut a sequence in half. The
 * limiting functions turn a character count into a byte length by stepping from one lead byte to
 * the next, then copy that many bytes unchanged. The digit filters need no such stepping and test
 * single bytes.
 */
#include "unicode/utf8.hpp"
#include "bidi_edit/input_filters.hpp"

namespace bidi {

namespace {

// Byte length of the character starting at `at`.
std::size_t char_length(std::string_view s, std::size_t at) {
  const auto lead = static_cast<unsigned char>(s[at]);
  std::size_t length = 1;
  // 0xC0, 0xC1 and 0xF5 upward start no valid sequence and keep length 1.
  if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = lead <= 0xEF ? 3 : 1;
  } else if (lead >= 0xC2) {
    length = 2;
  }
  // A sequence cut off by the end of the text counts byte by byte; this also keeps the reads below
  // in bounds.
  if (s.size() - at < length) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

std::size_t prefix_bytes(std::string_view s, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t taken = 0; taken < n && at < s.size(); ++taken) at += char_length(s, at);
  return at;
}

}  // namespace

// Bytes of a multi-byte UTF-8 sequence are all 0x80 or above, so a byte scan finds exactly
// the ASCII digit characters.
std::string digits_only_max(std::string_view text, std::size_t n) {
  std::string out;
  for (char c : text) {
    if (out.size() == n) break;
    if (c >= '0' && c <= '9') out.push_back(c);
  }
  return out;
}

std::string digits_only(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out.push_back(c);
  }
  return out;
}

std::string take_chars(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, prefix_bytes(text, n)));
}

std::string take_chars_chained(std::string_view a, std::size_t n, std::string_view b, std::size_t m) {
  std::string out(a.substr(0, prefix_bytes(a, n)));
  out.append(b.substr(0, prefix_bytes(b, m)));
  return out;
}

std::string chars_to_string(std::span<const char32_t> chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) utf8::append(out, c);
  return out;
}

}  // namespace bidi
