/*
 * Works out how large a picture is shown and which part of its texture fills a given rectangle.
 * Covering compares the two aspect ratios and trims the texture along one axis; sizing shrinks
 * into a limit box, or gives a placeholder box while the cache has no texture.
 */
#include "images/picture_layout.hpp"

#include <algorithm>

namespace images {

namespace {
constexpr std::uint32_t kAttachmentRequestSize = 1024;
constexpr float kPendingMaxWidth = 260, kPendingHeight = 180;
constexpr float kShownMaxWidth = 420, kShownMaxHeight = 320;
}  // namespace

UvRect cover_uv(float rect_width, float rect_height, float texture_width, float texture_height) {
  const float r = rect_width / std::max(rect_height, 1.0f);
  const float t = texture_width / std::max(texture_height, 1.0f);
  if (r >= t) {
    // A 200 × 100 rectangle over a 100 × 100 texture has r = 2 and t = 1, so band = 0.5: the full
    // width is shown, and y from 0.25 to 0.75.
    const float band = r > 0 ? t / r : 1.0f;
    return {0.0f, (1.0f - band) / 2.0f, 1.0f, (1.0f + band) / 2.0f};
  }
  const float band = t > 0 ? r / t : 1.0f;
  return {(1.0f - band) / 2.0f, 0.0f, (1.0f + band) / 2.0f, 1.0f};
}

void paint_image_cover(PicturePainter& painter, const Rect& rect, float corner_radius,
                       const TextureHandle& texture) {
  const UvRect uv = cover_uv(rect.width, rect.height, float(texture.size.width), float(texture.size.height));
  painter.paint_image(rect, uv, corner_radius, texture);
}

PointSize picture_display_size(std::optional<PixelSize> ready, float available_width) {
  if (!ready || ready->width == 0 || ready->height == 0) {
    return {std::min(available_width, kPendingMaxWidth), kPendingHeight};
  }
  const float w = float(ready->width), h = float(ready->height);
  // An 840 × 320 picture with 600 available gets min(420 / 840, 320 / 320, 1) = 0.5 and shows at
  // 420 × 160.
  const float scale = std::min({std::min(available_width, kShownMaxWidth) / w, kShownMaxHeight / h, 1.0f});
  return {w * scale, h * scale};
}

PointSize attachment_picture_size(PictureCache& cache, std::string_view url, float available_width) {
  const auto texture = cache.get_or_request(url, kAttachmentRequestSize);
  return picture_display_size(texture ? std::optional(texture->size) : std::nullopt, available_width);
}

PointSize attachment_picture_size(std::string_view url, float available_width) {
  return attachment_picture_size(picture_cache(), url, available_width);
}

}  // namespace images
