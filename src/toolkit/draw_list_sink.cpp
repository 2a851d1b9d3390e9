// Shapes onto ImGui draw lists. Strokes are centred on the shape's edge; ImGui's own rect and
// circle outlines shift by half a pixel, so the paths are built here.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/context_impl.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"

namespace tk {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kFar = 1e7f;
// Circles at most this many pixels in radius are drawn with as few as four corners.
constexpr float kTinyCirclePx = 1.5f;
constexpr std::size_t kMaxVerticesPerPrim = 60000;  // ImGui's indices are 16-bit

Rect finite_clip(const Rect& r) {
  return Rect({std::clamp(r.min.x, -kFar, kFar), std::clamp(r.min.y, -kFar, kFar)},
              {std::clamp(r.max.x, -kFar, kFar), std::clamp(r.max.y, -kFar, kFar)});
}

float clamp_rounding(const Rect& r, float rounding) {
  if (std::isnan(rounding)) return 0.0f;
  return std::clamp(rounding, 0.0f, std::min(r.width(), r.height()) * 0.5f);
}

// Points of a rounded rectangle, clockwise on screen from the top-left corner.
void rounded_points(std::vector<ImVec2>& out, const Rect& r, float rounding, int per_corner) {
  out.clear();
  const float rr = clamp_rounding(r, rounding);
  const Vec2 centers[4] = {{r.min.x + rr, r.min.y + rr},
                           {r.max.x - rr, r.min.y + rr},
                           {r.max.x - rr, r.max.y - rr},
                           {r.min.x + rr, r.max.y - rr}};
  for (int c = 0; c < 4; ++c) {
    const float a0 = kPi + c * kPi * 0.5f;
    for (int i = 0; i <= per_corner; ++i) {
      const float a = a0 + (kPi * 0.5f) * static_cast<float>(i) / static_cast<float>(per_corner);
      out.push_back(ImVec2(centers[c].x + std::cos(a) * rr, centers[c].y + std::sin(a) * rr));
    }
  }
}

// A corner of a convex piece: its place and its colour, which runs linearly between corners.
struct Corner {
  ImVec2 pos;
  ImVec4 color;
};
using Piece = std::vector<Corner>;

// The part of a convex piece on one side of an axis-parallel line (Sutherland-Hodgman). Points
// made on the line take its coordinate exactly, so the pieces on either side meet without a gap,
// and the colour found there, so the pieces shade exactly as the whole did.
Piece clip_piece(const Piece& in, bool vertical_line, float at, bool keep_below) {
  Piece out;
  const auto coord = [&](const Corner& p) { return vertical_line ? p.pos.x : p.pos.y; };
  const auto inside = [&](const Corner& p) { return keep_below ? coord(p) <= at : coord(p) >= at; };
  for (std::size_t i = 0; i < in.size(); ++i) {
    const Corner& a = in[i];
    const Corner& b = in[(i + 1) % in.size()];
    if (inside(a)) out.push_back(a);
    if (inside(a) != inside(b)) {
      const float t = (at - coord(a)) / (coord(b) - coord(a));
      const auto mix = [t](float u, float v) { return u + (v - u) * t; };
      Corner p{ImVec2(mix(a.pos.x, b.pos.x), mix(a.pos.y, b.pos.y)),
               ImVec4(mix(a.color.x, b.color.x), mix(a.color.y, b.color.y), mix(a.color.z, b.color.z),
                      mix(a.color.w, b.color.w))};
      (vertical_line ? p.pos.x : p.pos.y) = at;
      out.push_back(p);
    }
  }
  return out;
}

float piece_area(const Piece& p) {
  float twice = 0.0f;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const ImVec2& a = p[i].pos;
    const ImVec2& b = p[(i + 1) % p.size()].pos;
    twice += a.x * b.y - b.x * a.y;
  }
  return std::abs(twice) * 0.5f;
}

// A convex piece less the covered rectangles: the rest cut along the rectangles' edges into
// convex pieces.
std::vector<Piece> cut_around(Piece whole, const std::vector<Rect>& covered) {
  std::vector<Piece> pieces{std::move(whole)};
  for (const Rect& c : covered) {
    if (!c.is_positive()) continue;
    std::vector<Piece> next;
    for (const Piece& q : pieces) {
      next.push_back(clip_piece(q, false, c.top(), true));
      next.push_back(clip_piece(q, false, c.bottom(), false));
      const Piece band = clip_piece(clip_piece(q, false, c.top(), false), false, c.bottom(), true);
      next.push_back(clip_piece(band, true, c.left(), true));
      next.push_back(clip_piece(band, true, c.right(), false));
    }
    std::erase_if(next, [](const Piece& q) { return q.size() < 3 || piece_area(q) <= 0.0f; });
    pieces = std::move(next);
  }
  return pieces;
}

// Each piece as a fan on the white texel.
void add_fans(ImDrawList& list, const std::vector<Piece>& pieces) {
  const ImVec2 uv = list._Data->TexUvWhitePixel;
  for (const Piece& q : pieces) {
    const int n = static_cast<int>(q.size());
    list.PrimReserve((n - 2) * 3, n);
    const auto base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
    for (const Corner& p : q) list.PrimWriteVtx(p.pos, uv, ImGui::ColorConvertFloat4ToU32(p.color));
    for (int i = 1; i + 1 < n; ++i) {
      list.PrimWriteIdx(base);
      list.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
      list.PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
    }
  }
}

int corner_segments(float radius, float ppp) {
  return std::clamp(static_cast<int>(std::ceil(std::sqrt(std::max(radius * ppp, 0.0f)) * 1.6f)), 1, 24);
}

}  // namespace

void DrawListSink::rounded_rect_path(const Rect& r, float rounding) {
  const float rr = clamp_rounding(r, rounding);
  if (rr < 0.5f) {
    list_->PathLineTo(to_im(r.min));
    list_->PathLineTo(ImVec2(r.max.x, r.min.y));
    list_->PathLineTo(to_im(r.max));
    list_->PathLineTo(ImVec2(r.min.x, r.max.y));
    return;
  }
  std::vector<ImVec2> pts;
  rounded_points(pts, r, rr, corner_segments(rr, pixels_per_point_));
  for (const ImVec2& p : pts) list_->PathLineTo(p);
}

// A convex polygon filled in one colour, less the covered rectangles.
void DrawListSink::fill_around(const std::vector<ImVec2>& polygon, ImU32 color,
                               const std::vector<Rect>& covered) {
  const ImVec4 c = ImGui::ColorConvertU32ToFloat4(color);
  Piece whole;
  for (const ImVec2& p : polygon) whole.push_back({p, c});
  add_fans(*list_, cut_around(std::move(whole), covered));
}

// One shaded triangle less the covered rectangles.
void DrawListSink::shade_around(ImVec2 a, ImU32 ca, ImVec2 b, ImU32 cb, ImVec2 c, ImU32 cc,
                                const std::vector<Rect>& covered) {
  add_fans(*list_, cut_around({{a, ImGui::ColorConvertU32ToFloat4(ca)},
                               {b, ImGui::ColorConvertU32ToFloat4(cb)},
                               {c, ImGui::ColorConvertU32ToFloat4(cc)}},
                              covered));
}

// ImGui's anti-aliased convex fill (the same inner polygon and fringe, computed the same way)
// with the covered rectangles left out of the inner polygon.
void DrawListSink::fill_convex(const std::vector<ImVec2>& points, ImU32 color,
                               const std::vector<Rect>& covered) {
  const int count = static_cast<int>(points.size());
  if (count < 3 || (color & IM_COL32_A_MASK) == 0) return;
  if (covered.empty() || !(list_->Flags & ImDrawListFlags_AntiAliasedFill)) {
    for (const ImVec2& p : points) list_->PathLineTo(p);
    list_->PathFillConvex(color);
    return;
  }
  const float aa = list_->_FringeScale;
  const ImU32 clear = color & ~IM_COL32_A_MASK;
  std::vector<ImVec2> normals(points.size());
  for (int i0 = count - 1, i1 = 0; i1 < count; i0 = i1++) {
    float dx = points[i1].x - points[i0].x, dy = points[i1].y - points[i0].y;
    if (const float d2 = dx * dx + dy * dy; d2 > 0.0f) {
      const float inv = ImRsqrt(d2);
      dx *= inv;
      dy *= inv;
    }
    normals[i0] = ImVec2(dy, -dx);
  }
  std::vector<ImVec2> inner(points.size()), outer(points.size());
  for (int i0 = count - 1, i1 = 0; i1 < count; i0 = i1++) {
    float x = (normals[i0].x + normals[i1].x) * 0.5f, y = (normals[i0].y + normals[i1].y) * 0.5f;
    if (const float d2 = x * x + y * y; d2 > 0.000001f) {
      const float inv2 = std::min(1.0f / d2, 100.0f);
      x *= inv2;
      y *= inv2;
    }
    x *= aa * 0.5f;
    y *= aa * 0.5f;
    inner[i1] = ImVec2(points[i1].x - x, points[i1].y - y);
    outer[i1] = ImVec2(points[i1].x + x, points[i1].y + y);
  }
  fill_around(inner, color, covered);
  const ImVec2 uv = list_->_Data->TexUvWhitePixel;
  list_->PrimReserve(count * 6, count * 2);
  const auto base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
  for (int i = 0; i < count; ++i) {
    list_->PrimWriteVtx(inner[i], uv, color);
    list_->PrimWriteVtx(outer[i], uv, clear);
  }
  for (int i0 = count - 1, i1 = 0; i1 < count; i0 = i1++) {
    const auto in0 = static_cast<ImDrawIdx>(base + 2 * i0), in1 = static_cast<ImDrawIdx>(base + 2 * i1);
    list_->PrimWriteIdx(in1);
    list_->PrimWriteIdx(in0);
    list_->PrimWriteIdx(static_cast<ImDrawIdx>(in0 + 1));
    list_->PrimWriteIdx(static_cast<ImDrawIdx>(in0 + 1));
    list_->PrimWriteIdx(static_cast<ImDrawIdx>(in1 + 1));
    list_->PrimWriteIdx(in1);
  }
}

// A rounded rectangle whose edge fades out over `blur`: solid inside, a ring from the colour to
// transparent, centred on the shape's edge.
void DrawListSink::shadow(const RectShape& s) {
  const float half = s.blur * 0.5f;
  const float shrink = std::min(half, std::min(s.rect.width(), s.rect.height()) * 0.5f);
  const Rect inner = s.rect.shrink(shrink);
  const Rect outer = s.rect.expand(half);
  const float r = clamp_rounding(s.rect, s.rounding);
  const int n = corner_segments(r + half, pixels_per_point_) + 2;
  std::vector<ImVec2> in_pts, out_pts;
  rounded_points(in_pts, inner, std::max(r - shrink, 0.0f), n);
  rounded_points(out_pts, outer, r + half, n);
  const int count = static_cast<int>(in_pts.size());
  const ImU32 solid = to_im(s.fill);
  const ImU32 clear = solid & ~IM_COL32_A_MASK;
  const ImVec2 uv = list_->_Data->TexUvWhitePixel;
  const bool hollow = !s.covered.empty();
  if (hollow) {
    // The soft edge is cut too: half of it lies under the edge of what covers the shape.
    fill_around(in_pts, solid, s.covered);
    for (int i = 0; i < count; ++i) {
      const int j = (i + 1) % count;
      shade_around(in_pts[i], solid, out_pts[i], clear, out_pts[j], clear, s.covered);
      shade_around(in_pts[i], solid, out_pts[j], clear, in_pts[j], solid, s.covered);
    }
    return;
  }
  list_->PrimReserve((count - 2) * 3 + count * 6, count * 2);
  const auto base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
  for (int i = 0; i < count; ++i) list_->PrimWriteVtx(in_pts[i], uv, solid);
  for (int i = 0; i < count; ++i) list_->PrimWriteVtx(out_pts[i], uv, clear);
  for (int i = 1; i + 1 < count; ++i) {
    list_->PrimWriteIdx(base);
    list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
  }
  for (int i = 0; i < count; ++i) {
    const int j = (i + 1) % count;
    const auto a = static_cast<ImDrawIdx>(base + i), b = static_cast<ImDrawIdx>(base + j);
    const auto c = static_cast<ImDrawIdx>(base + count + i), d = static_cast<ImDrawIdx>(base + count + j);
    list_->PrimWriteIdx(a);
    list_->PrimWriteIdx(c);
    list_->PrimWriteIdx(d);
    list_->PrimWriteIdx(a);
    list_->PrimWriteIdx(d);
    list_->PrimWriteIdx(b);
  }
}

void DrawListSink::paint(const Shape& shape, const Rect& clip) {
  if (recorder_) recorder_->paint(shape, clip);
  const Rect c = finite_clip(clip);
  if (!c.is_positive()) return;
  list_->_FringeScale = 1.0f / std::max(pixels_per_point_, 0.1f);
  list_->PushClipRect(to_im(c.min), to_im(c.max), false);
  std::visit(
      [&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, RectShape>) {
          if (s.blur > 0.0f) {
            if (!s.fill.is_transparent()) shadow(s);
            return;
          }
          if (!s.fill.is_transparent() && s.covered.empty()) {
            rounded_rect_path(s.rect, s.rounding);
            list_->PathFillConvex(to_im(s.fill));
          } else if (!s.fill.is_transparent()) {
            rounded_rect_path(s.rect, s.rounding);
            const std::vector<ImVec2> points(list_->_Path.begin(), list_->_Path.end());
            list_->_Path.Size = 0;
            fill_convex(points, to_im(s.fill), s.covered);
          }
          if (!s.stroke.is_empty()) {
            rounded_rect_path(s.rect, s.rounding);
            list_->PathStroke(to_im(s.stroke.color), ImDrawFlags_Closed, s.stroke.width);
          }
        } else if constexpr (std::is_same_v<T, CircleShape>) {
          if (!(s.radius > 0.0f)) return;
          // A dot of a pixel or two (the background dot grid draws thousands) looks the same
          // as four corners and its soft edge as with eight, at half the vertices.
          const float radius_px = s.radius * pixels_per_point_;
          const int fewest = radius_px <= kTinyCirclePx ? 4 : 8;
          const int n = std::clamp(list_->_CalcCircleAutoSegmentCount(radius_px), fewest, 256);
          if (!s.fill.is_transparent()) {
            list_->PathArcTo(to_im(s.center), s.radius, 0.0f, 2.0f * kPi * (n - 1) / n, n - 1);
            list_->PathFillConvex(to_im(s.fill));
          }
          if (!s.stroke.is_empty()) {
            list_->PathArcTo(to_im(s.center), s.radius, 0.0f, 2.0f * kPi * (n - 1) / n, n - 1);
            list_->PathStroke(to_im(s.stroke.color), ImDrawFlags_Closed, s.stroke.width);
          }
        } else if constexpr (std::is_same_v<T, PathShape>) {
          if (s.points.size() < 2) return;
          std::vector<ImVec2> pts;
          pts.reserve(s.points.size());
          for (const Vec2& p : s.points) pts.push_back(to_im(p));
          // ImGui spends a few vertices per point and indexes them with 16 bits: long paths go
          // in pieces.
          constexpr std::size_t kPiece = 4096;
          if (s.closed && !s.fill.is_transparent() && pts.size() >= 3) {
            if (pts.size() <= kPiece) {
              list_->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), to_im(s.fill));
            } else {
              // Fans from the first point: each piece is convex as the whole is.
              std::vector<ImVec2> piece;
              for (std::size_t i = 1; i + 1 < pts.size(); i += kPiece - 2) {
                piece.assign(1, pts[0]);
                const std::size_t end = std::min(pts.size(), i + kPiece - 1);
                piece.insert(piece.end(), pts.begin() + static_cast<std::ptrdiff_t>(i),
                             pts.begin() + static_cast<std::ptrdiff_t>(end));
                list_->AddConvexPolyFilled(piece.data(), static_cast<int>(piece.size()), to_im(s.fill));
              }
            }
          }
          if (!s.stroke.is_empty()) {
            if (pts.size() <= kPiece) {
              list_->AddPolyline(pts.data(), static_cast<int>(pts.size()), to_im(s.stroke.color),
                                 s.closed ? ImDrawFlags_Closed : ImDrawFlags_None, s.stroke.width);
            } else {
              if (s.closed) pts.push_back(pts.front());
              for (std::size_t i = 0; i + 1 < pts.size(); i += kPiece - 1) {
                const std::size_t n = std::min(kPiece, pts.size() - i);
                list_->AddPolyline(pts.data() + i, static_cast<int>(n), to_im(s.stroke.color),
                                   ImDrawFlags_None, s.stroke.width);
              }
            }
          }
        } else if constexpr (std::is_same_v<T, LineShape>) {
          if (s.stroke.is_empty()) return;
          list_->PathLineTo(to_im(s.a));
          list_->PathLineTo(to_im(s.b));
          list_->PathStroke(to_im(s.stroke.color), ImDrawFlags_None, s.stroke.width);
        } else if constexpr (std::is_same_v<T, ImageShape>) {
          if (!s.texture) return;
          if (s.rounding > 0.0f) {
            list_->AddImageRounded(to_im(s.texture), to_im(s.rect.min), to_im(s.rect.max), to_im(s.uv.min),
                                   to_im(s.uv.max), to_im(s.tint), clamp_rounding(s.rect, s.rounding));
          } else {
            list_->AddImage(to_im(s.texture), to_im(s.rect.min), to_im(s.rect.max), to_im(s.uv.min),
                            to_im(s.uv.max), to_im(s.tint));
          }
        } else if constexpr (std::is_same_v<T, GalleyShape>) {
          galley(s);
        }
      },
      shape);
  list_->PopClipRect();
}

void DrawListSink::galley(const GalleyShape& g) {
  if (!g.galley || !atlas_) return;
  std::shared_ptr<const Galley> galley = g.galley;
  // A galley laid out before the atlas started over (or at another scale) has UVs that point
  // at other glyphs: lay its job out again.
  if (fonts_ && galley->job &&
      (galley->atlas_generation != fonts_->atlas().generation() ||
       galley->pixels_per_point != fonts_->pixels_per_point())) {
    galley = fonts_->layout(*galley->job);
  }
  const ImU32 fallback = to_im(g.fallback_color.multiply(g.opacity));
  const bool fade = g.opacity < 1.0f;
  list_->PushTextureID(to_im(atlas_));
  auto color_of = [&](const GalleyVertex& v) {
    if (v.color == kTextFallbackColor) return fallback;
    return to_im(fade ? v.color.multiply(g.opacity) : v.color);
  };
  for (const Row& row : galley->rows) {
    const GalleyMesh& mesh = row.visuals.mesh;
    if (mesh.empty()) continue;
    if (mesh.vertices.size() < kMaxVerticesPerPrim) {
      list_->PrimReserve(static_cast<int>(mesh.indices.size()), static_cast<int>(mesh.vertices.size()));
      const auto base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
      for (const GalleyVertex& v : mesh.vertices)
        list_->PrimWriteVtx(to_im(v.pos + g.pos), to_im(v.uv), color_of(v));
      for (std::uint32_t i : mesh.indices) list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
      continue;
    }
    // A row too long for 16-bit indices goes in runs of triangles whose vertices lie close together.
    std::size_t t = 0;
    const std::size_t tris = mesh.indices.size() / 3;
    while (t < tris) {
      std::uint32_t lo = UINT32_MAX, hi = 0;
      std::size_t end = t;
      for (; end < tris; ++end) {
        const std::uint32_t* tri = &mesh.indices[end * 3];
        const std::uint32_t a = std::min({tri[0], tri[1], tri[2]}), b = std::max({tri[0], tri[1], tri[2]});
        const std::uint32_t nlo = std::min(lo, a), nhi = std::max(hi, b);
        if (nhi - nlo >= kMaxVerticesPerPrim) break;
        lo = nlo;
        hi = nhi;
      }
      if (end == t) {
        ++t;  // a triangle spanning more than a run can hold is dropped
        continue;
      }
      if (hi >= mesh.vertices.size()) break;
      list_->PrimReserve(static_cast<int>((end - t) * 3), static_cast<int>(hi - lo + 1));
      const auto base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
      for (std::uint32_t i = lo; i <= hi; ++i) {
        const GalleyVertex& v = mesh.vertices[i];
        list_->PrimWriteVtx(to_im(v.pos + g.pos), to_im(v.uv), color_of(v));
      }
      for (std::size_t k = t * 3; k < end * 3; ++k)
        list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + (mesh.indices[k] - lo)));
      t = end;
    }
  }
  list_->PopTextureID();
}

}  // namespace tk
