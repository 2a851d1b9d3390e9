#pragma once

// The id of a texture the draw backend knows.

#include <cstdint>

namespace tk {

// A texture the draw backend knows; 0 is no texture. Handed out by the TextureManager.
struct TextureId {
  std::uint64_t value = 0;

  constexpr explicit operator bool() const { return value != 0; }
  constexpr bool operator==(const TextureId&) const = default;
};

}  // namespace tk
