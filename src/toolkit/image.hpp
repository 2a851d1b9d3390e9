#pragma once

#include <cstdint>
#include <vector>

namespace tk {

// Pixels of 8-bit straight (not premultiplied) red, green, blue, alpha, rows from the top.
struct ColorImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  bool is_valid() const { return rgba.size() == std::size_t(width) * height * 4; }
};

enum class TextureFilter : std::uint8_t { Nearest, Linear };
enum class TextureWrap : std::uint8_t { ClampToEdge, Repeat, MirroredRepeat };

struct TextureOptions {
  TextureFilter magnification = TextureFilter::Linear;
  TextureFilter minification = TextureFilter::Linear;
  TextureWrap wrap = TextureWrap::ClampToEdge;
  bool mipmaps = false;

  bool operator==(const TextureOptions&) const = default;
};

}  // namespace tk
