#pragma once

// The size a picture is shown at and how it covers its rectangle, with the painter seam it paints through.

#include <optional>
#include <string_view>

#include "images/picture_cache.hpp"
#include "images/picture_texture.hpp"

namespace images {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
};

// Texture coordinates of a painted rectangle (0..1 over the texture).
struct UvRect {
  float x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};

struct PointSize {
  float width = 0, height = 0;
};

// What paint_image_cover needs of the toolkit's painter: one rectangle showing the given
// part of a texture in its own colours (white tint), rounded on all corners, no outline.
class PicturePainter {
 public:
  virtual ~PicturePainter() = default;
  virtual void paint_image(const Rect& rect, const UvRect& uv, float corner_radius,
                           const TextureHandle& texture) = 0;
};

// The centred part of a texture that fills a rectangle without distortion.
UvRect cover_uv(float rect_width, float rect_height, float texture_width, float texture_height);

void paint_image_cover(PicturePainter& painter, const Rect& rect, float corner_radius,
                       const TextureHandle& texture);

// Display size of an attachment picture: a fixed box until the picture is ready, then at most
// min(available, 420) wide and 320 high, never enlarged.
PointSize picture_display_size(std::optional<PixelSize> ready, float available_width);

// Requests the attachment's address at size 1024 and sizes it by what the cache has.
PointSize attachment_picture_size(PictureCache& cache, std::string_view url, float available_width);
PointSize attachment_picture_size(std::string_view url, float available_width);

}  // namespace images
