/*
 * Turns each drawing call into one shape and hands it to add(), which passes it to the sink with
 * the painter's clip. The painter keeps no shapes, so the order of calls is the order in which the
 * sink receives them.
 */
#include "toolkit/painter.hpp"

#include <algorithm>
#include <cmath>

namespace tk {

RectShape border_inside(const Rect& rect, float rounding, Color32 color) {
  // The NaN test comes first because std::max would return a NaN first argument unchanged. A
  // rounding of 4 gives 3.5, and 0.3 gives 0.
  const float r = std::isnan(rounding) ? 0.0f : std::max(rounding - 0.5f, 0.0f);
  // The stroke is centred on the edge, so for a left side at 10 the line runs at 10.5 and covers
  // 10 to 11, staying inside the rectangle.
  return RectShape{rect.shrink(0.5f), r, Color32::kTransparent, Stroke{1.0f, color}, 0.0f};
}

void Painter::rect_filled(const Rect& r, float rounding, Color32 fill) const {
  add(RectShape{r, rounding, fill, {}, 0.0f});
}

void Painter::rect_stroke(const Rect& r, float rounding, Stroke stroke) const {
  add(RectShape{r, rounding, Color32::kTransparent, stroke, 0.0f});
}

void Painter::rect(const Rect& r, float rounding, Color32 fill, Stroke stroke) const {
  add(RectShape{r, rounding, fill, stroke, 0.0f});
}

void Painter::border(const Rect& r, float rounding, Color32 color) const {
  add(border_inside(r, rounding, color));
}

void Painter::shadow(const Rect& r, float rounding, Color32 color, float blur) const {
  add(RectShape{r, rounding, color, {}, blur});
}

void Painter::circle_filled(Vec2 center, float radius, Color32 fill) const {
  add(CircleShape{center, radius, fill, {}});
}

void Painter::circle_stroke(Vec2 center, float radius, Stroke stroke) const {
  add(CircleShape{center, radius, Color32::kTransparent, stroke});
}

void Painter::line_segment(Vec2 a, Vec2 b, Stroke stroke) const {
  add(LineShape{a, b, stroke});
}

void Painter::path(std::span<const Vec2> points, bool closed, Color32 fill, Stroke stroke) const {
  // The span doesn't own its points, so the shape takes a copy that outlives the call.
  add(PathShape{std::vector<Vec2>(points.begin(), points.end()), closed, fill, stroke});
}

void Painter::image(TextureId texture, const Rect& r, const Rect& uv, Color32 tint) const {
  add(ImageShape{texture, r, uv, tint, 0.0f});
}

void Painter::galley(Vec2 pos, std::shared_ptr<const Galley> galley, Color32 fallback_color) const {
  add(GalleyShape{pos, std::move(galley), fallback_color, 1.0f});
}

}  // namespace tk
