#pragma once

// Premultiplied sRGB colours and strokes.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace tk {

// An sRGB colour with its channels premultiplied by alpha, the form the toolkit works in.
// White at half alpha is (128, 128, 128, 128). The draw backend converts to straight alpha.
class Color32 {
 public:
  constexpr Color32() = default;

  static constexpr Color32 from_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Color32(r, g, b, 255);
  }
  // Bytes that are already premultiplied (r, g, b must not exceed a for a sound colour).
  static constexpr Color32 from_rgba_premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                                   std::uint8_t a) {
    return Color32(r, g, b, a);
  }
  // Straight (not premultiplied) bytes; rounds each channel to nearest.
  static constexpr Color32 from_rgba_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                                  std::uint8_t a) {
    auto mul = [a](std::uint8_t c) { return static_cast<std::uint8_t>((c * a + 127) / 255); };
    return Color32(mul(r), mul(g), mul(b), a);
  }
  static constexpr Color32 from_white_alpha(std::uint8_t a) { return Color32(a, a, a, a); }
  static constexpr Color32 from_black_alpha(std::uint8_t a) { return Color32(0, 0, 0, a); }

  static const Color32 kTransparent;
  static const Color32 kWhite;
  static const Color32 kBlack;

  constexpr std::uint8_t r() const { return rgba_[0]; }
  constexpr std::uint8_t g() const { return rgba_[1]; }
  constexpr std::uint8_t b() const { return rgba_[2]; }
  constexpr std::uint8_t a() const { return rgba_[3]; }
  constexpr const std::array<std::uint8_t, 4>& to_array() const { return rgba_; }
  constexpr bool is_opaque() const { return rgba_[3] == 255; }
  constexpr bool is_transparent() const { return rgba_ == std::array<std::uint8_t, 4>{0, 0, 0, 0}; }

  // Straight-alpha bytes (what a straight-alpha blender wants); a channel that exceeds alpha in
  // an unsound premultiplied value is clamped.
  constexpr std::array<std::uint8_t, 4> to_straight() const {
    const unsigned a = rgba_[3];
    if (a == 0) return {0, 0, 0, 0};
    if (a == 255) return rgba_;
    auto un = [a](std::uint8_t c) {
      return static_cast<std::uint8_t>(std::min(255u, (c * 255u + a / 2) / a));
    };
    return {un(rgba_[0]), un(rgba_[1]), un(rgba_[2]), rgba_[3]};
  }

  // Every channel (alpha included) times the factor: fades a premultiplied colour evenly.
  Color32 multiply(float factor) const {
    auto m = [factor](std::uint8_t c) {
      return static_cast<std::uint8_t>(std::clamp(std::lround(c * factor), 0L, 255L));
    };
    return Color32(m(rgba_[0]), m(rgba_[1]), m(rgba_[2]), m(rgba_[3]));
  }

  constexpr bool operator==(const Color32&) const = default;

 private:
  constexpr Color32(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) : rgba_{r, g, b, a} {}
  std::array<std::uint8_t, 4> rgba_{0, 0, 0, 0};
};

inline constexpr Color32 Color32::kTransparent = Color32();
inline constexpr Color32 Color32::kWhite = Color32::from_rgb(255, 255, 255);
inline constexpr Color32 Color32::kBlack = Color32::from_rgb(0, 0, 0);

// A line: its width in points and its colour. A width of 0 or a transparent colour draws nothing.
struct Stroke {
  float width = 0.0f;
  Color32 color;

  constexpr bool is_empty() const { return !(width > 0.0f) || color.is_transparent(); }
  constexpr bool operator==(const Stroke&) const = default;
};

}  // namespace tk
