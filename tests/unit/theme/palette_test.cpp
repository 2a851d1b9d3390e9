/*
 * Pins the dark and light palettes value by value, so that a changed colour or a shifted slot
 * fails a test. Colours are packed into single numbers and compared with the tables by slot index;
 * a few named fields are then tied to their index.
 */
#include "theme/palette.hpp"

#include <gtest/gtest.h>

namespace {

std::uint32_t bytes(tk::Color32 c) {
  // Red goes in the top byte and alpha in the lowest: F2, D6, 33 and FF give 0xF2D633FF. Widening
  // before the shift keeps a red above 0x7F out of a signed int's sign bit.
  return (std::uint32_t(c.r()) << 24) | (std::uint32_t(c.g()) << 16) | (std::uint32_t(c.b()) << 8) | c.a();
}

// R G B A per slot, as the theme's table gives them.
constexpr std::uint32_t kDark[21] = {
    0x121212FF, 0x13131313, 0x1D1D1DFF, 0x12121212, 0x161616FF, 0x0D0D0D0D, 0x232323FF,
    0xECECECFF, 0x9A9A9AFF, 0x6A6A6AFF, 0xF2D633FF, 0x3FD77FFF, 0xFF5B54FF, 0x4C9DFFFF,
    0xF5F5F5FF, 0x121212FF, 0x2A2A2AFF, 0x00000066, 0x1F1F1F1F, 0x24242424, 0x5C5C5CFF,
};
constexpr std::uint32_t kLight[21] = {
    0xF3F3F1FF, 0x0000001C, 0xFFFFFFFF, 0x00000014, 0xF6F6F4FF, 0x0000000D, 0xE9E9E6FF,
    0x161616FF, 0x5D5D5DFF, 0x8A8A8AFF, 0xD9B600FF, 0x1FA85AFF, 0xE0443DFF, 0x2F7FE0FF,
    0x161616FF, 0xF5F5F5FF, 0xE2E2DEFF, 0x00000014, 0x00000029, 0x0000002E, 0xB5B5B5FF,
};

TEST(Palette, BothThemesHoldTheirTwentyOneColoursInSlotOrder) {
  struct Case {
    const char* name;
    theme::Palette palette;
    const std::uint32_t* expected;
    bool dark;
  };
  const Case cases[] = {{"dark", theme::Palette::dark(), kDark, true},
                        {"light", theme::Palette::light(), kLight, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.palette.is_dark, c.dark);
    const auto slots = c.palette.slots();
    // The index also runs over the 21-entry tables, so a new slot needs an entry in both.
    for (std::size_t i = 0; i < theme::Palette::kSlots; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(bytes(slots[i]), c.expected[i]);
    }
  }
  EXPECT_EQ(theme::Palette::of(true).slots(), theme::Palette::dark().slots());
  EXPECT_EQ(theme::Palette::of(false).slots(), theme::Palette::light().slots());
}

TEST(Palette, NamedSlotsSitWhereTheScreensReadThem) {
  const auto d = theme::Palette::dark();
  // These four values occur once each in the dark table, so a field bound to the wrong slot cannot
  // match by chance.
  EXPECT_EQ(bytes(d.hover), kDark[16]);
  EXPECT_EQ(bytes(d.link), kDark[13]);
  EXPECT_EQ(bytes(d.offline), kDark[20]);
  EXPECT_EQ(bytes(d.card), kDark[4]);
}

}  // namespace
