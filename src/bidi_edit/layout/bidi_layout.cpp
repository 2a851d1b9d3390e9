/*
 * Lays text out in logical order first and, when it holds right-to-left characters, moves glyphs
 * to their places on screen. Row breaks come from the logical layout. A row that needs reordering
 * is laid out again as one line of display-order text; that line's mesh replaces the row's, and
 * its glyph positions are copied back by character index. Wrapped rows of one line share a cached
 * analysis. The galley's bounds and counts are gathered again at the end, because the rows have
 * changed.
 */
#include "bidi_edit/layout/bidi_layout.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include "bidi_edit/bidi_display.hpp"
#include "bidi_edit/bidi_runs.hpp"
#include "toolkit/layout_job.hpp"
#include "toolkit/text_layout.hpp"

namespace bidi {
namespace {

// The characters of the text as the toolkit counts them (one per glyph or line feed), with the
// byte at which each begins.
struct CharTable {
  std::u32string cps;
  CharOffsets offsets;

  explicit CharTable(const std::string& text) {
    cps.reserve(text.size());
    offsets.reserve(text.size() + 1);
    tk::for_each_code_point(text, [&](char32_t c, std::size_t at, std::size_t) {
      cps.push_back(c);
      offsets.push_back(at);
    });
    offsets.push_back(text.size());
  }
};

// The bidi analysis of the logical line the previous rows belonged to: wrapped rows of one
// paragraph share it.
struct LineCache {
  std::size_t first = 0;
  std::size_t last = 0;  // index of the line's last character or of its end
  // The line's characters are [begin, end) in the whole text. The analysis counts from begin, so
  // callers subtract it from what they ask and add it to what they get.
  std::size_t begin = 0, end = 0;
  std::optional<BidiLine> analysis;

  const BidiLine& get(const CharTable& t, std::size_t r) {
    // last is inclusive: in "ab\ncd" the first line covers 0 to 2, and r = 3 starts a new
    // analysis.
    if (analysis && first <= r && r <= last) return *analysis;
    begin = r;
    while (begin > 0 && t.cps[begin - 1] != U'\n') --begin;
    end = r;
    while (end < t.cps.size() && t.cps[end] != U'\n') ++end;
    first = begin;
    last = end;
    // This destroys the earlier analysis, so a returned reference holds only until a call for
    // another line.
    analysis.emplace(std::u32string_view(t.cps).substr(begin, end - begin));
    return *analysis;
  }
};

// Rows of right-to-left paragraphs have min.x at or beyond max.x, so the ends are put in order
// before the union.
tk::Rect normalized(const tk::Rect& r) {
  return {{std::min(r.min.x, r.max.x), r.min.y}, {std::max(r.min.x, r.max.x), r.max.y}};
}

// Colour and width are captured by value: a field whose width changes needs a new layouter.
tk::TextLayouter make_layouter(tk::Color32 color, float alignment_width) {
  return [color, alignment_width](tk::Fonts& fonts, const std::string& text, float wrap_width) {
    return bidi_layout(fonts, text, tk::FontId::proportional(kEditorFontSize), color, wrap_width,
                       alignment_width);
  };
}

}  // namespace

std::shared_ptr<const tk::Galley> bidi_layout(tk::Fonts& fonts, const std::string& text,
                                              const tk::FontId& font, tk::Color32 color, float wrap_width,
                                              float alignment_width) {
  tk::LayoutJob job = tk::LayoutJob::simple(text, font, color, wrap_width);
  job.break_on_newline = true;
  job.wrap.overflow_character = U'\u2026';
  job.wrap.max_rows = std::numeric_limits<std::size_t>::max();
  std::shared_ptr<const tk::Galley> logical = fonts.layout(std::move(job));
  if (!has_rtl(text)) return logical;

  const CharTable table(text);
  const std::size_t n = table.cps.size();
  // The layout is handed out as const, so the changes go into a copy.
  auto galley = std::make_shared<tk::Galley>(*logical);
  LineCache cache;
  const bool align = std::isfinite(alignment_width);

  std::size_t r = 0;
  for (tk::Row& row : galley->rows) {
    const std::size_t g = row.glyphs.size();
    const std::size_t next = r + row.char_count_including_newline();
    // The rows must account for the text's characters; anything else is left as laid out.
    if (r + g > n) break;
    const BidiLine& line = cache.get(table, r);
    bool holds_rtl = false;
    for (std::size_t k = r; k < r + g && !holds_rtl; ++k) holds_rtl = is_rtl_code_point(table.cps[k]);
    // In a right-to-left paragraph even a row of digits or Latin letters alone is redone, since it
    // still has to be aligned.
    const bool reorder = (g > 0 && holds_rtl && line.has_paragraph()) || line.first_paragraph_rtl();
    if (!reorder) {
      r = next;
      continue;
    }

    std::vector<VisualSlot> slots;
    slots.reserve(g);
    for (const BidiLine::Slot& s : line.display_order(r - cache.begin, r + g - cache.begin))
      slots.push_back({static_cast<std::uint64_t>(s.index + cache.begin), s.rtl});
    const auto display = fonts.layout(
        tk::LayoutJob::simple_singleline(visual_line_text(slots, text, table.offsets), font, color));
    if (display->rows.empty()) {
      r = next;
      continue;
    }
    const tk::Row& drow = display->rows.front();
    const float dwidth = drow.rect.max.x - drow.rect.min.x;
    const bool rtl = line.first_paragraph_rtl();
    // The row is pushed right until it ends at the alignment width: 200 with a row 150 wide gives
    // 50. A row wider than that starts at 0.
    const float a = rtl && align ? std::max(0.0f, alignment_width - dwidth) : 0.0f;
    const float d = row.rect.min.y - drow.rect.min.y;

    std::vector<float> xs(g, 0.0f);
    for (std::size_t i = 0; i < slots.size() && i < drow.glyphs.size(); ++i) {
      const std::size_t k = static_cast<std::size_t>(slots[i].index);
      if (k < r || k >= r + g) continue;
      const tk::Glyph& dg = drow.glyphs[i];
      // A right-to-left character begins at its right edge, so with x 30, advance 8 and a = 50 its
      // position is 88.
      xs[k - r] = a + dg.pos.x + (slots[i].rtl ? dg.advance : 0.0f);
    }
    for (std::size_t i = 0; i < g; ++i) row.glyphs[i].pos.x = xs[i];

    row.visuals = drow.visuals;
    row.visuals.mesh.translate({a, d});
    // Inverted bounds enclose nothing and are left unmoved.
    if (row.visuals.mesh_bounds.min.x <= row.visuals.mesh_bounds.max.x)
      row.visuals.mesh_bounds = row.visuals.mesh_bounds.translate({a, d});
    row.visuals.glyph_vertex_begin = 0;
    row.visuals.glyph_vertex_end = row.visuals.mesh.vertices.size();

    // The right bound is where the toolkit puts the cursor after the row's last character: the
    // logical end, which for right-to-left text is its left edge.
    if (rtl) {
      row.rect.min.x = a + dwidth;
      row.rect.max.x = a;
    } else {
      row.rect.min.x = 0.0f;
      row.rect.max.x = dwidth;
    }
    r = next;
  }

  tk::Rect rect = tk::Rect::nothing();
  tk::Rect bounds = tk::Rect::nothing();
  std::size_t vertices = 0, indices = 0;
  for (const tk::Row& row : galley->rows) {
    rect = rect.union_with(normalized(row.rect));
    bounds = bounds.union_with(row.visuals.mesh_bounds);
    vertices += row.visuals.mesh.vertices.size();
    indices += row.visuals.mesh.indices.size();
  }
  // When the rows enclose no area, the rectangle of the logical layout stays.
  if (rect.max.x > rect.min.x && rect.max.y > rect.min.y) galley->rect = rect;
  galley->mesh_bounds = bounds;
  galley->num_vertices = vertices;
  galley->num_indices = indices;
  return galley;
}

tk::TextLayouter bidi_text_field_layouter(tk::Color32 color, float alignment_width) {
  return make_layouter(color, alignment_width);
}

tk::TextLayouter bidi_composer_layouter(tk::Color32 color, float alignment_width) {
  return make_layouter(color, alignment_width);
}

tk::TextLayouter bidi_message_edit_layouter(tk::Color32 color, float alignment_width) {
  return make_layouter(color, alignment_width);
}

}  // namespace bidi
