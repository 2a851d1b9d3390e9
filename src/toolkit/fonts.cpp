/*
 * Turns a buffer, a mapped file or the embedded resources into font data, and ties the faces,
 * glyph atlas and layout cache together behind one object. Measuring calls go through instance(),
 * which asks the engine for the family at the current scale; layout() goes to the cache instead.
 * Glyph records point into the atlas, so a change of fonts or scale drops records, atlas and
 * cached layouts together. Call begin_frame() before measuring, since it sets the scale that
 * instance() passes on.
 */
#include "toolkit/fonts.hpp"

#include <cmath>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "resources/embedded_fonts.hpp"
#include "toolkit/fonts_face.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"
#include "toolkit/text_layout.hpp"

namespace tk {

FontData FontData::from_bytes(std::vector<std::uint8_t> b) {
  // The vector moves into its shared owner first and the span is taken from there, so copies of
  // the FontData share one buffer that lives as long as the last of them.
  auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(b));
  FontData d;
  d.bytes = std::span<const std::uint8_t>(owned->data(), owned->size());
  d.owned = std::move(owned);
  return d;
}

namespace {

// A file mapped read-only, unmapped with the last FontData that uses it.
struct MappedFile {
  void* address = nullptr;
  std::size_t size = 0;
  MappedFile(void* a, std::size_t n) : address(a), size(n) {}
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile() { ::munmap(address, size); }
};

// Where a file cannot be mapped, a copy of it.
std::expected<FontData, std::string> read_whole(const std::filesystem::path& path) try {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot open " + path.string());
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected("cannot read " + path.string());
  if (bytes.size() < 12) return std::unexpected(path.string() + " is not a font file");
  return FontData::from_bytes(std::move(bytes));
} catch (const std::exception&) {
  return std::unexpected("cannot read " + path.string());
}

}  // namespace

std::expected<FontData, std::string> FontData::from_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected("cannot open " + path.string());
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // Turning short files away here also keeps a zero length from reaching mmap, which rejects it.
  if (!regular || st.st_size < 12) {
    ::close(fd);
    if (!regular) return std::unexpected("cannot read " + path.string());
    return std::unexpected(path.string() + " is not a font file");
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  // The mapping stays valid after the descriptor is closed.
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (address == MAP_FAILED) return read_whole(path);
  auto mapping = std::make_shared<const MappedFile>(address, size);
  FontData d;
  d.bytes = std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(address), size);
  d.owned = std::move(mapping);
  return d;
}

FontDefinitions FontDefinitions::defaults() {
  FontDefinitions d;
  d.font_data[kDefaultLatin] = FontData::borrowed(res::font_data(res::FontFace::OutfitRegular));
  d.font_data[kDefaultHebrew] = FontData::borrowed(res::font_data(res::FontFace::HeeboRegular));
  FontData emoji = FontData::borrowed(res::font_data(res::FontFace::NotoEmoji));
  // Set explicitly, so the preference does not depend on the family name stored in the font.
  emoji.emoji = true;
  d.font_data[kDefaultEmoji] = emoji;
  const std::vector<std::string> chain = {kDefaultLatin, kDefaultHebrew, kDefaultEmoji};
  d.families[FontFamily::proportional()] = chain;
  d.families[FontFamily::monospace()] = chain;
  return d;
}

Fonts::Fonts(FontDefinitions definitions, int atlas_max_side)
    : definitions_(std::move(definitions)), atlas_(atlas_max_side), cache_(std::make_unique<LayoutCache>()) {
  rebuild();
}

Fonts::~Fonts() = default;

// The old engine goes before the atlas its instances refer to is cleared. When set_definitions()
// has already replaced definitions_, that engine's own copies of the FontData keep the previous
// bytes alive until the reset.
void Fonts::rebuild() {
  cache_->clear();
  engine_.reset();
  load_errors_.clear();
  atlas_.clear();
  engine_ = std::make_unique<FontEngine>(definitions_, load_errors_);
}

void Fonts::set_definitions(FontDefinitions definitions) {
  definitions_ = std::move(definitions);
  rebuild();
}

void Fonts::begin_frame(float pixels_per_point) {
  // NaN compares unequal to itself, so it would flush everything on every frame; zero would end up
  // as a divisor in the glyph metrics.
  if (!std::isfinite(pixels_per_point) || pixels_per_point <= 0.0f) pixels_per_point = 1.0f;
  if (pixels_per_point != pixels_per_point_) {
    // Glyphs of the old scale would only waste atlas space.
    pixels_per_point_ = pixels_per_point;
    cache_->clear();
    atlas_.clear();
    engine_->forget_glyphs();
  }
  cache_->begin_frame();
}

FontInstance& Fonts::instance(const FontId& font) {
  return engine_->instance(font, pixels_per_point_, atlas_);
}

float Fonts::row_height(const FontId& font) {
  return instance(font).row_height();
}
float Fonts::ascent(const FontId& font) {
  return instance(font).ascent();
}
float Fonts::descent(const FontId& font) {
  return instance(font).descent();
}
float Fonts::glyph_width(const FontId& font, char32_t c) {
  // Not a pure query: the first request for a glyph also rasterises it into the atlas.
  return instance(font).glyph(c).advance;
}

bool Fonts::has_glyph(const FontId& font, char32_t c) {
  // resolve() only looks at character maps, so asking rasterises nothing and takes no atlas space.
  return instance(font).resolve(c, false) >= 0;
}

std::string Fonts::face_name_for(const FontId& font, char32_t c, char32_t next) {
  const int face = instance(font).resolve(c, next == 0xFE0F);
  if (face < 0) return {};
  return engine_->faces()[std::size_t(face)].name;
}

std::shared_ptr<const Galley> Fonts::layout(LayoutJob job) {
  return cache_->get(*this, std::move(job));
}

std::shared_ptr<const Galley> Fonts::layout_uncached(LayoutJob job) {
  // Goes past cache_, so two calls with equal jobs do the work twice.
  return layout_galley(*this, std::make_shared<const LayoutJob>(std::move(job)));
}

std::size_t Fonts::cached_layouts() const {
  return cache_->size();
}

}  // namespace tk
