/*
 * Checks which faces the theme registers, in what order a family falls back through them, and
 * which face a given character ends up with. The plain list builder is tested first, then whole
 * definitions are loaded into tk::Fonts and queried by character, and finally the same is done
 * through a Context. The system face is optional throughout, so the tests cover families with and
 * without it.
 */
#include "theme/fonts.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "resources/embedded_fonts.hpp"
#include "theme/system_font.hpp"

namespace {

using Names = std::vector<std::string>;

// The weight selects both the Latin and the Hebrew face, and the system face goes between those
// and the emoji faces. With no system face the list closes up and leaves no empty name.
TEST(FontFallbackList, OrderPerWeightWithAndWithoutTheSystemFace) {
  struct Case {
    const char* weight;
    std::optional<std::string> system;
    Names expected;
  };
  const Names trailing = theme::trailing_font_names();
  const Case cases[] = {
      {"300", "system", {"outfit-300", "heebo-300", "system", "noto-emoji", "tk-emoji"}},
      {"500", "system", {"outfit-500", "heebo-500", "system", "noto-emoji", "tk-emoji"}},
      {"400", std::nullopt, {"outfit-400", "heebo-400", "noto-emoji", "tk-emoji"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weight);
    EXPECT_EQ(theme::font_fallback_list(c.weight, c.system, trailing), c.expected);
  }
}

// DejaVu stands in for a system face that carries emoji glyphs of its own.
tk::FontData system_face() {
  auto d = theme::load_system_font({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
  // A fatal assertion needs a function returning void, so this records the failure and goes on
  // with an empty font.
  if (!d) ADD_FAILURE() << "DejaVu Sans is not installed";
  return d ? *d : tk::FontData{};
}

TEST(SetFonts, EachScriptFindsItsFace) {
  tk::Fonts fonts(theme::font_definitions(system_face()));
  struct Case {
    const char* name;
    tk::FontId font;
    char32_t c;
    const char* face;
  };
  // In the U+2615 case plain list order would give another answer: "system" stands ahead of
  // "noto-emoji", yet the emoji face has to win.
  const Case cases[] = {
      {"Latin", tk::FontId::proportional(14), U'a', "outfit-300"},
      {"Hebrew", tk::FontId::proportional(14), U'\u05D0', "heebo-300"},
      {"Hebrew medium", theme::font_medium(14), U'\u05D0', "heebo-500"},
      {"Latin regular", theme::font_regular(14), U'Q', "outfit-400"},
      {"emoji above U+FFFF", tk::FontId::proportional(14), U'\U0001F600', "noto-emoji"},
      {"emoji the system face also has", tk::FontId::proportional(14), U'\u2615', "noto-emoji"},
      {"Cyrillic from the system face", tk::FontId::proportional(14), U'\u0416', "system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fonts.face_name_for(c.font, c.c), c.face);
  }
  EXPECT_TRUE(fonts.load_errors().empty());
}

TEST(SetFonts, WithoutASystemFaceTheFamiliesLackIt) {
  const auto d = theme::font_definitions(std::nullopt);
  EXPECT_EQ(d.families.at(tk::FontFamily::proportional()),
            (Names{"outfit-300", "heebo-300", "noto-emoji", "tk-emoji"}));
  EXPECT_FALSE(d.font_data.contains("system"));
  // The monospace family keeps the toolkit's own first face, and the emoji face comes straight
  // after it.
  const Names& mono = d.families.at(tk::FontFamily::monospace());
  ASSERT_GE(mono.size(), 2u);
  EXPECT_EQ(mono[1], "noto-emoji");
  EXPECT_EQ(mono[0], tk::FontDefinitions::defaults().families.at(tk::FontFamily::monospace())[0]);
  for (const char* name : {"outfit-300", "outfit-400", "outfit-500", "heebo-300", "heebo-400", "heebo-500"}) {
    EXPECT_TRUE(d.font_data.contains(name)) << name;
  }
  EXPECT_EQ(d.font_data.at("noto-emoji").bytes.size(), res::font_data(res::FontFace::NotoEmoji).size());
}

TEST(SystemFont, FirstCandidateThatReadsWholeWins) {
  const auto dir = std::filesystem::path(QUORB_BINARY_DIR) / "theme_fonts_test";
  std::filesystem::create_directories(dir);
  const auto stub = dir / "stub.ttf";
  std::ofstream(stub) << "tiny";  // shorter than any font file
  const std::filesystem::path real = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // The first path does not exist and the second opens but holds four bytes, so loading must pass
  // over both. The same list without the real font yields nothing.
  auto got = theme::load_system_font({dir / "missing.ttf", stub, real});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->bytes.size(), std::filesystem::file_size(real));
  EXPECT_FALSE(theme::load_system_font({dir / "missing.ttf", stub}));
  EXPECT_FALSE(theme::load_system_font({}));
}

TEST(SystemFont, CandidatesAreOutlineFontFiles) {
  for (const auto& p : theme::system_font_candidates()) {
    // The extension keeps the case of the file name, which is why ".TTF" is listed separately.
    const auto ext = p.extension().string();
    EXPECT_TRUE(ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".TTF") << p;
  }
}

}  // namespace

namespace {

TEST(SetFonts, InstallsTheNamedFamiliesInTheContext) {
  tk::Context ctx;
  theme::set_fonts(ctx);
  // Both characters are expected from faces registered even without a system font, so the result
  // does not depend on what the machine has installed.
  EXPECT_EQ(ctx.fonts().face_name_for(theme::font_regular(15), U'\u05E9'), "heebo-400");
  EXPECT_EQ(ctx.fonts().face_name_for(tk::FontId::proportional(15), U'\U0001F600'), "noto-emoji");
}

}  // namespace
