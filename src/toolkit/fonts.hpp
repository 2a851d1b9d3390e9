#pragma once

// Font families, font ids and data, and the font set that lays text out.

#include <compare>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "toolkit/glyph_atlas.hpp"

namespace tk {

class FontEngine;
class FontInstance;
class LayoutCache;
class Galley;
struct LayoutJob;

// A family of fonts: the proportional (default) one, the monospace one, or one by name.
struct FontFamily {
  enum class Kind : std::uint8_t { Proportional, Monospace, Named };
  Kind kind = Kind::Proportional;
  std::string name;

  static FontFamily proportional() { return {}; }
  static FontFamily monospace() { return {Kind::Monospace, {}}; }
  static FontFamily named(std::string n) { return {Kind::Named, std::move(n)}; }

  auto operator<=>(const FontFamily&) const = default;
};

// A family at a size in points.
struct FontId {
  float size = 14.0f;
  FontFamily family;

  FontId() = default;
  FontId(float s, FontFamily f) : size(s), family(std::move(f)) {}
  static FontId proportional(float s) { return {s, FontFamily::proportional()}; }
  static FontId monospace(float s) { return {s, FontFamily::monospace()}; }

  bool operator==(const FontId&) const = default;
};

// The bytes of one face: borrowed (embedded, living for the whole process) or owned (a buffer
// or a mapped file, kept alive by `owned`).
struct FontData {
  std::shared_ptr<const void> owned;
  std::span<const std::uint8_t> bytes;
  int face_index = 0;
  // An emoji face is preferred for code points shown as emoji by default, ahead of text
  // faces earlier in the chain that happen to carry their own emoji glyphs. Unset: decided
  // by the face's own family name.
  std::optional<bool> emoji;

  static FontData borrowed(std::span<const std::uint8_t> b) { return FontData{nullptr, b, 0, std::nullopt}; }
  static FontData from_bytes(std::vector<std::uint8_t> b);
  // The whole file, mapped read-only rather than copied to the heap (a font file is read in
  // small parts, so most of it never needs to be in memory); or the reason it could not be
  // read.
  static std::expected<FontData, std::string> from_file(const std::filesystem::path& path);
};

// Named faces and the fallback chain of every family.
struct FontDefinitions {
  std::map<std::string, FontData> font_data;
  std::map<FontFamily, std::vector<std::string>> families;

  // Names of the faces the toolkit brings itself.
  static constexpr const char* kDefaultLatin = "tk-latin";
  static constexpr const char* kDefaultHebrew = "tk-hebrew";
  static constexpr const char* kDefaultEmoji = "tk-emoji";

  // The embedded faces: Latin, Hebrew and emoji, in that order, for both built-in families.
  static FontDefinitions defaults();
};

// Metrics of a glyph as placed: the quad relative to the pen position on the baseline.
struct GlyphInfo {
  float advance = 0.0f;           // points
  float left = 0.0f, top = 0.0f;  // quad offset from (pen x, baseline), points, y down
  float width = 0.0f, height = 0.0f;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas UVs, 0..1
  int face = -1;                         // index into the loaded faces; -1 when nothing draws it
  std::uint32_t glyph_index = 0;

  bool visible() const { return width > 0.0f && height > 0.0f; }
};

// All fonts of the toolkit: faces, families, the glyph atlas and the layout cache.
// Lives on the UI thread.
class Fonts {
 public:
  // The glyph atlas starts small and grows to at most atlas_max_side texels a side.
  explicit Fonts(FontDefinitions definitions = FontDefinitions::defaults(), int atlas_max_side = 2048);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Replaces every face and family; the atlas and all cached layouts start over.
  void set_definitions(FontDefinitions definitions);
  const FontDefinitions& definitions() const { return definitions_; }
  // Faces that were named but could not be loaded, one text per face.
  const std::vector<std::string>& load_errors() const { return load_errors_; }

  // Start of a frame: a new pixels-per-point rasterises afresh; layouts not used during
  // the previous frame are dropped from the cache.
  void begin_frame(float pixels_per_point);
  float pixels_per_point() const { return pixels_per_point_; }

  float row_height(const FontId& font);
  float ascent(const FontId& font);
  float descent(const FontId& font);  // positive, below the baseline
  float glyph_width(const FontId& font, char32_t c);
  // True when some face of the family draws c (the replacement glyph does not count).
  bool has_glyph(const FontId& font, char32_t c);
  // The registered name of the face that draws c, after fallback; next is the following
  // code point (U+FE0F asks for emoji presentation). Empty when no face has it.
  std::string face_name_for(const FontId& font, char32_t c, char32_t next = 0);

  // Lays a job out through the per-frame cache (equal jobs share one galley).
  std::shared_ptr<const Galley> layout(LayoutJob job);
  std::shared_ptr<const Galley> layout_uncached(LayoutJob job);
  std::size_t cached_layouts() const;

  GlyphAtlas& atlas() { return atlas_; }
  const GlyphAtlas& atlas() const { return atlas_; }

  // The family at a size at the current pixels-per-point; valid until the next
  // begin_frame() that changes the scale or set_definitions().
  FontInstance& instance(const FontId& font);

 private:
  void rebuild();

  FontDefinitions definitions_;
  std::vector<std::string> load_errors_;
  float pixels_per_point_ = 1.0f;
  GlyphAtlas atlas_;
  std::unique_ptr<FontEngine> engine_;
  std::unique_ptr<LayoutCache> cache_;
};

}  // namespace tk
