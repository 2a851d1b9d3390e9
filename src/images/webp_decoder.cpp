/*
 * Decodes a still WebP picture to RGBA with libwebp, reading the header first so that animated or
 * over-limit pictures are refused before the pixel buffer is allocated.
 */
#include <webp/decode.h>

#include "images/picture_decode.hpp"

namespace images {

PictureResult decode_webp(Bytes bytes, const DecodeLimits& limits) {
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) {
    return std::unexpected(std::string("webp: not a readable picture"));
  }
  if (features.has_animation)
    return std::unexpected(std::string("webp: animated pictures are not supported"));
  // libwebp reports signed sizes; values below 1 are sorted out before the casts, which would turn
  // -1 into a huge number.
  if (features.width <= 0 || features.height <= 0 ||
      !fits_limits(std::uint64_t(features.width), std::uint64_t(features.height), limits)) {
    return std::unexpected(std::string("webp: picture too large"));
  }
  Picture picture;
  picture.width = static_cast<std::uint32_t>(features.width);
  picture.height = static_cast<std::uint32_t>(features.height);
  picture.rgba.resize(std::size_t{picture.width} * picture.height * 4);
  // The stride is 4 bytes per pixel without padding, so the rows fill the buffer exactly.
  if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), picture.rgba.data(), picture.rgba.size(),
                          static_cast<int>(picture.width * 4))) {
    return std::unexpected(std::string("webp: corrupt picture"));
  }
  return picture;
}

}  // namespace images
