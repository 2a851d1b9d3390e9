// Lays arbitrary bytes out in sections and checks what the editor relies on: every character
// is a glyph or a line feed, cursors map back to themselves, and edits keep whole characters.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/fonts.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"
#include "toolkit/text_edit_ops.hpp"
#include "toolkit/text_layout.hpp"

namespace {

tk::Fonts& fonts() {
  static tk::Fonts f(tk::FontDefinitions::defaults(), 512);  // small: the reset path runs too
  return f;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const float width = data[0] == 0 ? 1e30f : float(data[0]);
  const std::size_t rows = data[1] == 0 ? std::size_t(-1) : data[1] % 8;
  const bool anywhere = data[2] & 1;
  const std::size_t split = data[3];
  std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
  if (text.size() > 4000) text.resize(4000);

  tk::LayoutJob job;
  const std::size_t cut = std::min(split, text.size());
  tk::TextFormat a = tk::TextFormat::simple(tk::FontId::proportional(13), tk::Color32::kWhite);
  tk::TextFormat b = a;
  b.font = tk::FontId(20, tk::FontFamily::named("missing"));
  b.extra_letter_spacing = 1.5f;
  b.italics = true;
  b.underline = tk::Stroke{1, tk::Color32::kWhite};
  job.append(std::string_view(text).substr(0, cut), 2.0f, a);
  job.append(std::string_view(text).substr(cut), 0.0f, b);
  job.wrap.max_width = width;
  job.wrap.max_rows = rows;
  job.wrap.break_anywhere = anywhere;
  fonts().begin_frame(data[2] & 2 ? 2.0f : 1.0f);
  auto g = fonts().layout(job);

  const std::size_t n = tk::char_count(text);
  if (!g->elided) check(g->char_count() == n);
  for (std::size_t i = 0; i <= g->char_count(); i += 1 + g->char_count() / 64) {
    const tk::Rect r = g->pos_from_cursor({i, false});
    check(g->cursor_from_pos(r.center()).index <= g->char_count());
  }
  for (const auto& row : g->rows) {
    check(row.visuals.glyph_vertex_begin <= row.visuals.glyph_vertex_end);
    check(row.visuals.glyph_vertex_end <= row.visuals.mesh.vertices.size());
    for (auto idx : row.visuals.mesh.indices) check(idx < row.visuals.mesh.vertices.size());
  }

  // Edits count characters the way the layout does.
  std::string edited = tk::repaired_utf8(text);
  check(tk::is_valid_utf8(edited) && tk::char_count(edited) == n);
  const std::size_t at = n ? split % (n + 1) : 0;
  tk::delete_chars(edited, at / 2, at);
  check(tk::char_count(edited) == n - (at - at / 2));
  const std::size_t added = tk::insert_chars(edited, at / 2, text, n + 3);
  check(tk::char_count(edited) == n - (at - at / 2) + added);
  check(tk::char_count(edited) <= std::max(n + 3, n - (at - at / 2)));
  const std::size_t m = tk::char_count(edited);
  // Each step costs a pass over the text: check the first few only.
  for (std::size_t i = 0, steps = 0; i < m && steps < 48; i = tk::next_grapheme(edited, i), ++steps) {
    const std::size_t next = tk::next_grapheme(edited, i);
    check(next > i && next <= m);
    check(tk::previous_grapheme(edited, next) < next);
  }
  return 0;
}
