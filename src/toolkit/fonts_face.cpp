/*
 * Loads faces through FreeType, resolves code points along each family's fallback chain, and
 * rasterises glyphs into the shared atlas on first use. The engine owns the library, the faces and
 * one instance per family, size and scale; an instance keeps its own FreeType sizes and glyph
 * records but shares the faces with the others. A lookup runs from glyph() through resolve() and
 * size_for() to the atlas. When the atlas is full, the records of all instances are dropped,
 * because their UVs no longer hold.
 */
#include "toolkit/fonts_face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include <unicode/uchar.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace tk {
namespace {

FT_Face ft(void* f) {
  return static_cast<FT_Face>(f);
}

bool name_says_emoji(FT_Face face) {
  if (face->family_name == nullptr) return false;
  std::string name(face->family_name);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return name.find("emoji") != std::string::npos;
}

// Code points end at 0x10FFFF, so the top bit is free: U+2764 with emoji presentation gets the key
// 0x80002764.
constexpr std::uint32_t kEmojiKeyBit = 0x80000000u;

}  // namespace

// Variation selectors need their own test because Unicode classes them as marks, not format
// characters. The soft hyphen, U+00AD, is the lowest format character, hence the early exit below
// it.
bool is_invisible_format(char32_t c) {
  if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)) return true;
  if (c < 0xAD) return false;
  return u_charType(UChar32(c)) == U_FORMAT_CHAR;
}

bool has_emoji_presentation(char32_t c) {
  if (c < 0x2000) return false;  // digits, # and * are emoji only with a selector
  return u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION);
}

FontEngine::FontEngine(const FontDefinitions& definitions, std::vector<std::string>& errors) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) {
    errors.push_back("FreeType could not be initialised");
    return;
  }
  library_ = lib;
  std::map<std::string, int> by_name;
  for (const auto& [name, data] : definitions.font_data) {
    FT_Face face = nullptr;
    // FreeType reads from this memory for as long as the face is open and makes no copy; the
    // FontData stored in loaded.data keeps owned bytes alive.
    if (data.bytes.empty() ||
        FT_New_Memory_Face(lib, data.bytes.data(), FT_Long(data.bytes.size()), data.face_index, &face) != 0) {
      errors.push_back("font \"" + name + "\" could not be loaded");
      continue;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
      errors.push_back("font \"" + name + "\" has no Unicode character map");
      FT_Done_Face(face);
      continue;
    }
    LoadedFace loaded;
    loaded.name = name;
    loaded.data = data;
    loaded.ft_face = face;
    loaded.emoji = data.emoji.value_or(name_says_emoji(face));
    loaded.has_kerning = FT_HAS_KERNING(face);
    by_name[name] = int(faces_.size());
    faces_.push_back(std::move(loaded));
  }
  for (const auto& [family, names] : definitions.families) {
    std::vector<int> chain;
    for (const auto& n : names) {
      auto it = by_name.find(n);
      if (it == by_name.end()) {
        // A font that is defined but failed to load was already reported above, so only unknown
        // names add an error here.
        if (!definitions.font_data.contains(n)) errors.push_back("font \"" + n + "\" is not defined");
        continue;
      }
      // A repeated name keeps its first place: A, B, A becomes A, B.
      if (std::find(chain.begin(), chain.end(), it->second) == chain.end()) chain.push_back(it->second);
    }
    chains_[family] = std::move(chain);
  }
}

// Instances release their FreeType sizes, which belong to the faces, so they must go before the
// faces, and the faces before the library.
FontEngine::~FontEngine() {
  instances_.clear();
  for (auto& f : faces_) FT_Done_Face(ft(f.ft_face));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

// A known family whose fonts all failed to load has an empty chain and is treated like an unknown
// one. The result can still be empty, which FontInstance handles.
std::vector<int> FontEngine::chain_of(const FontFamily& family) const {
  if (auto it = chains_.find(family); it != chains_.end() && !it->second.empty()) return it->second;
  // An unknown family falls back to the proportional one rather than drawing nothing.
  if (auto it = chains_.find(FontFamily::proportional()); it != chains_.end()) return it->second;
  return {};
}

FontInstance& FontEngine::instance(const FontId& font, float pixels_per_point, GlyphAtlas& atlas) {
  // The key is built from the clamped size, so 600 and 700 points share the 512-point instance.
  // Comparing bit patterns makes the match exact.
  const float size = std::isfinite(font.size) ? std::clamp(font.size, 1.0f, 512.0f) : 14.0f;
  InstanceKey key{font.family, std::bit_cast<std::uint32_t>(size),
                  std::bit_cast<std::uint32_t>(pixels_per_point)};
  auto it = instances_.find(key);
  if (it == instances_.end()) {
    auto inst = std::make_unique<FontInstance>(*this, chain_of(font.family), size, pixels_per_point, atlas);
    it = instances_.emplace(std::move(key), std::move(inst)).first;
  }
  return *it->second;
}

void FontEngine::forget_glyphs() {
  for (auto& [k, inst] : instances_) inst->forget_glyphs();
}

FontInstance::FontInstance(FontEngine& engine, std::vector<int> chain, float size_points,
                           float pixels_per_point, GlyphAtlas& atlas)
    : engine_(engine), chain_(std::move(chain)), size_(size_points), ppp_(pixels_per_point), atlas_(atlas) {
  sizes_.assign(engine_.faces_.size(), nullptr);
  for (int i : chain_) any_kerning_ = any_kerning_ || engine_.faces_[std::size_t(i)].has_kerning;
  if (!chain_.empty()) {
    if (void* s = size_for(chain_.front())) {
      const FT_Size_Metrics& m = static_cast<FT_Size>(s)->metrics;
      // FreeType metrics are in 1/64 pixel: an ascender of 960 is 15 pixels, or 7.5 points at a
      // scale of 2. The descender is negative there and is flipped to match descent().
      ascent_ = float(m.ascender) / 64.0f / ppp_;
      descent_ = float(-m.descender) / 64.0f / ppp_;
      row_height_ = std::max(float(m.height) / 64.0f / ppp_, ascent_ + descent_);
    }
  }
  // With no usable face, text still takes up space: size 10 gives ascent 8, descent 2 and row
  // height 10.
  if (row_height_ <= 0.0f) {
    ascent_ = size_ * 0.8f;
    descent_ = size_ * 0.2f;
    row_height_ = size_;
  }
}

FontInstance::~FontInstance() {
  for (void* s : sizes_)
    if (s) FT_Done_Size(static_cast<FT_Size>(s));
}

// A face has one active size at a time and is shared between instances, so the size is activated
// on every call, not just when created. Call this before loading glyphs or reading kerning.
void* FontInstance::size_for(int face) {
  if (face < 0 || std::size_t(face) >= sizes_.size()) return nullptr;
  if (sizes_[face] == nullptr) {
    FT_Size size = nullptr;
    FT_Face f = ft(engine_.faces_[face].ft_face);
    if (FT_New_Size(f, &size) != 0) return nullptr;
    FT_Activate_Size(size);
    // At 72 dpi a point equals a pixel, so the pixel size is passed directly: 14 points at scale
    // 1.5 is 21 pixels, or 1344. The floor of 64 is one pixel.
    const FT_F26Dot6 px = FT_F26Dot6(std::lround(size_ * ppp_ * 64.0f));
    // Faces with only fixed bitmap sizes may refuse the requested size; the first strike is used
    // then.
    if (FT_Set_Char_Size(f, 0, std::max<FT_F26Dot6>(px, 64), 72, 72) != 0 && f->num_fixed_sizes > 0) {
      FT_Select_Size(f, 0);
    }
    sizes_[face] = size;
  }
  FT_Activate_Size(static_cast<FT_Size>(sizes_[face]));
  return sizes_[face];
}

// Glyph index 0 means the face lacks the character. If no emoji face has it, the search falls
// through to the whole chain in order, so an emoji request can still end at a text face.
int FontInstance::resolve(char32_t c, bool emoji_presentation) const {
  const auto& faces = engine_.faces_;
  if (emoji_presentation || has_emoji_presentation(c)) {
    for (int i : chain_)
      if (faces[i].emoji && FT_Get_Char_Index(ft(faces[i].ft_face), FT_ULong(c)) != 0) return i;
  }
  for (int i : chain_)
    if (FT_Get_Char_Index(ft(faces[i].ft_face), FT_ULong(c)) != 0) return i;
  return -1;
}

// Copy the result if it must outlast another glyph() call: that call may fill the atlas and make
// every instance forget its records.
const GlyphInfo& FontInstance::glyph(char32_t c, bool emoji_presentation) {
  if (c < 128 && !emoji_presentation) {
    if (!ascii_ready_[c]) {
      ascii_[c] = make_glyph(c, false);
      // Marked only after make_glyph() returns, since that call may itself clear the flags through
      // forget_glyphs().
      ascii_ready_[c] = true;
    }
    return ascii_[c];
  }
  const std::uint32_t key = std::uint32_t(c) | (emoji_presentation ? kEmojiKeyBit : 0u);
  auto it = glyphs_.find(key);
  if (it == glyphs_.end()) it = glyphs_.emplace(key, make_glyph(c, emoji_presentation)).first;
  return it->second;
}

GlyphInfo FontInstance::make_glyph(char32_t c, bool emoji_presentation) {
  GlyphInfo g;
  if (is_invisible_format(c) || c == U'\n' || c == U'\r') return g;
  if (c == U'\t') {
    g = make_glyph(U' ', false);
    g.advance *= 4.0f;
    return g;
  }
  int face = resolve(c, emoji_presentation);
  // The replacement's face and index are recorded, so a missing character looks like an ordinary
  // glyph to callers.
  if (face < 0) {
    c = U'\uFFFD';
    face = resolve(c, false);
    if (face < 0) {
      c = U'?';
      face = resolve(c, false);
    }
  }
  // size_for() also activates the size that the glyph load below relies on.
  if (face < 0 || size_for(face) == nullptr) {
    g.advance = size_ * 0.5f;
    return g;
  }
  FT_Face f = ft(engine_.faces_[face].ft_face);
  const FT_UInt index = FT_Get_Char_Index(f, FT_ULong(c));
  g.face = face;
  g.glyph_index = index;
  if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return g;
  g.advance = float(f->glyph->advance.x) / 64.0f / ppp_;
  if (f->glyph->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0)
    return g;
  const FT_Bitmap& bm = f->glyph->bitmap;
  // A space ends here with its advance but no quad, so visible() is false.
  if (bm.width == 0 || bm.rows == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
  auto region = atlas_.allocate(int(bm.width), int(bm.rows));
  if (!region) {
    // The atlas is full: it grows while it may, else starts over. Either way the caller notices
    // the new generation and lays out again.
    if (!atlas_.grow()) atlas_.clear();
    engine_.forget_glyphs();
    region = atlas_.allocate(int(bm.width), int(bm.rows));
    // Too large even for the grown or emptied atlas: the advance is kept and nothing is drawn.
    if (!region) return g;
  }
  atlas_.write(*region, bm.buffer, bm.pitch);
  // Read after any growth, because the UVs are fractions of the current side: x 64 and width 32 on
  // a side of 512 give 0.125 to 0.1875.
  const float side = float(atlas_.width());
  g.left = float(f->glyph->bitmap_left) / ppp_;
  // FreeType measures the top upwards from the baseline, while quads count y downwards.
  g.top = -float(f->glyph->bitmap_top) / ppp_;
  g.width = float(bm.width) / ppp_;
  g.height = float(bm.rows) / ppp_;
  g.u0 = float(region->x) / side;
  g.v0 = float(region->y) / side;
  g.u1 = float(region->x + region->w) / side;
  g.v1 = float(region->y + region->h) / side;
  return g;
}

float FontInstance::face_kerning(const GlyphInfo& left, const GlyphInfo& right) {
  // Glyph indices mean something only within their own face, so a pair split by fallback gets no
  // kerning.
  if (left.face < 0 || left.face != right.face || !engine_.faces_[left.face].has_kerning) return 0.0f;
  if (size_for(left.face) == nullptr) return 0.0f;
  FT_Vector k{};
  if (FT_Get_Kerning(ft(engine_.faces_[left.face].ft_face), left.glyph_index, right.glyph_index,
                     FT_KERNING_UNFITTED, &k) != 0)
    return 0.0f;
  return float(k.x) / 64.0f / ppp_;
}

// Sizes and metrics stay, as they do not depend on the atlas. Old ASCII records remain in place
// but are rebuilt before being returned.
void FontInstance::forget_glyphs() {
  std::fill(std::begin(ascii_ready_), std::end(ascii_ready_), false);
  glyphs_.clear();
}

}  // namespace tk
