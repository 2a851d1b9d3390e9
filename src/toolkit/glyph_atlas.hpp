#pragma once

// The glyph atlas: a coverage texture glyph bitmaps are packed into.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tk {

// A rectangle of texels in the glyph atlas.
struct AtlasRegion {
  int x = 0, y = 0, w = 0, h = 0;

  bool empty() const { return w <= 0 || h <= 0; }
};

// A single-channel coverage texture that glyph bitmaps are packed into in shelves. It starts
// small and doubles, up to its largest side, when a glyph no longer fits. Every size change
// and every reset starts the atlas over (a new generation): UVs baked into a galley stay valid
// only within one generation, and the owner lays text out again after a change.
class GlyphAtlas {
 public:
  static constexpr int kInitialSide = 256;

  explicit GlyphAtlas(int max_side, int initial_side = kInitialSide);

  int width() const { return side_; }
  int height() const { return side_; }
  int max_side() const { return max_side_; }

  // Reserves a w x h region with one texel of padding around it; nothing when full.
  std::optional<AtlasRegion> allocate(int w, int h);
  // Copies a coverage bitmap (pitch bytes per row) into a region from allocate().
  void write(const AtlasRegion& region, const std::uint8_t* pixels, int pitch);

  // The centre of a small opaque patch, for untextured shapes in the same mesh.
  float white_u() const { return (kWhite + 1.0f) / side_; }
  float white_v() const { return (kWhite + 1.0f) / side_; }

  // Coverage bytes, row-major, width() x height().
  const std::vector<std::uint8_t>& alpha() const { return alpha_; }
  // The region changed since the last take_dirty(), for the painter to upload.
  std::optional<AtlasRegion> take_dirty();
  // White texels with the coverage as alpha (straight alpha), rows of region.w * 4 bytes.
  std::vector<std::uint8_t> rgba(const AtlasRegion& region) const;

  // Forgets every glyph; the whole texture counts as dirty.
  void clear();
  // Starts over at twice the side; false (and nothing changes) at the largest side already.
  bool grow();
  // Number of clear() calls so far; galleys made before a reset are stale.
  std::uint64_t generation() const { return generation_; }
  // Share of texel rows in use, 0..1.
  float fill_ratio() const;

 private:
  static constexpr int kWhite = 1;  // the opaque patch sits at (1,1)..(2,2)

  void mark_dirty(const AtlasRegion& r);
  void reserve_white();

  int max_side_;
  int side_;
  std::vector<std::uint8_t> alpha_;
  int shelf_x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
  std::optional<AtlasRegion> dirty_;
  std::uint64_t generation_ = 0;
};

}  // namespace tk
