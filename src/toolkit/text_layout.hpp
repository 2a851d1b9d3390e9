#pragma once

// Laying layout jobs out into galleys, and the two-frame galley cache.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "unicode/utf8.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"

namespace tk {

class Fonts;

// Lays a job out at the fonts' current pixels-per-point (never cached).
std::shared_ptr<Galley> layout_galley(Fonts& fonts, std::shared_ptr<const LayoutJob> job);

// Decodes UTF-8 into code points; each byte of a broken sequence becomes U+FFFD.
// Calls f(code point, byte offset, byte length) in order.
using utf8::for_each_code_point;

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

}  // namespace tk
