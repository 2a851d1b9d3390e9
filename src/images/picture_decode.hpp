#pragma once

// Picture formats, told by their first bytes or file name, and decoding them to RGBA.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "images/picture.hpp"

namespace images {

enum class PictureFormat { Png, Jpeg, Gif, Webp };

using Bytes = std::span<const std::uint8_t>;

// The format told by the first bytes (for downloaded pictures).
std::optional<PictureFormat> sniff_picture_format(Bytes bytes);

// The format told by the file name's extension, in any letter case (for local files).
std::optional<PictureFormat> picture_format_from_path(std::string_view path);

// Decodes to RGBA with the reference decoder of the format. GIF gives its first frame.
PictureResult decode_picture(Bytes bytes, PictureFormat format, const DecodeLimits& limits = {});

// Decodes with the format recognised from the content.
PictureResult decode_picture(Bytes bytes, const DecodeLimits& limits = {});

PictureResult decode_png(Bytes bytes, const DecodeLimits& limits);
PictureResult decode_jpeg(Bytes bytes, const DecodeLimits& limits);
PictureResult decode_gif(Bytes bytes, const DecodeLimits& limits);
PictureResult decode_webp(Bytes bytes, const DecodeLimits& limits);

}  // namespace images
