/*
 * Edits and measures UTF-8 text by character index, where a character is one code point or one
 * broken byte. The functions walk the string with for_each_code_point() to turn indices into byte
 * offsets, so their cost grows with the length of the text. Grapheme steps come from ICU, which is
 * given byte offsets and returns them, and are converted back to character indices. Word steps run
 * on a decoded array instead.
 */
#include "toolkit/text_edit_ops.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/text_layout.hpp"

namespace tk {
namespace {

// One element per character, so positions in the vector are character indices.
std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for_each_code_point(text, [&](char32_t c, std::size_t, std::size_t) { out.push_back(c); });
  return out;
}

bool is_word_char(char32_t c) {
  if (c == U'_') return true;
  // Setting bit 0x20 folds ASCII capitals onto small letters, 'A' (0x41) to 'a' (0x61), so one
  // range test covers both.
  if (c < 0x80) return (c >= U'0' && c <= U'9') || ((c | 0x20) >= U'a' && (c | 0x20) <= U'z');
  const auto t = u_charType(UChar32(c));
  // Combining marks (Hebrew points among them) belong to the letter they sit on.
  return u_isalnum(UChar32(c)) || t == U_NON_SPACING_MARK || t == U_COMBINING_SPACING_MARK;
}

// A character break iterator per thread; opening one costs far more than a key press.
UBreakIterator* grapheme_iterator() {
  // Each thread opens its own iterator on first use and closes it when the thread ends. If opening
  // fails the pointer stays null, and the callers step by single code points.
  thread_local struct Holder {
    UBreakIterator* bi = nullptr;
    Holder() {
      UErrorCode status = U_ZERO_ERROR;
      bi = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
      if (U_FAILURE(status)) bi = nullptr;
    }
    ~Holder() {
      if (bi) ubrk_close(bi);
    }
  } holder;
  return holder.bi;
}

// The byte offset of the grapheme boundary after (or before) a byte offset; none on failure.
std::optional<std::size_t> grapheme_step(std::string_view text, std::size_t byte, bool forward) {
  UBreakIterator* bi = grapheme_iterator();
  if (bi == nullptr) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // The UText reads the caller's bytes in place, and its native indices for UTF-8 are byte
  // offsets, so `byte` can be passed on unconverted.
  UText* ut = utext_openUTF8(nullptr, text.data(), std::int64_t(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  ubrk_setUText(bi, ut, &status);
  std::optional<std::size_t> out;
  if (U_SUCCESS(status)) {
    const std::int32_t at =
        forward ? ubrk_following(bi, std::int32_t(byte)) : ubrk_preceding(bi, std::int32_t(byte));
    if (at != UBRK_DONE) out = std::size_t(at);
  }
  utext_close(ut);
  return out;
}

}  // namespace

std::size_t next_grapheme(std::string_view text, std::size_t from) {
  const std::size_t n = char_count(text);
  if (from >= n) return n;
  // For "e", a combining U+0301 and "x", the boundary after index 0 is byte 3, and those 3 bytes
  // hold 2 characters, so the result is 2. The clamp guarantees a step of at least one character
  // and none past the end.
  if (auto b = grapheme_step(text, byte_index(text, from), true))
    return std::clamp(char_count(text.substr(0, std::min(*b, text.size()))), from + 1, n);
  return from + 1;
}

std::size_t previous_grapheme(std::string_view text, std::size_t from) {
  if (from == 0) return 0;
  from = std::min(from, char_count(text));
  // The mirror of next_grapheme(): from index 2 in the same text it returns 0, so Backspace takes
  // the letter together with its mark. The result is at most from - 1.
  if (auto b = grapheme_step(text, byte_index(text, from), false))
    return std::min(char_count(text.substr(0, std::min(*b, text.size()))), from - 1);
  return from - 1;
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for_each_code_point(text, [&](char32_t, std::size_t, std::size_t) { ++n; });
  return n;
}

std::size_t byte_index(std::string_view text, std::size_t char_index) {
  // The default is the text's size, so an index past the end makes insert_chars() append. In
  // "aéb", index 2 is byte 3, because "é" takes two bytes.
  std::size_t n = 0, at = text.size();
  bool found = false;
  for_each_code_point(text, [&](char32_t, std::size_t b, std::size_t) {
    if (!found && n == char_index) {
      at = b;
      found = true;
    }
    ++n;
  });
  return at;
}

std::string_view char_slice(std::string_view text, std::size_t begin, std::size_t end) {
  // An end before the beginning gives an empty slice rather than a negative length.
  const std::size_t b = byte_index(text, begin), e = byte_index(text, std::max(begin, end));
  return text.substr(b, e - b);
}

std::size_t insert_chars(std::string& text, std::size_t at, std::string_view insert, std::size_t char_limit) {
  const std::size_t have = char_count(text);
  // Text already over the limit leaves no room; a plain unsigned subtraction would wrap round to a
  // huge number.
  std::size_t room = char_limit > have ? char_limit - have : 0;
  std::string clean;
  std::size_t added = 0;
  for_each_code_point(insert, [&](char32_t c, std::size_t, std::size_t) {
    if (added >= room) return;
    append_utf8(clean, c);
    ++added;
  });
  text.insert(byte_index(text, at), clean);
  return added;
}

void delete_chars(std::string& text, std::size_t begin, std::size_t end) {
  if (end <= begin) return;
  // Both offsets are taken before the erase, which would shift the second.
  const std::size_t b = byte_index(text, begin), e = byte_index(text, end);
  text.erase(b, e - b);
}

// In "foo, bar" from index 5, the space and the comma are skipped first and then the letters,
// giving 0.
std::size_t previous_word_start(std::string_view text, std::size_t from) {
  const auto cs = decode(text);
  std::size_t i = std::min(from, cs.size());
  while (i > 0 && !is_word_char(cs[i - 1])) --i;
  while (i > 0 && is_word_char(cs[i - 1])) --i;
  return i;
}

// In "foo, bar" from index 3, this skips to 5 and then runs to the end of "bar" at 8.
std::size_t next_word_end(std::string_view text, std::size_t from) {
  const auto cs = decode(text);
  std::size_t i = std::min(from, cs.size());
  while (i < cs.size() && !is_word_char(cs[i])) ++i;
  while (i < cs.size() && is_word_char(cs[i])) ++i;
  return i;
}

std::string repaired_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_code_point(text, [&](char32_t c, std::size_t, std::size_t) { append_utf8(out, c); });
  return out;
}

bool is_valid_utf8(std::string_view text) {
  bool ok = true;
  for_each_code_point(text, [&](char32_t c, std::size_t at, std::size_t len) {
    // A broken byte is reported as U+FFFD with length 1, whereas a real U+FFFD in the text takes
    // three bytes and is accepted.
    if (c == 0xFFFD && len == 1 && static_cast<unsigned char>(text[at]) >= 0x80) ok = false;
  });
  return ok;
}

std::string masked(std::string_view text, char32_t mask) {
  std::string out;
  // Line feeds stay unmasked so that the rows keep their breaks.
  for_each_code_point(text,
                      [&](char32_t c, std::size_t, std::size_t) { append_utf8(out, c == U'\n' ? c : mask); });
  return out;
}

}  // namespace tk
