// Untrusted bytes through every decoder (local files pick theirs by extension, so any
// decoder may see any bytes), then through the resizers the loader and the upload use.
#include <cstddef>
#include <cstdint>

#include "images/picture_decode.hpp"
#include "images/picture_resize.hpp"

namespace {

// Smaller than the real limits so each run stays fast; the checks are the same code.
constexpr images::DecodeLimits kLimits{4096, 1u << 20};

void exercise(const images::Picture& picture) {
  if (picture.rgba.size() != std::size_t{picture.width} * picture.height * 4) __builtin_trap();
  const images::Picture fitted = images::fit_picture(picture, 96);
  if (fitted.width > 96 || fitted.height > 96 || fitted.width == 0 || fitted.height == 0) __builtin_trap();
  const std::uint32_t side = std::min(picture.width, picture.height);
  const images::Picture square =
      images::crop(picture, (picture.width - side) / 2, (picture.height - side) / 2, {side, side});
  const std::uint32_t target = side <= 512 ? 256 : 32;
  const images::Picture resized = images::resize_lanczos3(square, {target, target});
  if (resized.rgba.size() != std::size_t{target} * target * 4) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const images::Bytes bytes(data, size);
  for (auto format : {images::PictureFormat::Png, images::PictureFormat::Jpeg, images::PictureFormat::Gif,
                      images::PictureFormat::Webp}) {
    if (auto picture = images::decode_picture(bytes, format, kLimits)) exercise(*picture);
  }
  return 0;
}
