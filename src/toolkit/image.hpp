#pragma once

// Images for textures: colour and coverage pixels, formats, filters and wrapping.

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

// One byte of coverage per texel, rows from the top; drawn as white with the coverage as alpha.
struct CoverageImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> coverage;

  bool is_valid() const { return coverage.size() == std::size_t(width) * height; }
};

enum class TextureFilter : std::uint8_t { Nearest, Linear };
enum class TextureWrap : std::uint8_t { ClampToEdge, Repeat, MirroredRepeat };
// Rgba8: four bytes a texel (ColorImage). Coverage8: one (CoverageImage), a quarter of the memory
// for text, which needs no colour of its own.
enum class TextureFormat : std::uint8_t { Rgba8, Coverage8 };

struct TextureOptions {
  TextureFilter magnification = TextureFilter::Linear;
  TextureFilter minification = TextureFilter::Linear;
  TextureWrap wrap = TextureWrap::ClampToEdge;
  bool mipmaps = false;
  TextureFormat format = TextureFormat::Rgba8;

  bool operator==(const TextureOptions&) const = default;
};

}  // namespace tk
