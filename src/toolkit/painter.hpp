#pragma once

// The painter and its shapes: rectangles, circles, paths, lines, images and galleys.

#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "toolkit/color.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/texture_id.hpp"

namespace tk {

class Galley;  // laid-out text

// A rectangle with rounded corners; a blur > 0 softens its edge over that width (a shadow).
struct RectShape {
  Rect rect;
  float rounding = 0.0f;
  Color32 fill;
  Stroke stroke;  // centred on the rectangle's edge
  float blur = 0.0f;
  // Parts of the fill that opaque paint drawn next hides whole. They are left out of the fill:
  // a software renderer spends as much on a hidden pixel as on a shown one.
  std::vector<Rect> covered{};
};

struct CircleShape {
  Vec2 center;
  float radius = 0.0f;
  Color32 fill;
  Stroke stroke;
};

// An open or closed path; only a closed convex path can be filled.
struct PathShape {
  std::vector<Vec2> points;
  bool closed = false;
  Color32 fill;
  Stroke stroke;
};

struct LineShape {
  Vec2 a;
  Vec2 b;
  Stroke stroke;
};

struct ImageShape {
  TextureId texture;
  Rect rect;
  Rect uv{{0.0f, 0.0f}, {1.0f, 1.0f}};
  Color32 tint = Color32::kWhite;
  float rounding = 0.0f;
};

// Laid-out text with its top-left corner at pos. Sections keep their own colours; a section
// without a colour of its own takes the fallback.
struct GalleyShape {
  Vec2 pos;
  std::shared_ptr<const Galley> galley;
  Color32 fallback_color;
  float opacity = 1.0f;
};

using Shape = std::variant<RectShape, CircleShape, PathShape, LineShape, ImageShape, GalleyShape>;

// Where painted shapes go: the draw backend, or a recorder in tests.
class PaintSink {
 public:
  virtual ~PaintSink() = default;
  virtual void paint(const Shape& shape, const Rect& clip) = 0;
};

// The rectangle and rounding of a 1-point border drawn inside a filled shape: inset by 0.5,
// rounding reduced by 0.5 (never below 0; a rounding that is not a number counts as 0).
RectShape border_inside(const Rect& rect, float rounding, Color32 color);

// Paints into one layer, clipped to a rectangle. Cheap to copy.
class Painter {
 public:
  Painter(PaintSink& sink, const Rect& clip) : sink_(&sink), clip_(clip) {}

  const Rect& clip_rect() const { return clip_; }
  // A painter for the same layer, clipped to the intersection with r.
  Painter with_clip_rect(const Rect& r) const { return Painter(*sink_, clip_.intersect(r)); }

  void add(const Shape& shape) const { sink_->paint(shape, clip_); }

  void rect_filled(const Rect& r, float rounding, Color32 fill) const;
  void rect_stroke(const Rect& r, float rounding, Stroke stroke) const;
  void rect(const Rect& r, float rounding, Color32 fill, Stroke stroke) const;
  // The 1-point border rule (see border_inside).
  void border(const Rect& r, float rounding, Color32 color) const;
  // A soft shadow of a rounded rectangle, blurred over `blur` points.
  void shadow(const Rect& r, float rounding, Color32 color, float blur) const;
  void circle_filled(Vec2 center, float radius, Color32 fill) const;
  void circle_stroke(Vec2 center, float radius, Stroke stroke) const;
  void line_segment(Vec2 a, Vec2 b, Stroke stroke) const;
  void path(std::span<const Vec2> points, bool closed, Color32 fill, Stroke stroke) const;
  void image(TextureId texture, const Rect& r, const Rect& uv, Color32 tint) const;
  void galley(Vec2 pos, std::shared_ptr<const Galley> galley, Color32 fallback_color) const;

 private:
  PaintSink* sink_;
  Rect clip_;
};

}  // namespace tk
