/*
 * Encodes an RGBA picture to PNG in memory through libpng's simplified API, passing libpng's own
 * message on as the error when a call fails.
 */
#include "images/png_encoder.hpp"

#include <png.h>

namespace images {

std::expected<std::vector<std::uint8_t>, std::string> encode_png(const Picture& picture) {
  // libpng is told the width and height but not the buffer's length, so a buffer too short for
  // them has to be refused here.
  if (picture.width == 0 || picture.height == 0 ||
      picture.rgba.size() < std::size_t{picture.width} * picture.height * 4) {
    return std::unexpected(std::string("empty picture"));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call only measures; the second writes into a buffer of that size.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgba.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    return std::unexpected(std::move(message));
  }
  std::vector<std::uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgba.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    return std::unexpected(std::move(message));
  }
  // The write sets size to the bytes it produced, so any slack at the end is dropped.
  bytes.resize(size);
  return bytes;
}

}  // namespace images
