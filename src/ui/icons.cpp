/*
 * Holds the icons as small vector drawings and paints them at any size. Each icon is a list of
 * paths, circles and dots on a grid 16 units wide and high, with y growing downwards. The helpers
 * build these shapes, and a table filled at the first request keeps them for the rest of the run.
 * Painting looks up the list, scales the grid to fit the target rectangle and draws the shapes in
 * list order. The logo ring is separate: it is computed for each call on a grid of 32.
 */
#include "ui/icons.hpp"

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace ui {

namespace {

using tk::Vec2;
using Prim = IconPrimitive;
using Points = std::vector<Vec2>;

constexpr float kPi = std::numbers::pi_v<float>;
// Fifteen points make 14 straight pieces. Arcs and waves both use this count.
constexpr int kArcPoints = 15;

// Both end angles are included, so neighbouring pieces can meet exactly. As y grows downwards,
// rising angles run clockwise on screen: kPi to 3 * kPi / 2 is an upper left corner. An end angle
// below the start runs the other way round.
Points arc(float cx, float cy, float r, float a0, float a1) {
  Points pts;
  pts.reserve(kArcPoints);
  for (int i = 0; i < kArcPoints; ++i) {
    const float a = a0 + (a1 - a0) * static_cast<float>(i) / (kArcPoints - 1);
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return pts;
}

// A path made of pieces (arcs and single points) joined in order.
Points join(std::initializer_list<Points> pieces) {
  // Nothing is added between pieces, so the path simply runs straight from the last point of one
  // to the first of the next. The order and direction of the pieces therefore shape the outline.
  Points out;
  for (const auto& p : pieces) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Prim open(Points pts) {
  return Prim{Prim::Kind::Path, std::move(pts), false, {}, 0.0f};
}
// Unlike an open path, this one also gets the line from the last point back to the first, so the
// first point need not be repeated.
Prim closed(Points pts) {
  return Prim{Prim::Kind::Path, std::move(pts), true, {}, 0.0f};
}
Prim circle(float cx, float cy, float r) {
  return Prim{Prim::Kind::Circle, {}, false, {cx, cy}, r};
}
// Filled with the icon colour, where a circle is only outlined.
Prim dot(float cx, float cy, float r) {
  return Prim{Prim::Kind::Dot, {}, false, {cx, cy}, r};
}
// Four corner arcs, clockwise from the upper left; the straight sides come from joining and
// closing them. The radius may be at most half the shorter side, or the corners would cross. At
// exactly half, as in the microphone with 4.8 and 2.4, the ends become half circles.
Prim rounded_box(float x, float y, float w, float h, float r) {
  return closed(join({arc(x + r, y + r, r, kPi, 3 * kPi / 2), arc(x + w - r, y + r, r, 3 * kPi / 2, 2 * kPi),
                      arc(x + w - r, y + h - r, r, 0, kPi / 2), arc(x + r, y + h - r, r, kPi / 2, kPi)}));
}
// An upright line from y 1.8 to 14.2 that bows sideways by 2.5 times k. With k = 1 its middle lies
// at (10.5, 8), with k = -1 at (5.5, 8); both ends stay at x 8.
Prim wave(float k) {
  Points pts;
  for (int i = 0; i < kArcPoints; ++i) {
    const float t = static_cast<float>(i) / (kArcPoints - 1);
    pts.push_back({8 + 2.5f * k * std::sin(kPi * t), 1.8f + 12.4f * t});
  }
  return open(std::move(pts));
}

// This and kGearOutline are set up during static initialisation and read when the table is built,
// so the first request for an icon must come after that.
const Prim kSlash = open({{2.2f, 2.2f}, {13.8f, 13.8f}});

// The arc falls from kPi to 0 and so passes below the capsule as its holder. Its lowest point is
// 7.6 + 4.7 = 12.3, where the stem begins.
std::vector<Prim> mic() {
  return {rounded_box(5.6f, 1.8f, 4.8f, 8, 2.4f), open(arc(8, 7.6f, 4.7f, kPi, 0)),
          open({{8, 12.3f}, {8, 14.3f}})};
}

// The band is the upper half circle, ending at y 8 on both sides. The single points before and
// after it carry it down to y 10, into the ear pads that start at 9.2.
std::vector<Prim> headphones() {
  return {open(join({{{2.5f, 10}}, arc(8, 8, 5.5f, kPi, 2 * kPi), {{13.5f, 10}}})),
          rounded_box(2, 9.2f, 3, 4.5f, 1.2f), rounded_box(11, 9.2f, 3, 4.5f, 1.2f)};
}

// Takes its own copy of the list, and puts the slash last so that it is drawn over the rest.
std::vector<Prim> with_slash(std::vector<Prim> base) {
  base.push_back(kSlash);
  return base;
}

// Eight teeth of four points each, clockwise around (8, 8) from the tooth on the right. The last
// point is joined to the first by the closed path.
const Points kGearOutline = {
    {12.86f, 6.81f},  {14.43f, 7.03f},  {14.43f, 8.97f}, {12.86f, 9.19f}, {12.27f, 10.59f}, {13.23f, 11.86f},
    {11.86f, 13.23f}, {10.59f, 12.27f}, {9.19f, 12.86f}, {8.97f, 14.43f}, {7.03f, 14.43f},  {6.81f, 12.86f},
    {5.41f, 12.27f},  {4.14f, 13.23f},  {2.77f, 11.86f}, {3.73f, 10.59f}, {3.14f, 9.19f},   {1.57f, 8.97f},
    {1.57f, 7.03f},   {3.14f, 6.81f},   {3.73f, 5.41f},  {2.77f, 4.14f},  {4.14f, 2.77f},   {5.41f, 3.73f},
    {6.81f, 3.14f},   {7.03f, 1.57f},   {8.97f, 1.57f},  {9.19f, 3.14f},  {10.59f, 3.73f},  {11.86f, 2.77f},
    {13.23f, 4.14f},  {12.27f, 5.41f}};

// There is no default case, which lets a compiler that checks enum switches report an icon without
// a drawing. Such an icon falls through to the empty list and paints nothing.
std::vector<Prim> build(Icon icon) {
  switch (icon) {
    case Icon::Bubble:
      // The outline runs clockwise from the upper left. The three loose points form the tail at
      // the lower left, and the last of them, (4, 11), is where the final corner arc starts.
      return {closed(join({arc(4.5f, 4.5f, 2, kPi, 3 * kPi / 2),
                           arc(11.5f, 4.5f, 2, 3 * kPi / 2, 2 * kPi),
                           arc(11.5f, 9, 2, 0, kPi / 2),
                           {{7, 11}, {4, 13.5f}, {4, 11}},
                           arc(4, 9.5f, 1.5f, kPi / 2, kPi)}))};
    case Icon::Hash:
      return {open({{6.2f, 2.5f}, {5, 13.5f}}), open({{11, 2.5f}, {9.8f, 13.5f}}),
              open({{2.8f, 5.8f}, {13.8f, 5.8f}}), open({{2.2f, 10.2f}, {13.2f, 10.2f}})};
    case Icon::Speaker:
      return {closed({{2, 6}, {4.8f, 6}, {8.2f, 3.2f}, {8.2f, 12.8f}, {4.8f, 10}, {2, 10}}),
              open(arc(8.2f, 8, 2.6f, -0.9f, 0.9f)), open(arc(8.2f, 8, 5, -0.85f, 0.85f))};
    case Icon::Plus: return {open({{8, 3}, {8, 13}}), open({{3, 8}, {13, 8}})};
    case Icon::Send: return {open({{8, 13}, {8, 3}}), open({{3.5f, 7.5f}, {8, 3}, {12.5f, 7.5f}})};
    case Icon::ArrowRight: return {open({{3, 8}, {13, 8}}), open({{8.5f, 3.5f}, {13, 8}, {8.5f, 12.5f}})};
    case Icon::People:
      // The second person stands behind the first, so only the right half of the head and one
      // shoulder are drawn.
      return {circle(6, 5.5f, 2.4f), open(arc(6, 13.5f, 4.4f, kPi, 2 * kPi)),
              open(arc(10.5f, 5.5f, 2.2f, -kPi / 2, kPi / 2)),
              open({{12, 9.9f}, {13.6f, 11.2f}, {14.4f, 13.5f}})};
    case Icon::Sun:
      return {circle(8, 8, 3),
              open({{8, 1}, {8, 3}}),
              open({{8, 13}, {8, 15}}),
              open({{1, 8}, {3, 8}}),
              open({{13, 8}, {15, 8}}),
              open({{3, 3}, {4.4f, 4.4f}}),
              open({{11.6f, 11.6f}, {13, 13}}),
              open({{3, 13}, {4.4f, 11.6f}}),
              open({{11.6f, 4.4f}, {13, 3}})};
    case Icon::Moon:
      // Two arcs of the same radius that meet at (13.5, 9.5) and (6.5, 2.5). The first takes the
      // long way round as the outer edge, and the second runs back as the inner one. Moving a
      // centre or an angle alone would open the crescent.
      return {open(arc(8.304358f, 7.695642f, 5.5f, 0.3342522f, 4.378137f)),
              open(arc(11.695642f, 4.304358f, 5.5f, -2.80734f, -5.046641f))};
    case Icon::ChevronDown: return {open({{4, 6}, {8, 10}, {12, 6}})};
    case Icon::Document:
      return {closed({{3.5f, 1.5f}, {9.5f, 1.5f}, {12.5f, 4.5f}, {12.5f, 14.5f}, {3.5f, 14.5f}}),
              open({{9.5f, 1.5f}, {9.5f, 4.5f}, {12.5f, 4.5f}})};
    case Icon::Close: return {open({{4, 4}, {12, 12}}), open({{12, 4}, {4, 12}})};
    case Icon::Copy:
      return {closed({{5.5f, 5.5f}, {13.5f, 5.5f}, {13.5f, 13.5f}, {5.5f, 13.5f}}),
              open({{10.5f, 5.5f}, {10.5f, 2.5f}, {2.5f, 2.5f}, {2.5f, 10.5f}, {5.5f, 10.5f}})};
    case Icon::Smiley:
      // The mouth's angles lie evenly about kPi / 2, which points down, so the arc is a level
      // smile.
      return {circle(8, 8, 6.2f), open(arc(8, 7.9f, 3, 0.52f, 2.6215928f)), dot(6, 6.4f, 0.9f),
              dot(10, 6.4f, 0.9f)};
    case Icon::Reply:
      // The arc begins at (9.5, 7.5), where the shaft ends, and leaves it at (13.5, 11.5) heading
      // down, so the bend has no corner.
      return {open({{6.5f, 3.5f}, {2.5f, 7.5f}, {6.5f, 11.5f}}),
              open(join({{{2.8f, 7.5f}, {9.5f, 7.5f}}, arc(9.5f, 11.5f, 4, -kPi / 2, 0), {{13.5f, 12.5f}}}))};
    case Icon::Pencil:
      return {closed({{10.6f, 2.6f}, {12.9f, 4.9f}, {5.4f, 12.4f}, {2.4f, 13.1f}, {3.1f, 10.1f}})};
    case Icon::Trash:
      return {open({{2.8f, 4.3f}, {13.2f, 4.3f}}),
              open({{6.3f, 4.3f}, {6.3f, 2.8f}, {9.7f, 2.8f}, {9.7f, 4.3f}}),
              open({{4, 4.3f}, {4.7f, 13.3f}, {11.3f, 13.3f}, {12, 4.3f}})};
    case Icon::Gear: return {closed(kGearOutline), circle(8, 8, 2.2f)};
    case Icon::Crown:
      return {
          closed({{2.5f, 5}, {5.3f, 7.5f}, {8, 3.5f}, {10.7f, 7.5f}, {13.5f, 5}, {12.5f, 12}, {3.5f, 12}})};
    case Icon::Link:
      return {open(arc(10.3f, 5.7f, 2.6f, -3 * kPi / 4, 3 * kPi / 4)),
              open(arc(5.7f, 10.3f, 2.6f, kPi / 4, 7 * kPi / 4)), open({{6.8f, 9.2f}, {9.2f, 6.8f}})};
    case Icon::SignOut: return {open({{9.8f, 3.5f}, {5.3f, 8}, {9.8f, 12.5f}})};
    case Icon::Download:
      return {open({{8, 2}, {8, 10}}), open({{4.5f, 6.5f}, {8, 10}, {11.5f, 6.5f}}),
              open({{2.5f, 13.5f}, {13.5f, 13.5f}})};
    case Icon::Phone:
      return {closed({{3.2f, 2.2f},
                      {5.6f, 2.2f},
                      {6.8f, 5.2f},
                      {5.2f, 6.3f},
                      {7.3f, 9},
                      {9.7f, 10.8f},
                      {10.8f, 9.2f},
                      {13.8f, 10.4f},
                      {13.8f, 12.8f},
                      {12.3f, 14.2f},
                      {6.5f, 11.8f},
                      {3.9f, 9.1f},
                      {1.8f, 3.7f}})};
    case Icon::Person: return {circle(8, 5.5f, 2.8f), open(arc(8, 14, 5.2f, kPi, 2 * kPi))};
    // The two bowed lines begin and end at y 1.8 and 14.2, exactly the top and bottom of the
    // circle: 8 - 6.2 and 8 + 6.2.
    case Icon::Globe: return {circle(8, 8, 6.2f), open({{1.9f, 8}, {14.1f, 8}}), wave(1), wave(-1)};
    case Icon::Check: return {open({{3.2f, 8.4f}, {6.4f, 11.4f}, {12.8f, 4.8f}})};
    case Icon::Mic: return mic();
    case Icon::MicOff: return with_slash(mic());
    case Icon::Headphones: return headphones();
    case Icon::HeadphonesOff: return with_slash(headphones());
  }
  return {};
}

// The table is indexed by enum value, so the icons must be numbered from 0 without gaps and
// kIconCount must match them. The static is filled once, on the first call, and later calls return
// the same lists.
const std::array<std::vector<Prim>, kIconCount>& all_icons() {
  static const auto table = [] {
    std::array<std::vector<Prim>, kIconCount> t;
    for (int i = 0; i < kIconCount; ++i) t[static_cast<std::size_t>(i)] = build(static_cast<Icon>(i));
    return t;
  }();
  return table;
}

}  // namespace

// A value beyond the table gives a shared empty list instead of reading past the end. Both results
// are references to statics, so a caller may keep them.
const std::vector<IconPrimitive>& icon_primitives(Icon icon) {
  static const std::vector<IconPrimitive> none;
  const auto i = static_cast<std::size_t>(icon);
  return i < kIconCount ? all_icons()[i] : none;
}

// The size of one grid unit, taken from the shorter side: a rectangle of 20 by 32 gives 1.25. A
// height that is not a number leaves the width to decide.
float icon_unit(const tk::Rect& rect) {
  const float w = rect.width(), h = rect.height();
  return (std::isnan(h) ? w : std::min(w, h)) / 16.0f;
}

// The stroke width is used as given and does not grow with the icon, while points and radii do.
void paint_icon(const tk::Painter& painter, Icon icon, const tk::Rect& rect, tk::Color32 color,
                float stroke) {
  const float u = icon_unit(rect);
  // An infinite or undefined size would spread into every coordinate, so nothing is drawn.
  if (!std::isfinite(u)) return;
  // Grid point (8, 8) lands on the centre of the rectangle, so an icon in an oblong one stays
  // centred and undistorted.
  const Vec2 o = rect.center() - Vec2{8 * u, 8 * u};
  const tk::Stroke line{stroke, color};
  // One buffer serves all paths of the icon and is cleared for each, which saves an allocation per
  // path.
  std::vector<Vec2> pts;
  for (const Prim& p : icon_primitives(icon)) {
    switch (p.kind) {
      case Prim::Kind::Path:
        pts.clear();
        for (const Vec2 g : p.points) pts.push_back(o + g * u);
        painter.path(pts, p.closed, tk::Color32::kTransparent, line);
        break;
      case Prim::Kind::Circle: painter.circle_stroke(o + p.center * u, p.radius * u, line); break;
      case Prim::Kind::Dot: painter.circle_filled(o + p.center * u, p.radius * u, color); break;
    }
  }
}

// An ellipse with half axes 11 and 7, turned, scaled and then moved to the centre. The values c
// and s are the cosine and sine of the turn, so their squares must add up to 1, or the ring
// changes size. Step 48 would repeat step 0 and is left out; the path has to be closed.
std::array<tk::Vec2, 48> logo_ring_points(tk::Vec2 center, float scale, float c, float s) {
  std::array<Vec2, 48> pts;
  for (int i = 0; i < 48; ++i) {
    const float theta = 2 * kPi * static_cast<float>(i) / 48;
    const float ex = 11 * std::cos(theta), ey = 7 * std::sin(theta);
    pts[static_cast<std::size_t>(i)] = {center.x + scale * (c * ex - s * ey),
                                        center.y + scale * (s * ex + c * ey)};
  }
  return pts;
}

void paint_logo_ring(const tk::Painter& painter, float center_x, float center_y, float size,
                     tk::Color32 color) {
  const float scale = size / 32;
  const auto pts = logo_ring_points({center_x, center_y}, scale, 0.819152f, -0.573576f);
  painter.path(pts, true, tk::Color32::kTransparent, tk::Stroke{3.2f * scale, color});
}

}  // namespace ui
