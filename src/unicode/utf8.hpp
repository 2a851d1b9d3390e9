#pragma once
// UTF-8 decoding and encoding shared by every module that walks text by character.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

// Calls f(code point, byte offset, byte length) for each character. A byte that does not start
// a well-formed character (overlong forms, surrogates and values past U+10FFFF included) is
// reported as U+FFFD with length 1, so every byte is accounted for.
template <class F>
void for_each_code_point(std::string_view s, F&& f) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    char32_t c = 0;
    std::size_t len = 0;
    if (b < 0x80) {
      c = b;
      len = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      c = b & 0x1F;
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      c = b & 0x0F;
      len = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      c = b & 0x07;
      len = 4;
    }
    bool ok = len > 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    if (ok && ((len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
               (len == 4 && (c < 0x10000 || c > 0x10FFFF))))
      ok = false;
    if (!ok) {
      f(char32_t(0xFFFD), i, std::size_t(1));
      ++i;
      continue;
    }
    f(c, i, len);
    i += len;
  }
}

// Appends the UTF-8 form of c; a surrogate or a value past U+10FFFF is written as U+FFFD.
inline void append(std::string& out, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

inline std::string encode(char32_t c) {
  std::string out;
  append(out, c);
  return out;
}

inline std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for_each_code_point(s, [&](char32_t c, std::size_t, std::size_t) { out.push_back(c); });
  return out;
}

// Unicode White_Space: the blanks every form trims, no-break and ideographic spaces included.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The text without the white space at both ends; ill-formed bytes count as text.
inline std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = s.size(), end = 0;
  for_each_code_point(s, [&](char32_t c, std::size_t at, std::size_t len) {
    if (is_white_space(c)) return;
    begin = std::min(begin, at);
    end = at + len;
  });
  if (begin >= end) return {};
  return s.substr(begin, end - begin);
}

}  // namespace utf8
