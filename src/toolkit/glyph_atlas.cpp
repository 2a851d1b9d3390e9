/*
 * Packs bitmaps into a square coverage texture, left to right on shelves stacked from the top, and
 * tracks one rectangle that covers the changes since the last upload. A caller allocates a region,
 * writes into it, and later takes the dirty rectangle and reads its texels. Growing and clearing
 * both drop every region and raise the generation, so regions handed out earlier must not be
 * written again.
 */
#include "toolkit/glyph_atlas.hpp"

#include <algorithm>
#include <cstring>

namespace tk {

GlyphAtlas::GlyphAtlas(int max_side, int initial_side)
    : max_side_(std::clamp(max_side, 64, 16384)),
      side_(std::clamp(initial_side, 64, max_side_)),
      alpha_(std::size_t(side_) * side_, 0) {
  reserve_white();
}

bool GlyphAtlas::grow() {
  if (side_ >= max_side_) return false;
  side_ = std::min(side_ * 2, max_side_);
  // The buffer must have its new size before clear(), which writes the white patch using the new
  // side as row length.
  alpha_.assign(std::size_t(side_) * side_, 0);
  clear();
  return true;
}

void GlyphAtlas::reserve_white() {
  // A 4x4 block whose inner 2x2 is opaque, so bilinear sampling at its centre stays 255.
  auto r = allocate(2, 2);
  if (!r) return;
  const std::uint8_t ones[4] = {255, 255, 255, 255};
  write(*r, ones, 2);
}

std::optional<AtlasRegion> GlyphAtlas::allocate(int w, int h) {
  if (w < 0 || h < 0) return std::nullopt;
  const int pw = w + 2, ph = h + 2;  // one texel of clear border on each side
  if (pw > side_ || ph > side_) return std::nullopt;
  // With side 256 and the shelf filled to 250, a glyph 10 wide needs 12 and opens a new shelf.
  // Space left on a closed shelf is not used again.
  if (shelf_x_ + pw > side_) {
    shelf_y_ += shelf_h_;
    shelf_x_ = 0;
    shelf_h_ = 0;
  }
  if (shelf_y_ + ph > side_) return std::nullopt;
  AtlasRegion r{shelf_x_ + 1, shelf_y_ + 1, w, h};
  shelf_x_ += pw;
  shelf_h_ = std::max(shelf_h_, ph);
  return r;
}

void GlyphAtlas::write(const AtlasRegion& region, const std::uint8_t* pixels, int pitch) {
  if (region.empty() || pixels == nullptr) return;
  for (int row = 0; row < region.h; ++row) {
    std::memcpy(&alpha_[std::size_t(region.y + row) * side_ + region.x], pixels + std::ptrdiff_t(row) * pitch,
                std::size_t(region.w));
  }
  mark_dirty(region);
}

void GlyphAtlas::mark_dirty(const AtlasRegion& r) {
  if (!dirty_) {
    dirty_ = r;
    return;
  }
  // The union may take in untouched texels: 2x2 at (1,1) and 4x4 at (10,5) give 13x8 at (1,1).
  const int x0 = std::min(dirty_->x, r.x), y0 = std::min(dirty_->y, r.y);
  const int x1 = std::max(dirty_->x + dirty_->w, r.x + r.w), y1 = std::max(dirty_->y + dirty_->h, r.y + r.h);
  dirty_ = AtlasRegion{x0, y0, x1 - x0, y1 - y0};
}

std::optional<AtlasRegion> GlyphAtlas::take_dirty() {
  auto d = dirty_;
  dirty_.reset();
  return d;
}

std::vector<std::uint8_t> GlyphAtlas::rgba(const AtlasRegion& region) const {
  std::vector<std::uint8_t> out;
  const int x0 = std::clamp(region.x, 0, side_), y0 = std::clamp(region.y, 0, side_);
  const int x1 = std::clamp(region.x + region.w, x0, side_), y1 = std::clamp(region.y + region.h, y0, side_);
  out.reserve(std::size_t(x1 - x0) * (y1 - y0) * 4);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      out.insert(out.end(), {255, 255, 255, alpha_[std::size_t(y) * side_ + x]});
    }
  }
  return out;
}

void GlyphAtlas::clear() {
  std::fill(alpha_.begin(), alpha_.end(), 0);
  shelf_x_ = shelf_y_ = shelf_h_ = 0;
  ++generation_;
  dirty_ = AtlasRegion{0, 0, side_, side_};
  reserve_white();
  dirty_ = AtlasRegion{0, 0, side_, side_};
}

float GlyphAtlas::fill_ratio() const {
  return float(shelf_y_ + shelf_h_) / float(side_);
}

}  // namespace tk
