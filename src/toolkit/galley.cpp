/*
 * Builds the quads of text meshes and converts between three ways to name a place in laid-out
 * text: a character index, a row with a column, and a point. Indices count line feeds, which have
 * no glyph, so conversions add up whole rows including them. Cursor moves go through to_rcursor,
 * pick a new row or column and come back through from_rcursor, which also works out the side of a
 * wrap.
 */
#include "toolkit/galley.hpp"

#include <algorithm>
#include <cmath>

namespace tk {

void GalleyMesh::translate(Vec2 d) {
  for (auto& v : vertices) v.pos += d;
}

void GalleyMesh::add_rect(const Rect& r, Vec2 uv, Color32 color) {
  add_rect_uv(r, Rect(uv, uv), color);
}

void GalleyMesh::add_rect_uv(const Rect& r, const Rect& uv, Color32 color) {
  // Read before the resize so that the indices address the new corners: with 8 vertices present
  // they are 8, 9, 10 and 10, 9, 11.
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.resize(vertices.size() + 4);
  GalleyVertex* v = &vertices[base];
  v[0] = {r.min, uv.min, color};
  v[1] = {{r.max.x, r.min.y}, {uv.max.x, uv.min.y}, color};
  v[2] = {{r.min.x, r.max.y}, {uv.min.x, uv.max.y}, color};
  v[3] = {r.max, uv.max, color};
  const std::size_t i0 = indices.size();
  indices.resize(i0 + 6);
  std::uint32_t* ix = &indices[i0];
  ix[0] = base;
  ix[1] = base + 1;
  ix[2] = base + 2;
  ix[3] = base + 2;
  ix[4] = base + 1;
  ix[5] = base + 3;
}

float Row::x_of_column(std::size_t column) const {
  if (column < glyphs.size()) return glyphs[column].pos.x;
  return rect.max.x;
}

std::size_t Row::column_at_x(float x) const {
  std::size_t best = glyphs.size();
  float best_d = std::abs(rect.max.x - x);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const float d = std::abs(glyphs[i].pos.x - x);
    // The search starts from the right edge, column glyphs.size(), so a glyph must be able to win
    // a tie against it. With glyphs at 0 and 10 and x = 5, column 0 stays, as column 1 is no
    // nearer.
    if (d <= best_d && (d < best_d || i < best)) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

std::size_t Galley::char_count() const {
  std::size_t n = 0;
  for (const auto& r : rows) n += r.char_count_including_newline();
  return n;
}

CCursor Galley::clamp(CCursor c) const {
  c.index = std::min(c.index, char_count());
  return c;
}

// For rows "ab" with a line feed and "cd", index 2 is {0, 2} and index 3 is {1, 0}. If the rows
// are split by a wrap instead, index 2 is {0, 2} or, with prefer_next_row, {1, 0}. An index past
// the end lands after the last glyph.
RCursor Galley::to_rcursor(CCursor c) const {
  std::size_t start = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const std::size_t end = start + row.char_count_excluding_newline();
    const bool last = r + 1 == rows.size();
    if (c.index <= end) {
      // At a wrap (no line feed), the cursor sits either at this row's end or the next row's start.
      if (c.index == end && c.prefer_next_row && !row.ends_with_newline && !last) return {r + 1, 0};
      return {r, c.index - start};
    }
    if (last) return {r, row.char_count_excluding_newline()};
    start += row.char_count_including_newline();
  }
  return {};
}

CCursor Galley::from_rcursor(RCursor rc) const {
  // The clamp below takes rows.size() - 1, which would wrap around without rows.
  if (rows.empty()) return {};
  rc.row = std::min(rc.row, rows.size() - 1);
  std::size_t start = 0;
  for (std::size_t r = 0; r < rc.row; ++r) start += rows[r].char_count_including_newline();
  const Row& row = rows[rc.row];
  const std::size_t col = std::min(rc.column, row.char_count_excluding_newline());
  // Column 0 of a row that follows a wrap is the same index as the previous row's end.
  const bool after_wrap = rc.row > 0 && !rows[rc.row - 1].ends_with_newline;
  // For "ab" wrapped before "cd", {1, 0} gives index 2 with the flag set, and to_rcursor then
  // leads back to {1, 0} rather than {0, 2}.
  return {start + col, col == 0 && after_wrap};
}

Rect Galley::pos_from_cursor(CCursor c) const {
  if (rows.empty()) return Rect({0, 0}, {0, 0});
  const RCursor rc = to_rcursor(c);
  const Row& row = rows[rc.row];
  const float x = row.x_of_column(rc.column);
  return Rect({x, row.rect.min.y}, {x, row.rect.max.y});
}

CCursor Galley::cursor_from_pos(Vec2 pos) const {
  if (rows.empty()) return {};
  std::size_t r = rows.size() - 1;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Only bottom edges are tested, so a point in a gap between rows goes to the lower row.
    if (pos.y < rows[i].rect.max.y) {
      r = i;
      break;
    }
  }
  return from_rcursor({r, rows[r].column_at_x(pos.x)});
}

CCursor Galley::cursor_begin_of_row(CCursor c) const {
  const RCursor rc = to_rcursor(c);
  return from_rcursor({rc.row, 0});
}

CCursor Galley::cursor_end_of_row(CCursor c) const {
  if (rows.empty()) return {};
  const RCursor rc = to_rcursor(c);
  CCursor out = from_rcursor({rc.row, rows[rc.row].char_count_excluding_newline()});
  out.prefer_next_row = false;
  return out;
}

CCursor Galley::cursor_up_one_row(CCursor c, float h_pos) const {
  const RCursor rc = to_rcursor(c);
  if (rc.row == 0) return begin();
  return from_rcursor({rc.row - 1, rows[rc.row - 1].column_at_x(h_pos)});
}

CCursor Galley::cursor_down_one_row(CCursor c, float h_pos) const {
  const RCursor rc = to_rcursor(c);
  // Adding to the row instead of subtracting from the size lets an empty galley return end() too.
  if (rc.row + 1 >= rows.size()) return end();
  return from_rcursor({rc.row + 1, rows[rc.row + 1].column_at_x(h_pos)});
}

}  // namespace tk
