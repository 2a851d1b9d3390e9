#pragma once

// Sizes that fit and the area-averaging resample that shrinks a picture.

#include <cstdint>

#include "images/picture.hpp"

namespace images {

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The size that fits inside size × size keeping the aspect ratio; never larger than the
// picture, each side rounded to the nearest integer and at least 1.
PixelSize fit_within(PixelSize picture, std::uint32_t size);

// Area-averaging resample (each output pixel is the coverage-weighted mean of the source
// pixels under it). Meant for reducing; colours are weighted by alpha so transparent pixels
// do not darken the edges.
Picture resize_area(const Picture& source, PixelSize target);

// Lanczos resample of radius 3, reducing or enlarging, alpha-weighted like resize_area.
Picture resize_lanczos3(const Picture& source, PixelSize target);

// The rectangle at (x, y) of the given size; it must lie inside the picture.
Picture crop(const Picture& source, std::uint32_t x, std::uint32_t y, PixelSize size);

// Shrinks a picture whose larger side exceeds size to fit inside size × size; smaller
// pictures are returned as they are.
Picture fit_picture(Picture picture, std::uint32_t size);

}  // namespace images
