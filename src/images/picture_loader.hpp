#pragma once

// Loading a picture from a local file or the service, decoded and shrunk, and the square PNG of uploads.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "images/picture.hpp"
#include "images/picture_fetch.hpp"

namespace images {

struct LoadOptions {
  FetchOptions fetch;
  DecodeLimits limits;
  std::size_t max_file_bytes = 256u * 1024 * 1024;
};

// Reads and decodes a local picture file, the format chosen by its extension.
PictureResult read_picture_file(std::string_view path, const LoadOptions& options = {});

// A picture source ("file:" + path, an http(s) address, or a path on the service under
// base_url) decoded to RGBA and shrunk to fit inside size × size.
PictureResult load_picture(std::string_view source, std::uint32_t size, std::string_view base_url,
                           const LoadOptions& options = {});

// A 256 × 256 PNG of the centred square of the picture file, for profile pictures and group icons.
std::expected<std::vector<std::uint8_t>, std::string> square_picture_png(std::string_view path);

}  // namespace images
