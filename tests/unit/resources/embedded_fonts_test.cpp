#include "resources/embedded_fonts.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each embedded face is a whole TrueType file: sfnt version 1.0 and a table directory that
// fits inside the bytes (a truncated or misplaced .incbin would fail here).
TEST(EmbeddedFonts, EveryFaceIsACompleteTrueTypeFile) {
  for (res::FontFace face : res::kAllFontFaces) {
    SCOPED_TRACE(std::string(res::font_file_name(face)));
    auto bytes = res::font_data(face);
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(0, std::memcmp(bytes.data(), "\x00\x01\x00\x00", 4));
    const unsigned tables = (bytes[4] << 8) | bytes[5];
    ASSERT_GT(tables, 0u);
    ASSERT_LE(12u + 16u * tables, bytes.size());
    for (unsigned i = 0; i < tables; ++i) {
      const std::uint8_t* rec = bytes.data() + 12 + 16 * i;
      auto be32 = [](const std::uint8_t* p) {
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
      };
      const std::uint64_t offset = be32(rec + 8), length = be32(rec + 12);
      EXPECT_LE(offset + length, bytes.size()) << "table " << i;
    }
  }
}

TEST(EmbeddedFonts, FacesAreDistinct) {
  EXPECT_NE(res::font_data(res::FontFace::HeeboRegular).data(),
            res::font_data(res::FontFace::OutfitRegular).data());
  EXPECT_NE(res::font_data(res::FontFace::HeeboRegular).size(),
            res::font_data(res::FontFace::NotoEmoji).size());
}

}  // namespace
