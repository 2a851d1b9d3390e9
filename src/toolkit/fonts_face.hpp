#pragma once

// FreeType faces and sized font instances behind tk::Fonts.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/fonts.hpp"

namespace tk {

// One loaded face and the FreeType sizes made for it.
struct LoadedFace {
  std::string name;
  FontData data;
  void* ft_face = nullptr;  // FT_Face
  bool emoji = false;
  bool has_kerning = false;
};

// The FreeType library with every loaded face and the sized instances made of them.
class FontEngine {
 public:
  FontEngine(const FontDefinitions& definitions, std::vector<std::string>& errors);
  ~FontEngine();
  FontEngine(const FontEngine&) = delete;
  FontEngine& operator=(const FontEngine&) = delete;

  const std::vector<LoadedFace>& faces() const { return faces_; }
  FontInstance& instance(const FontId& font, float pixels_per_point, GlyphAtlas& atlas);
  // Forgets every rasterised glyph (their atlas places are gone).
  void forget_glyphs();

 private:
  friend class FontInstance;
  std::vector<int> chain_of(const FontFamily& family) const;

  void* library_ = nullptr;  // FT_Library
  std::vector<LoadedFace> faces_;
  std::map<FontFamily, std::vector<int>> chains_;
  struct InstanceKey {
    FontFamily family;
    std::uint32_t size_bits, scale_bits;
    bool operator<(const InstanceKey& o) const {
      if (size_bits != o.size_bits) return size_bits < o.size_bits;
      if (scale_bits != o.scale_bits) return scale_bits < o.scale_bits;
      return family < o.family;
    }
  };
  std::map<InstanceKey, std::unique_ptr<FontInstance>> instances_;
};

// A family's fallback chain at one size and pixels-per-point, with its glyph cache.
class FontInstance {
 public:
  FontInstance(FontEngine& engine, std::vector<int> chain, float size_points, float pixels_per_point,
               GlyphAtlas& atlas);
  ~FontInstance();
  FontInstance(const FontInstance&) = delete;
  FontInstance& operator=(const FontInstance&) = delete;

  float size() const { return size_; }
  float pixels_per_point() const { return ppp_; }
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }
  float row_height() const { return row_height_; }

  // The glyph drawing c (emoji presentation when asked), rasterised into the atlas on first
  // use; a code point no face has is drawn as U+FFFD or, failing that, as a box-less blank.
  const GlyphInfo& glyph(char32_t c, bool emoji_presentation = false);
  // Index into the engine's faces of the face that draws c, or -1.
  int resolve(char32_t c, bool emoji_presentation) const;
  // Kerning between two glyphs of the same face, in points.
  float kerning(const GlyphInfo& left, const GlyphInfo& right) {
    return any_kerning_ ? face_kerning(left, right) : 0.0f;
  }

  void forget_glyphs();

 private:
  GlyphInfo make_glyph(char32_t c, bool emoji_presentation);
  float face_kerning(const GlyphInfo& left, const GlyphInfo& right);
  void* size_for(int face);  // FT_Size of that face at this instance's pixel size

  FontEngine& engine_;
  std::vector<int> chain_;
  float size_, ppp_;
  GlyphAtlas& atlas_;
  float ascent_ = 0, descent_ = 0, row_height_ = 0;
  bool any_kerning_ = false;
  std::vector<void*> sizes_;  // per engine face, lazily made
  GlyphInfo ascii_[128];
  bool ascii_ready_[128] = {};
  std::unordered_map<std::uint32_t, GlyphInfo> glyphs_;
};

// Code points drawn with no ink and no advance (joiners, variation selectors, bidi marks).
bool is_invisible_format(char32_t c);
// Code points shown as emoji unless asked otherwise.
bool has_emoji_presentation(char32_t c);

}  // namespace tk
