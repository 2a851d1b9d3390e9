/*
 * Small value types for layout and hit testing, mostly usable in constant expressions. Rect stores
 * its corners as given, without sorting them, so a rectangle whose max lies below its min is a
 * legal value that covers nothing. shrink and intersect can produce one, and is_positive tells it
 * apart.
 */
#pragma once

// Points, sizes and rectangles in points.

#include <algorithm>
#include <cmath>
#include <limits>

namespace tk {

// A point or size in points (1 point = pixels_per_point physical pixels).
struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  constexpr Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  // Exact comparison without tolerance; a vector holding a NaN isn't equal even to itself.
  constexpr bool operator==(const Vec2&) const = default;

  // hypot avoids the overflow that squaring large coordinates could cause.
  float length() const { return std::hypot(x, y); }
  constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
  bool finite() const { return std::isfinite(x) && std::isfinite(y); }
};

// An axis-aligned rectangle, min inclusive, max exclusive for hit tests; y grows downwards.
struct Rect {
  Vec2 min;
  Vec2 max;

  constexpr Rect() = default;
  constexpr Rect(Vec2 min_, Vec2 max_) : min(min_), max(max_) {}
  static constexpr Rect from_min_size(Vec2 min, Vec2 size) { return {min, min + size}; }
  static constexpr Rect from_center_size(Vec2 center, Vec2 size) {
    return {center - size / 2.0f, center + size / 2.0f};
  }
  // The rectangle that contains nothing, the neutral element of union_with.
  static constexpr Rect nothing() {
    // Any finite rectangle replaces these corners in its first union_with. Don't do arithmetic on
    // the result before that: its width is -inf and its center NaN.
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {{inf, inf}, {-inf, -inf}};
  }
  // The neutral element of intersect; its center is NaN as well.
  static constexpr Rect everything() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {{-inf, -inf}, {inf, inf}};
  }

  constexpr float width() const { return max.x - min.x; }
  constexpr float height() const { return max.y - min.y; }
  constexpr Vec2 size() const { return {width(), height()}; }
  constexpr Vec2 center() const { return {(min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f}; }
  constexpr float left() const { return min.x; }
  constexpr float right() const { return max.x; }
  constexpr float top() const { return min.y; }
  constexpr float bottom() const { return max.y; }
  constexpr Vec2 left_top() const { return min; }
  constexpr Vec2 right_bottom() const { return max; }
  constexpr bool is_positive() const { return min.x < max.x && min.y < max.y; }

  // Neighbours sharing an edge don't both claim a point on it: x = 10 is outside 0..10 but inside
  // 10..20.
  constexpr bool contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
  // Edges may coincide here, unlike in contains, and nothing() passes for any finite rectangle.
  constexpr bool contains_rect(const Rect& o) const {
    return o.min.x >= min.x && o.min.y >= min.y && o.max.x <= max.x && o.max.y <= max.y;
  }
  // Strict on all sides, so 0..10 and 10..20 touch without intersecting.
  constexpr bool intersects(const Rect& o) const {
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
  // Taking off more than half a side crosses the corners: 0..10 shrunk by 6 becomes 6..4.
  constexpr Rect shrink(float d) const { return {{min.x + d, min.y + d}, {max.x - d, max.y - d}}; }
  constexpr Rect shrink2(Vec2 d) const { return {min + d, max - d}; }
  constexpr Rect expand(float d) const { return shrink(-d); }
  constexpr Rect translate(Vec2 d) const { return {min + d, max + d}; }
  // Disjoint inputs give crossed corners, not nothing(): 0..4 and 6..10 yield 6..4. Check
  // is_positive before passing the result to union_with, which would still stretch to those
  // corners.
  constexpr Rect intersect(const Rect& o) const {
    return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
            {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
  }
  constexpr Rect union_with(const Rect& o) const {
    return {{std::min(min.x, o.min.x), std::min(min.y, o.min.y)},
            {std::max(max.x, o.max.x), std::max(max.y, o.max.y)}};
  }
  constexpr bool operator==(const Rect&) const = default;
};

}  // namespace tk
