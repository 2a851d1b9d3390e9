/*
 * Shortens balloon text by counting UTF-16 units over decoded code points, and turns markup
 * characters into entities.
 */
#include "notify/balloon_text.hpp"

#include "unicode/utf8.hpp"

namespace notify {

std::string cut_to_utf16_units(std::string_view text, std::size_t max_units) {
  std::string out;
  std::size_t units = 0;
  bool full = false;
  utf8::for_each_code_point(text, [&](char32_t c, std::size_t, std::size_t) {
    if (full) return;
    // With 62 of 63 units used, an emoji above U+FFFF would reach 64, so the text ends before it.
    const std::size_t width = c > 0xFFFF ? 2 : 1;
    if (units + width > max_units) {
      // Narrower characters that follow stay out too, which keeps the result a prefix.
      full = true;
      return;
    }
    units += width;
    utf8::append(out, c);
  });
  return out;
}

std::string escape_body_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace notify
