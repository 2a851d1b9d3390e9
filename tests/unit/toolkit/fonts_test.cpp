#include "toolkit/fonts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

#include "resources/embedded_fonts.hpp"
#include "toolkit/fonts_face.hpp"

namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The interface's chain: Latin, Hebrew, a system face, then the emoji face.
tk::FontDefinitions app_like_definitions(bool with_system) {
  tk::FontDefinitions d;
  d.font_data["outfit-300"] = tk::FontData::borrowed(res::font_data(res::FontFace::OutfitLight));
  d.font_data["heebo-300"] = tk::FontData::borrowed(res::font_data(res::FontFace::HeeboLight));
  d.font_data["noto-emoji"] = tk::FontData::borrowed(res::font_data(res::FontFace::NotoEmoji));
  std::vector<std::string> chain = {"outfit-300", "heebo-300"};
  if (with_system) {
    auto system = tk::FontData::from_file(kDejaVu);
    if (system) {
      d.font_data["system"] = *system;
      chain.push_back("system");
    }
  }
  chain.push_back("noto-emoji");
  d.families[tk::FontFamily::proportional()] = chain;
  return d;
}

TEST(Fonts, FallbackResolution) {
  const bool have_system = std::filesystem::exists(kDejaVu);
  tk::Fonts fonts(app_like_definitions(true));
  ASSERT_TRUE(fonts.load_errors().empty()) << fonts.load_errors().front();
  const tk::FontId font = tk::FontId::proportional(15.0f);
  struct Case {
    char32_t c;
    char32_t next;
    const char* face;
    bool needs_system;
  };
  const Case cases[] = {
      {U'A', 0, "outfit-300", false},
      {U'é', 0, "outfit-300", false},
      {U'א', 0, "heebo-300", false},  // Outfit has no Hebrew
      {U'\u05B0', 0, "heebo-300", false},
      {U'\U0001F600', 0, "noto-emoji", false},
      // The system face carries its own U+1F600 and U+2615; the emoji face still wins.
      {U'\U0001F600', 0, "noto-emoji", true},
      {U'\u2615', 0, "noto-emoji", true},
      // A pictograph shown as text by default stays with the text face unless U+FE0F asks.
      {U'\u2764', 0, "system", true},
      {U'\u2764', 0xFE0F, "noto-emoji", true},
      {U'Ж', 0, "system", true},  // other scripts fall through to the system face
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(std::uint32_t(c.c)));
    if (c.needs_system && !have_system) continue;
    EXPECT_EQ(fonts.face_name_for(font, c.c, c.next), c.face);
  }
}

TEST(Fonts, WithoutSystemFaceEmojiAndUnknownScripts) {
  tk::Fonts fonts(app_like_definitions(false));
  const tk::FontId font = tk::FontId::proportional(15.0f);
  EXPECT_EQ(fonts.face_name_for(font, U'\U0001F600'), "noto-emoji");
  EXPECT_EQ(fonts.face_name_for(font, U'\u2764'), "noto-emoji");
  // Nothing covers it: no face, yet it still lays out with some width (replacement glyph).
  EXPECT_EQ(fonts.face_name_for(font, U'\U0010FFFD'), "");
  EXPECT_FALSE(fonts.has_glyph(font, U'\U0010FFFD'));
  EXPECT_GT(fonts.glyph_width(font, U'\U0010FFFD'), 0.0f);
}

TEST(Fonts, AstralEmojiIsRasterisedIntoTheAtlas) {
  tk::Fonts fonts;
  fonts.begin_frame(2.0f);
  (void)fonts.atlas().take_dirty();
  const tk::GlyphInfo g = fonts.instance(tk::FontId::proportional(15.0f)).glyph(U'\U0001F600');
  ASSERT_TRUE(g.visible());
  EXPECT_GT(g.advance, 10.0f);
  // Rasterised at 30 pixels: the quad is about 15 points, the region about 30 texels.
  EXPECT_NEAR(g.width, 15.0f, 4.0f);
  auto dirty = fonts.atlas().take_dirty();
  ASSERT_TRUE(dirty.has_value());
  EXPECT_NEAR(dirty->w, 30, 8);
  // Some ink landed inside the glyph's region.
  const auto& a = fonts.atlas().alpha();
  const int x0 = int(g.u0 * fonts.atlas().width()), y0 = int(g.v0 * fonts.atlas().height());
  int ink = 0;
  for (int y = y0; y < y0 + dirty->h; ++y)
    for (int x = x0; x < x0 + dirty->w; ++x) ink += a[std::size_t(y) * fonts.atlas().width() + x] > 128;
  EXPECT_GT(ink, 50);
  // A second request is served from the cache: nothing new to upload.
  (void)fonts.instance(tk::FontId::proportional(15.0f)).glyph(U'\U0001F600');
  EXPECT_FALSE(fonts.atlas().take_dirty().has_value());
}

TEST(Fonts, MetricsScaleWithSizeNotWithPixelsPerPoint) {
  tk::Fonts fonts;
  const tk::FontId small = tk::FontId::proportional(10.0f), big = tk::FontId::proportional(20.0f);
  fonts.begin_frame(1.0f);
  const float h10 = fonts.row_height(small), h20 = fonts.row_height(big), w20 = fonts.glyph_width(big, U'M');
  EXPECT_GT(h10, 8.0f);
  EXPECT_NEAR(h20, 2.0f * h10, 1.0f);
  EXPECT_GT(fonts.ascent(big), fonts.descent(big));
  fonts.begin_frame(2.0f);
  EXPECT_NEAR(fonts.row_height(big), h20, 0.5f);
  EXPECT_NEAR(fonts.glyph_width(big, U'M'), w20, 0.5f);
}

TEST(Fonts, FormatCharactersTakeNoSpace) {
  tk::Fonts fonts;
  const tk::FontId font = tk::FontId::proportional(15.0f);
  for (char32_t c : {U'\u200D', U'\uFE0F', U'\u200F', U'\u2066', U'\uFEFF'}) {
    SCOPED_TRACE(std::to_string(std::uint32_t(c)));
    EXPECT_EQ(fonts.glyph_width(font, c), 0.0f);
  }
}

TEST(Fonts, BadFaceIsReportedAndSkipped) {
  tk::FontDefinitions d = tk::FontDefinitions::defaults();
  static const std::uint8_t junk[64] = {1, 2, 3};
  d.font_data["junk"] = tk::FontData::borrowed(junk);
  d.families[tk::FontFamily::proportional()].insert(d.families[tk::FontFamily::proportional()].begin(),
                                                    "junk");
  d.families[tk::FontFamily::named("medium")] = {"missing", tk::FontDefinitions::kDefaultLatin};
  tk::Fonts fonts(d);
  EXPECT_EQ(fonts.load_errors().size(), 2u);
  EXPECT_EQ(fonts.face_name_for(tk::FontId::proportional(14), U'A'), tk::FontDefinitions::kDefaultLatin);
  EXPECT_EQ(fonts.face_name_for(tk::FontId(14, tk::FontFamily::named("medium")), U'A'),
            tk::FontDefinitions::kDefaultLatin);
  // An unknown family draws with the proportional one.
  EXPECT_EQ(fonts.face_name_for(tk::FontId(14, tk::FontFamily::named("nope")), U'א'),
            tk::FontDefinitions::kDefaultHebrew);
  EXPECT_FALSE(tk::FontData::from_file("/nonexistent/font.ttf").has_value());
}

// A font file is mapped, not copied: its bytes are the file's and outlive every copy but the
// last; what is no font file gives an error.
TEST(Fonts, FontFileIsReadWhole) {
  const auto dir = std::filesystem::temp_directory_path() / ("tk-font-file-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string content = "0123456789abcdef-not-really-a-face";
  {
    std::ofstream(dir / "face.ttf", std::ios::binary) << content;
    std::ofstream(dir / "short.ttf", std::ios::binary) << "tiny";
  }
  std::optional<tk::FontData> copy;
  {
    auto data = tk::FontData::from_file(dir / "face.ttf");
    ASSERT_TRUE(data.has_value());
    copy = *data;
  }
  std::filesystem::remove(dir / "face.ttf");  // the mapping stays valid
  ASSERT_EQ(copy->bytes.size(), content.size());
  EXPECT_EQ(std::string(copy->bytes.begin(), copy->bytes.end()), content);
  EXPECT_FALSE(tk::FontData::from_file(dir / "short.ttf").has_value());
  EXPECT_FALSE(tk::FontData::from_file(dir).has_value());
  std::filesystem::remove_all(dir);
}

TEST(GlyphAtlas, FullAtlasStartsOverAndRaisesItsGeneration) {
  tk::GlyphAtlas atlas(64);
  const auto gen = atlas.generation();
  int placed = 0;
  while (atlas.allocate(10, 10)) ++placed;
  EXPECT_GT(placed, 10);
  atlas.clear();
  EXPECT_EQ(atlas.generation(), gen + 1);
  EXPECT_TRUE(atlas.allocate(10, 10).has_value());
  auto dirty = atlas.take_dirty();
  ASSERT_TRUE(dirty);
  EXPECT_EQ(dirty->w, 64);
  // The opaque patch survives a reset: untextured quads sample full coverage there.
  const int wx = int(atlas.white_u() * 64), wy = int(atlas.white_v() * 64);
  EXPECT_EQ(atlas.alpha()[std::size_t(wy) * 64 + wx], 255);
  EXPECT_EQ(atlas.alpha()[std::size_t(wy - 1) * 64 + wx - 1], 255);
  const auto rgba = atlas.rgba({wx, wy, 1, 1});
  EXPECT_EQ(rgba, (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

}  // namespace
