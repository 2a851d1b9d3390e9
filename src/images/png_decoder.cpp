#include <png.h>

#include <fmt/format.h>

#include "images/picture_decode.hpp"

namespace images {

// libpng's simplified API keeps its own setjmp inside C code and reports failures as a
// return value, so no longjmp ever crosses a C++ frame here.
PictureResult decode_png(Bytes bytes, const DecodeLimits& limits) {
  if (bytes.empty()) return std::unexpected(std::string("png: empty"));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    std::string message = fmt::format("png: {}", image.message);
    png_image_free(&image);
    return std::unexpected(std::move(message));
  }
  if (!fits_limits(image.width, image.height, limits)) {
    png_image_free(&image);
    return std::unexpected(std::string("png: picture too large"));
  }
  image.format = PNG_FORMAT_RGBA;
  Picture picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.rgba.resize(std::size_t{image.width} * image.height * 4);
  // finish_read frees the image's internals on success and on failure alike.
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
    return std::unexpected(fmt::format("png: {}", image.message));
  }
  return picture;
}

}  // namespace images
