#pragma once

// PNG encoding of an RGBA picture.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "images/picture.hpp"

namespace images {

// PNG bytes of an RGBA picture, with the encoder's default compression and filtering.
std::expected<std::vector<std::uint8_t>, std::string> encode_png(const Picture& picture);

}  // namespace images
