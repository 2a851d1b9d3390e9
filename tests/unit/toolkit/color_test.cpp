/*
 * Checks colour arithmetic and the border shape built from it. Colours are compared both with
 * their channels multiplied by alpha and in straight form, and the border test verifies that the
 * stroke stays within the given rectangle.
 */
#include "toolkit/color.hpp"

#include <gtest/gtest.h>

#include "toolkit/painter.hpp"

namespace {

using Bytes = std::array<std::uint8_t, 4>;

TEST(Color32, PremultipliedForms) {
  struct Case {
    const char* name;
    tk::Color32 color;
    Bytes premultiplied;
    Bytes straight;
  };
  // In the half red row 255 * 128 / 255 gives 128, and dividing by alpha gives 255 back. In the
  // last row 200 * 255 / 100 is 510, which has to stop at 255. Alpha 0 has nothing to divide by
  // and yields zeros.
  const Case cases[] = {
      {"white at 0x13", tk::Color32::from_white_alpha(0x13), {0x13, 0x13, 0x13, 0x13}, {255, 255, 255, 0x13}},
      {"black at 0x1C", tk::Color32::from_black_alpha(0x1C), {0, 0, 0, 0x1C}, {0, 0, 0, 0x1C}},
      {"opaque", tk::Color32::from_rgb(0x4C, 0x9D, 0xFF), {0x4C, 0x9D, 0xFF, 255}, {0x4C, 0x9D, 0xFF, 255}},
      {"unmultiplied half red",
       tk::Color32::from_rgba_unmultiplied(255, 0, 0, 128),
       {128, 0, 0, 128},
       {255, 0, 0, 128}},
      {"transparent", tk::Color32::kTransparent, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"unsound premultiplied clamps",
       tk::Color32::from_rgba_premultiplied(200, 0, 0, 100),
       {200, 0, 0, 100},
       {255, 0, 0, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.color.to_array(), c.premultiplied);
    EXPECT_EQ(c.color.to_straight(), c.straight);
  }
}

TEST(Color32, MultiplyFadesEveryChannel) {
  // Alpha fades with the colours: 255 * 0.5 is 127.5, expected as 128. Factors outside 0 to 1 act
  // like the nearest bound.
  EXPECT_EQ(tk::Color32::from_rgb(200, 100, 0).multiply(0.5f).to_array(), (Bytes{100, 50, 0, 128}));
  EXPECT_EQ(tk::Color32::kWhite.multiply(2.0f), tk::Color32::kWhite);
  EXPECT_EQ(tk::Color32::kWhite.multiply(-1.0f), tk::Color32::kTransparent);
}

TEST(BorderInside, InsetsByHalfAPointAndNeverRoundsBelowZero) {
  const tk::Rect r{{10, 10}, {50, 30}};
  struct Case {
    float rounding;
    float expected;
  };
  // The radius shrinks with the inset, so 10 becomes 9.5, while 0.3 would become -0.2 and is held
  // at 0. NaN must also end as 0.
  const Case cases[] = {{10.0f, 9.5f}, {0.3f, 0.0f}, {0.0f, 0.0f}, {std::nanf(""), 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rounding);
    const auto s = tk::border_inside(r, c.rounding, tk::Color32::kBlack);
    EXPECT_EQ(s.rect, (tk::Rect{{10.5f, 10.5f}, {49.5f, 29.5f}}));
    EXPECT_FLOAT_EQ(s.rounding, c.expected);
    EXPECT_EQ(s.stroke, (tk::Stroke{1.0f, tk::Color32::kBlack}));
    EXPECT_TRUE(s.fill.is_transparent());
  }
}

}  // namespace
