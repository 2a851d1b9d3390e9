/*
 * Copies each painted shape with its clip and, for a galley that has a job, adds a text summary
 * that can be searched later. Both lists grow until clear() empties them.
 */
#include "toolkit/paint_record.hpp"

#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"

namespace tk {

void PaintRecord::paint(const Shape& shape, const Rect& clip) {
  shapes_.push_back({shape, clip});
  const auto* g = std::get_if<GalleyShape>(&shape);
  if (!g || !g->galley || !g->galley->job) return;
  const LayoutJob& job = *g->galley->job;
  PaintedText t;
  t.text = job.text;
  // The galley's rectangle is relative to its own position, so shifting it by pos gives where the
  // text landed.
  t.rect = g->galley->rect.translate(g->pos);
  t.color = g->fallback_color;
  if (!job.sections.empty()) {
    const TextFormat& f = job.sections.front().format;
    // The marker is no real colour: a first section that carries it keeps the galley's fallback,
    // set above.
    if (f.color != kTextFallbackColor) t.color = f.color;
    t.font = f.font;
    t.extra_letter_spacing = f.extra_letter_spacing;
  }
  t.clip = clip;
  texts_.push_back(std::move(t));
}

void PaintRecord::clear() {
  shapes_.clear();
  texts_.clear();
}

std::optional<PaintedText> PaintRecord::text(std::string_view exact) const {
  for (const auto& t : texts_) {
    if (t.text == exact) return t;
  }
  return std::nullopt;
}

std::vector<PaintedText> PaintRecord::texts_containing(std::string_view piece) const {
  std::vector<PaintedText> out;
  for (const auto& t : texts_) {
    if (t.text.find(piece) != std::string::npos) out.push_back(t);
  }
  return out;
}

}  // namespace tk
