/*
 * Checks and repairs UTF-8 through one shared step. sequence_at describes the bytes at a position
 * by a signed length, and both public functions walk the text by it: is_valid_utf8 stops at the
 * first negative result, while utf8_lossy goes on past it. The length is never zero, so both loops
 * always advance.
 */
#include "service/utf8_text.hpp"

#include <cstddef>

namespace svc {

namespace {

// Length of the well-formed sequence starting at i, or the length of the maximal invalid
// subpart (at least 1) negated.
std::ptrdiff_t sequence_at(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  // These bounds apply to the second byte only; E0, ED, F0 and F4 narrow them to shut out overlong
  // forms, surrogates and values above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return -static_cast<std::ptrdiff_t>(k);
    const auto b = static_cast<unsigned char>(s[i + k]);
    const unsigned char first = k == 1 ? lo : 0x80, last = k == 1 ? hi : 0xBF;
    // The offending byte is not counted: E2 82 41 gives -2, and 41 is then read afresh.
    if (b < first || b > last) return -static_cast<std::ptrdiff_t>(k);
  }
  return static_cast<std::ptrdiff_t>(need + 1);
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto n = sequence_at(bytes, i);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto n = sequence_at(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out.append("\xEF\xBF\xBD");
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

}  // namespace svc
