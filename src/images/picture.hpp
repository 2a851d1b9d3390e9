#pragma once

// A decoded picture and the limits a picture's header is checked against before any pixels are allocated.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace images {

// A decoded picture: 8-bit red, green, blue, alpha per pixel, not premultiplied, rows top to bottom.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

using PictureResult = std::expected<Picture, std::string>;

// Pictures come from the network, so a header is checked against these before any pixel
// buffer is allocated: a forged header must give an error, not an out-of-memory.
struct DecodeLimits {
  std::uint32_t max_side = 16384;
  std::uint64_t max_pixels = 64ull * 1024 * 1024;
};

// True when a picture of that size may be allocated under the limits.
inline bool fits_limits(std::uint64_t width, std::uint64_t height, const DecodeLimits& limits) {
  return width > 0 && height > 0 && width <= limits.max_side && height <= limits.max_side &&
         width * height <= limits.max_pixels;
}

}  // namespace images
