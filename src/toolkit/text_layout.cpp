/*
 * Turns a layout job into a galley of rows with positioned glyphs and finished vertices.
 * Layouter::run decodes the text and splits it at newlines; place_paragraph shapes and wraps each
 * piece into pending rows that know only their x positions. If the row limit cuts text off,
 * elide_last_row shortens the last pending row. finish_row then stacks the rows from the top, each
 * starting where the one before ended. layout_galley repeats a run when the glyph atlas was reset
 * under it, and LayoutCache keeps the results between frames.
 */
#include "toolkit/text_layout.hpp"

#include <algorithm>
#include <cmath>

#include "toolkit/fonts.hpp"
#include "toolkit/fonts_face.hpp"

namespace tk {
namespace {

// Sideways shift per unit of height above the baseline: a vertex 10 above it moves 2 to the right,
// one 5 below it moves 1 to the left.
constexpr float kItalicSlant = 0.2f;

// White space a row may break after. U+2007 is cut out of the range because Unicode makes the
// figure space non-breaking; U+00A0 is absent for the same reason.
bool is_break_space(char32_t c) {
  return c == U' ' || c == U'\t' || c == 0x1680 || (c >= 0x2000 && c <= 0x200A && c != 0x2007) ||
         c == 0x205F || c == 0x3000;
}

// A glyph on its way into a row, with what its quad needs.
struct Placed {
  Glyph glyph;
  GlyphInfo info;
  float line_height = 0.0f;
  float ascent = 0.0f;
  float descent = 0.0f;
};

struct Char {
  char32_t c;
  std::uint32_t section;
};

class Layouter {
 public:
  Layouter(Fonts& fonts, const LayoutJob& job) : fonts_(fonts), job_(job), ppp_(fonts.pixels_per_point()) {}

  void run(Galley& g);

 private:
  struct SectionFont {
    FontInstance* inst;
    float line_height;
  };

  float round_px(float v) const { return std::round(v * ppp_) / ppp_; }
  const TextFormat& format(std::uint32_t s) const {
    static const TextFormat kDefault;
    return s < job_.sections.size() ? job_.sections[s].format : kDefault;
  }
  SectionFont& font_of(std::uint32_t s);
  void decode();
  // Glyphs of chars_[begin, end), x from 0.
  std::vector<Placed> shape(std::size_t begin, std::size_t end);
  bool place_paragraph(std::size_t begin, std::size_t end, bool ends_with_newline);
  void elide_last_row(Galley& g);
  void finish_row(Row& row, std::vector<Placed>& placed, float top, std::uint32_t empty_section);

  Fonts& fonts_;
  const LayoutJob& job_;
  float ppp_;
  std::vector<Char> chars_;
  std::vector<SectionFont> section_fonts_;
  std::vector<bool> section_font_ready_;
  std::vector<std::vector<Placed>> pending_rows_;  // rows shaped but not yet placed vertically
  // Filled by emit together with pending_rows_, so one index fits all three vectors.
  std::vector<bool> pending_newline_;
  std::vector<std::uint32_t> pending_section_;
  bool cut_ = false;
};

// Looks a section's font up once and keeps it. There is at least one slot, so a job without
// sections works through slot 0. The slot count stays fixed for the job, which keeps references
// returned earlier valid.
Layouter::SectionFont& Layouter::font_of(std::uint32_t s) {
  const std::size_t n = std::max<std::size_t>(job_.sections.size(), 1);
  if (section_fonts_.size() != n) {
    section_fonts_.assign(n, SectionFont{nullptr, 0.0f});
    section_font_ready_.assign(n, false);
  }
  s = std::min<std::uint32_t>(s, std::uint32_t(n - 1));
  if (!section_font_ready_[s]) {
    const TextFormat& f = format(s);
    FontInstance& inst = fonts_.instance(f.font);
    float lh = f.line_height.value_or(inst.row_height());
    if (!std::isfinite(lh) || lh < 0.0f) lh = inst.row_height();
    section_fonts_[s] = SectionFont{&inst, lh};
    section_font_ready_[s] = true;
  }
  return section_fonts_[s];
}

// The section index only moves forward with the byte offset. With sections [0, 3) and [5, 8),
// bytes 3 and 4 stay in section 0 and byte 5 moves on to section 1.
void Layouter::decode() {
  chars_.reserve(job_.text.size());
  std::size_t sec = 0;
  const auto& sections = job_.sections;
  for_each_code_point(job_.text, [&](char32_t c, std::size_t at, std::size_t) {
    // Sections are normally in byte order; bytes outside every section take the last one before them.
    while (sec + 1 < sections.size() && at >= sections[sec].byte_end && sections[sec + 1].byte_begin <= at)
      ++sec;
    chars_.push_back(Char{c, std::uint32_t(sec)});
  });
}

std::vector<Placed> Layouter::shape(std::size_t begin, std::size_t end) {
  std::vector<Placed> out;
  out.reserve(end - begin);
  float x = 0.0f;
  std::uint32_t prev_section = UINT32_MAX;
  for (std::size_t i = begin; i < end; ++i) {
    const Char ch = chars_[i];
    const TextFormat& f = format(ch.section);
    SectionFont& sf = font_of(ch.section);
    if (ch.section != prev_section) {
      // Leading space belongs to the section's first character only.
      if (ch.section < job_.sections.size()) {
        const LayoutSection& s = job_.sections[ch.section];
        // Looks back in chars_ rather than in this paragraph, so a section that goes on after a
        // newline does not get its leading space twice.
        const bool first_char_of_section = i == 0 || chars_[i - 1].section != ch.section;
        if (first_char_of_section && std::isfinite(s.leading_space)) x += std::max(0.0f, s.leading_space);
      }
    }
    const bool emoji = i + 1 < chars_.size() && chars_[i + 1].c == 0xFE0F;
    const GlyphInfo& info = sf.inst->glyph(ch.c, emoji);
    // Kerning changes the previous glyph's advance as well as x, so that glyph still ends where
    // the next one begins. Glyphs of different sections are not kerned.
    if (!out.empty() && prev_section == ch.section) {
      const float k = sf.inst->kerning(out.back().info, info);
      out.back().glyph.advance += k;
      x += k;
    }
    const float spacing = std::isfinite(f.extra_letter_spacing) ? f.extra_letter_spacing : 0.0f;
    Placed& p = out.emplace_back();
    p.info = info;
    p.glyph.chr = ch.c;
    p.glyph.pos.x = x;
    // Glyphs without an advance, such as combining marks, get no spacing, or a letter with its
    // mark would be spaced twice.
    p.glyph.advance = info.advance + (info.advance > 0.0f ? spacing : 0.0f);
    p.glyph.section_index = ch.section;
    p.line_height = sf.line_height;
    p.ascent = sf.inst->ascent();
    p.descent = sf.inst->descent();
    p.glyph.line_height = sf.line_height;
    p.glyph.font_ascent = p.ascent;
    x += p.glyph.advance;
    prev_section = ch.section;
  }
  return out;
}

// Wraps greedily: when a glyph crosses the edge, the row ends at the last break chance, or at that
// glyph if there is none. With width 50 and glyphs 10 wide, "abc defgh" has e ending at 60, so the
// row takes "abc " and the next starts at d, whose x of 40 is subtracted; h then ends at 90 - 40 =
// 50 and fits.
bool Layouter::place_paragraph(std::size_t begin, std::size_t end, bool ends_with_newline) {
  std::vector<Placed> glyphs = shape(begin, end);
  // An empty row has no glyph to give its height, so a section is picked for it: that of the
  // newline itself, that of the last character when the text ends in a newline, or 0 for empty
  // text.
  const std::uint32_t para_section = begin < chars_.size() ? chars_[begin].section
                                     : chars_.empty()      ? 0
                                                           : chars_.back().section;
  const float max_width = job_.wrap.max_width;
  const bool wraps = std::isfinite(max_width);
  std::size_t row_start = 0;
  std::size_t last_break = 0;  // a row may end just before this glyph; 0: no chance yet
  auto emit = [&](std::size_t from, std::size_t to, bool newline) {
    std::vector<Placed> row(glyphs.begin() + std::ptrdiff_t(from), glyphs.begin() + std::ptrdiff_t(to));
    // A wrapped row starts at x 0; the paragraph's first row keeps its leading space.
    if (!row.empty() && from > 0) {
      const float dx = row.front().glyph.pos.x;
      for (auto& p : row) p.glyph.pos.x -= dx;
    }
    pending_rows_.push_back(std::move(row));
    pending_newline_.push_back(newline);
    pending_section_.push_back(from < glyphs.size() ? glyphs[from].glyph.section_index : para_section);
  };
  for (std::size_t i = 0; wraps && i < glyphs.size(); ++i) {
    const float row_x0 = row_start == 0 ? 0.0f : glyphs[row_start].glyph.pos.x;
    const float right = glyphs[i].glyph.max_x() - row_x0;
    // White space may hang past the edge; the row breaks after it.
    if (right > max_width && i > row_start && !is_break_space(glyphs[i].glyph.chr)) {
      // The row holds at least one glyph here (i > row_start), so a width narrower than a glyph
      // still makes progress instead of looping.
      std::size_t at = i;
      if (!job_.wrap.break_anywhere && last_break > row_start) at = last_break;
      emit(row_start, at, false);
      if (pending_rows_.size() >= job_.wrap.max_rows) {
        cut_ = true;
        return false;
      }
      row_start = at;
      last_break = 0;
      // Glyphs between the break and i must be measured again from the new row start. The loop's
      // increment brings i back to at, which is at least 1.
      i = at - 1;
      continue;
    }
    if (is_break_space(glyphs[i].glyph.chr)) last_break = i + 1;
  }
  emit(row_start, glyphs.size(), ends_with_newline);
  return true;
}

// Sets the y positions of a pending row and builds its mesh in painting order: backgrounds,
// glyphs, then underlines and strikethroughs.
void Layouter::finish_row(Row& row, std::vector<Placed>& placed, float top, std::uint32_t empty_section) {
  float height = 0.0f;
  if (placed.empty()) {
    height = font_of(empty_section).line_height;
  } else {
    for (const auto& p : placed) height = std::max(height, p.line_height);
  }
  const float bottom = top + height;
  for (auto& p : placed) {
    const TextValign v = format(p.glyph.section_index).valign;
    // pos.y becomes the baseline. In a row 20 high at top 0, a glyph of line height 10 and ascent
    // 8 gets 8 for Top, 5 + 8 = 13 for Center and 20 - 10 + 8 = 18 for Bottom.
    float base = 0.0f;
    switch (v) {
      case TextValign::Top: base = top + p.ascent; break;
      case TextValign::Center: base = top + (height - p.line_height) / 2.0f + p.ascent; break;
      case TextValign::Bottom: base = bottom - p.line_height + p.ascent; break;
    }
    p.glyph.pos.y = round_px(base);
  }
  const float right = placed.empty() ? 0.0f : placed.back().glyph.max_x();
  row.rect = Rect({0.0f, top}, {std::max(0.0f, right), bottom});

  GalleyMesh& mesh = row.visuals.mesh;
  mesh.vertices.reserve(placed.size() * 4);
  mesh.indices.reserve(placed.size() * 6);
  const Vec2 white(fonts_.atlas().white_u(), fonts_.atlas().white_v());
  for (std::size_t i = 0; i < placed.size();) {
    const std::uint32_t s = placed[i].glyph.section_index;
    std::size_t j = i;
    while (j < placed.size() && placed[j].glyph.section_index == s) ++j;
    const TextFormat& f = format(s);
    if (!f.background.is_transparent()) {
      mesh.add_rect(Rect({placed[i].glyph.pos.x, top}, {placed[j - 1].glyph.max_x(), bottom}), white,
                    f.background);
    }
    i = j;
  }
  row.visuals.glyph_vertex_begin = mesh.vertices.size();
  for (const auto& p : placed) {
    if (!p.info.visible()) continue;
    const TextFormat& f = format(p.glyph.section_index);
    // Only the drawn quad is snapped to a pixel; pos.x keeps its fraction, so rounding does not
    // add up along the row.
    const float x0 = round_px(p.glyph.pos.x) + p.info.left;
    const float y0 = p.glyph.pos.y + p.info.top;
    const Rect r({x0, y0}, {x0 + p.info.width, y0 + p.info.height});
    const std::size_t first = mesh.vertices.size();
    mesh.add_rect_uv(r, Rect({p.info.u0, p.info.v0}, {p.info.u1, p.info.v1}), f.color);
    if (f.italics) {
      for (std::size_t k = first; k < mesh.vertices.size(); ++k)
        mesh.vertices[k].pos.x += (p.glyph.pos.y - mesh.vertices[k].pos.y) * kItalicSlant;
    }
  }
  row.visuals.glyph_vertex_end = mesh.vertices.size();
  for (std::size_t i = 0; i < placed.size();) {
    const std::uint32_t s = placed[i].glyph.section_index;
    std::size_t j = i;
    while (j < placed.size() && placed[j].glyph.section_index == s) ++j;
    const TextFormat& f = format(s);
    const float x0 = placed[i].glyph.pos.x, x1 = placed[j - 1].glyph.max_x();
    const float base = placed[i].glyph.pos.y;
    if (!f.underline.is_empty()) {
      const float y = round_px(base + std::max(1.0f, placed[i].descent * 0.35f));
      mesh.add_rect(Rect({x0, y}, {x1, y + f.underline.width}), white, f.underline.color);
    }
    if (!f.strikethrough.is_empty()) {
      const float y = round_px(base - placed[i].ascent * 0.3f);
      mesh.add_rect(Rect({x0, y}, {x1, y + f.strikethrough.width}), white, f.strikethrough.color);
    }
    i = j;
  }
  row.visuals.mesh_bounds = Rect::nothing();
  for (const auto& v : mesh.vertices)
    row.visuals.mesh_bounds = row.visuals.mesh_bounds.union_with(Rect(v.pos, v.pos));
  row.glyphs.reserve(placed.size());
  for (const auto& p : placed) row.glyphs.push_back(p.glyph);
}

void Layouter::elide_last_row(Galley& g) {
  g.elided = true;
  if (pending_rows_.empty()) return;
  auto& row = pending_rows_.back();
  pending_newline_.back() = false;
  const char32_t oc = job_.wrap.overflow_character;
  if (oc == 0) return;
  const std::uint32_t s = row.empty() ? pending_section_.back() : row.back().glyph.section_index;
  SectionFont& sf = font_of(s);
  Placed p;
  p.info = sf.inst->glyph(oc, false);
  p.glyph.chr = oc;
  p.glyph.advance = p.info.advance;
  p.glyph.section_index = s;
  p.line_height = sf.line_height;
  p.ascent = sf.inst->ascent();
  p.descent = sf.inst->descent();
  p.glyph.line_height = p.line_height;
  p.glyph.font_ascent = p.ascent;
  const float max_width = job_.wrap.max_width;
  // With width 50, five glyphs 10 wide and a mark of 10, one glyph goes, as 40 + 10 fits. Trailing
  // white space goes too. If no glyph fits beside the mark, it stands alone at x 0.
  auto end_x = [&] { return row.empty() ? 0.0f : row.back().glyph.max_x(); };
  while (!row.empty() && (end_x() + p.glyph.advance > max_width || is_break_space(row.back().glyph.chr)))
    row.pop_back();
  p.glyph.pos.x = end_x();
  row.push_back(p);
}

// Text ending in a newline yields a final empty row: "a\n" gives two rows, and empty text gives
// one.
void Layouter::run(Galley& g) {
  decode();
  const std::size_t n = chars_.size();
  std::size_t begin = 0;
  bool more = true;
  if (job_.wrap.max_rows == 0) {
    g.elided = n > 0;
    more = false;
  }
  while (more) {
    std::size_t end = begin;
    while (end < n && !(job_.break_on_newline && chars_[end].c == U'\n')) ++end;
    const bool newline = end < n;
    if (!place_paragraph(begin, end, newline)) break;
    if (!newline) break;
    begin = end + 1;
    if (pending_rows_.size() >= job_.wrap.max_rows) {
      cut_ = true;  // a line feed is left over: the rows that follow are cut
      break;
    }
  }
  if (cut_) elide_last_row(g);
  // Width cut of a single-row job: a last row wider than the width is shortened too.
  if (!cut_ && job_.wrap.max_rows == 1 && !pending_rows_.empty() && std::isfinite(job_.wrap.max_width) &&
      !pending_rows_.back().empty() && pending_rows_.back().back().glyph.max_x() > job_.wrap.max_width) {
    // Reached without a cut because wrapping lets a row's first glyph and its white space run past
    // the edge.
    elide_last_row(g);
  }

  float y = 0.0f;
  g.rows.resize(pending_rows_.size());
  for (std::size_t r = 0; r < pending_rows_.size(); ++r) {
    Row& row = g.rows[r];
    row.ends_with_newline = pending_newline_[r];
    finish_row(row, pending_rows_[r], y, pending_section_[r]);
    // The extra height goes above the text. A first row 14 high with a minimum of 20 moves its
    // glyphs and mesh down by 6, and the next row starts at 20.
    if (r == 0 && row.rect.height() < job_.first_row_min_height) {
      const float extra = job_.first_row_min_height - row.rect.height();
      row.rect.max.y += extra;
      for (auto& gl : row.glyphs) gl.pos.y += extra;
      row.visuals.mesh.translate({0.0f, extra});
      if (row.visuals.mesh_bounds.is_positive() || !row.visuals.mesh.vertices.empty())
        row.visuals.mesh_bounds = row.visuals.mesh_bounds.translate({0.0f, extra});
    }
    y = row.rect.max.y;
  }
  g.rect = Rect({0, 0}, {0, 0});
  g.mesh_bounds = Rect::nothing();
  for (const auto& row : g.rows) {
    g.rect = g.rect.union_with(row.rect);
    if (!row.visuals.mesh.vertices.empty()) g.mesh_bounds = g.mesh_bounds.union_with(row.visuals.mesh_bounds);
    g.num_vertices += row.visuals.mesh.vertices.size();
    g.num_indices += row.visuals.mesh.indices.size();
  }
}

}  // namespace

// Each attempt uses a new Galley and a new Layouter, so nothing of a dropped attempt is left over.
// The second result is returned even if the atlas was reset again, which bounds the work.
std::shared_ptr<Galley> layout_galley(Fonts& fonts, std::shared_ptr<const LayoutJob> job) {
  for (int attempt = 0;; ++attempt) {
    auto g = std::make_shared<Galley>();
    g->job = job;
    g->pixels_per_point = fonts.pixels_per_point();
    const std::uint64_t gen = fonts.atlas().generation();
    Layouter(fonts, *job).run(*g);
    g->atlas_generation = fonts.atlas().generation();
    // A full atlas was reset while this job was laid out: its first glyphs point at texels
    // that are gone, so lay it out once more into the fresh atlas.
    if (g->atlas_generation == gen || attempt == 1) return g;
  }
}

// The hash only picks a bucket; the full job is compared, so jobs with equal hashes do not get
// each other's galley. An entry from another atlas generation or scale is passed over and erased
// before its replacement goes in.
std::shared_ptr<const Galley> LayoutCache::get(Fonts& fonts, LayoutJob job) {
  const std::size_t h = job.hash();
  auto& bucket = entries_[h];
  for (auto& e : bucket) {
    if (*e.galley->job == job && e.galley->atlas_generation == fonts.atlas().generation() &&
        e.galley->pixels_per_point == fonts.pixels_per_point()) {
      e.last_used = frame_;
      return e.galley;
    }
  }
  std::erase_if(bucket, [&](const Entry& e) { return *e.galley->job == job; });
  auto g = layout_galley(fonts, std::make_shared<const LayoutJob>(std::move(job)));
  bucket.push_back(Entry{g, frame_});
  return g;
}

// An entry last used in frame 5 survives the call that ends frame 5 and goes at the one that ends
// frame 6, unless used in between. Raising frame_ before the sweep would drop every entry.
void LayoutCache::begin_frame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    std::erase_if(it->second, [&](const Entry& e) { return e.last_used < frame_; });
    it = it->second.empty() ? entries_.erase(it) : std::next(it);
  }
  ++frame_;
}

std::size_t LayoutCache::size() const {
  std::size_t n = 0;
  for (const auto& [h, b] : entries_) n += b.size();
  return n;
}

}  // namespace tk
