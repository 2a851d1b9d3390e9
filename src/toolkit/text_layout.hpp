#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"

namespace tk {

class Fonts;

// Lays a job out at the fonts' current pixels-per-point (never cached).
std::shared_ptr<Galley> layout_galley(Fonts& fonts, std::shared_ptr<const LayoutJob> job);

// Decodes UTF-8 into code points; each byte of a broken sequence becomes U+FFFD.
// Calls f(code point, byte offset, byte length) in order.
template <class F>
void for_each_code_point(std::string_view s, F&& f);

// Galleys of the current and the previous frame, keyed by their job.
class LayoutCache {
 public:
  std::shared_ptr<const Galley> get(Fonts& fonts, LayoutJob job);
  // Drops what was not used in the frame that just ended.
  void begin_frame();
  void clear() { entries_.clear(); }
  std::size_t size() const;

 private:
  struct Entry {
    std::shared_ptr<const Galley> galley;
    std::uint64_t last_used = 0;
  };
  std::unordered_map<std::size_t, std::vector<Entry>> entries_;
  std::uint64_t frame_ = 1;
};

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
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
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

}  // namespace tk
