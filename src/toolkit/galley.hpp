#pragma once

// Galleys: laid-out text in rows of glyphs with their meshes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/color.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/layout_job.hpp"

namespace tk {

// One laid-out character. Every character of the text except line feeds has one.
struct Glyph {
  char32_t chr = 0;
  Vec2 pos;              // left edge and baseline, relative to the galley's top-left corner
  float advance = 0.0f;  // to the next glyph, letter spacing included
  float line_height = 0.0f;
  float font_ascent = 0.0f;
  std::uint32_t section_index = 0;

  float max_x() const { return pos.x + advance; }
};

// Vertices are in points relative to the galley's top-left corner; UVs address the glyph atlas.
struct GalleyVertex {
  Vec2 pos;
  Vec2 uv;
  Color32 color;
};

struct GalleyMesh {
  std::vector<std::uint32_t> indices;
  std::vector<GalleyVertex> vertices;

  bool empty() const { return indices.empty(); }
  void translate(Vec2 d);
  // Two triangles over a rectangle, all at one UV (used for untextured fills).
  void add_rect(const Rect& r, Vec2 uv, Color32 color);
  void add_rect_uv(const Rect& r, const Rect& uv, Color32 color);
};

// What a row paints: backgrounds, then glyph quads, then underlines and strike lines.
struct RowVisuals {
  GalleyMesh mesh;
  Rect mesh_bounds = Rect::nothing();
  // The vertices [glyph_vertex_begin, glyph_vertex_end) are the glyphs' quads.
  std::size_t glyph_vertex_begin = 0, glyph_vertex_end = 0;
};

struct Row {
  std::vector<Glyph> glyphs;
  Rect rect;  // the row's extent; rect.max.x is where a cursor after the last glyph stands
  RowVisuals visuals;
  bool ends_with_newline = false;

  std::size_t char_count_excluding_newline() const { return glyphs.size(); }
  std::size_t char_count_including_newline() const { return glyphs.size() + (ends_with_newline ? 1 : 0); }
  // x of the cursor before glyph `column` (or after the last one).
  float x_of_column(std::size_t column) const;
  // The cursor column nearest to x: each glyph's x, then the row's right edge; ties go to
  // the earlier candidate. Positions need not increase (a bidi layouter reorders them).
  std::size_t column_at_x(float x) const;
};

// A cursor as a character index; at a wrap between two rows, prefer_next_row says on which
// side it stands.
struct CCursor {
  std::size_t index = 0;
  bool prefer_next_row = false;

  bool operator==(const CCursor&) const = default;
};

// A row and a column in a galley.
struct RCursor {
  std::size_t row = 0, column = 0;
  bool operator==(const RCursor&) const = default;
};

// Shared, immutable laid-out text.
class Galley {
 public:
  std::shared_ptr<const LayoutJob> job;
  std::vector<Row> rows;
  bool elided = false;  // text was cut by the row limit or the width
  Rect rect;            // union of the rows, relative to the top-left corner
  Rect mesh_bounds = Rect::nothing();
  std::size_t num_vertices = 0, num_indices = 0;
  float pixels_per_point = 1.0f;
  std::uint64_t atlas_generation = 0;

  const std::string& text() const { return job->text; }
  Vec2 size() const { return rect.size(); }
  bool is_empty() const { return job->text.empty(); }
  // Characters the rows account for: glyphs plus line feeds.
  std::size_t char_count() const;

  CCursor begin() const { return {0, false}; }
  CCursor end() const { return {char_count(), false}; }
  CCursor clamp(CCursor c) const;
  RCursor to_rcursor(CCursor c) const;
  CCursor from_rcursor(RCursor r) const;

  // A zero-width rectangle spanning the cursor's row at the cursor's x.
  Rect pos_from_cursor(CCursor c) const;
  // The cursor nearest to a point: the row under it (the last row below all rows, the first
  // above), then the nearest column.
  CCursor cursor_from_pos(Vec2 pos) const;

  CCursor cursor_begin_of_row(CCursor c) const;
  CCursor cursor_end_of_row(CCursor c) const;
  // Moves one row up or down keeping x (h_pos: the x to aim for; absent: the cursor's own).
  CCursor cursor_up_one_row(CCursor c, float h_pos) const;
  CCursor cursor_down_one_row(CCursor c, float h_pos) const;
};

}  // namespace tk
