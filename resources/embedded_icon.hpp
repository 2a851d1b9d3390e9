#pragma once

// The window icon carried inside the program.

#include <cstdint>
#include <span>

namespace resources {

// The window icon as a PNG file: 256 x 256 pixels, 8-bit RGBA.
std::span<const std::uint8_t> window_icon_png();

}  // namespace resources
