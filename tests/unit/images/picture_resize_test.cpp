/*
 * Pins down the numbers that fitting, resizing and cropping must produce. Sources are painted in
 * memory with values that can be worked out by hand, go through one images function, and are read
 * back with samples::pixel. The two resamplers share a signature, so tests that hold for both loop
 * over their addresses.
 */
#include "images/picture_resize.hpp"

#include <gtest/gtest.h>

#include "picture_samples.hpp"

namespace {

using images::PixelSize;
using samples::Rgba;

TEST(PictureResize, FitWithinShrinksOnlyAndKeepsSidesAtLeastOne) {
  // 333 x 1000 at 100 gives a width of 33.3, so 33. 1 x 5000 at 128 gives about 0.03, which is
  // raised to 1 because a side of zero would leave no picture.
  const struct {
    PixelSize picture;
    std::uint32_t size;
    PixelSize want;
  } cases[] = {
      {{4000, 3000}, 1024, {1024, 768}}, {{600, 400}, 1024, {600, 400}},     {{1, 5000}, 128, {1, 128}},
      {{5000, 1}, 128, {128, 1}},        {{1024, 1024}, 1024, {1024, 1024}}, {{1025, 1}, 1024, {1024, 1}},
      {{3000, 4000}, 128, {96, 128}},    {{333, 1000}, 100, {33, 100}},      {{2048, 2048}, 96, {96, 96}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture.width << "x" << c.picture.height << " at " << c.size);
    EXPECT_EQ(images::fit_within(c.picture, c.size), c.want);
  }
}

TEST(PictureResize, FitPictureGivesTheFittedSizeAndLeavesSmallOnesAlone) {
  const auto big = images::fit_picture(samples::solid(400, 300, {10, 20, 30, 255}), 128);
  EXPECT_EQ(big.width, 128u);
  EXPECT_EQ(big.height, 96u);
  EXPECT_EQ(big.rgba.size(), 128u * 96u * 4u);
  const auto small = samples::make_picture(3, 2, [](auto x, auto y) {
    return Rgba{std::uint8_t(x), std::uint8_t(y), 0, 255};
  });
  // 3 x 2 is already within 128, so the bytes must come back unchanged rather than resampled or
  // enlarged.
  EXPECT_EQ(images::fit_picture(small, 128).rgba, small.rgba);
}

TEST(PictureResize, AreaAverageWeighsPartialCoverage) {
  // Three columns into two: each output takes one whole source pixel and half of the middle one.
  const auto row = samples::make_picture(3, 1, [](auto x, auto) {
    const std::uint8_t v[] = {0, 90, 180};
    return Rgba{v[x], v[x], v[x], 255};
  });
  const auto out = images::resize_area(row, {2, 1});
  // Each output spans 1.5 source columns: (0 * 1 + 90 * 0.5) / 1.5 = 30 and (90 * 0.5 + 180 * 1) /
  // 1.5 = 150.
  EXPECT_EQ(samples::pixel(out, 0, 0).r, 30);
  EXPECT_EQ(samples::pixel(out, 1, 0).r, 150);

  // Blocks of 2 x 2 average exactly.
  const auto blocks = samples::make_picture(4, 4, [](auto x, auto y) {
    return Rgba{std::uint8_t(x < 2 ? 200 : 0), std::uint8_t((x + y) % 2 ? 100 : 0), 0, 255};
  });
  const auto halved = images::resize_area(blocks, {2, 2});
  EXPECT_EQ(samples::pixel(halved, 0, 0).r, 200);
  EXPECT_EQ(samples::pixel(halved, 1, 1).r, 0);
  // Two of the four pixels in each block have green 100, so the average is 200 / 4 = 50.
  EXPECT_EQ(samples::pixel(halved, 0, 1).g, 50);
}

TEST(PictureResize, TransparentPixelsDoNotTintTheAverage) {
  // The green pixel is fully transparent. Averaging each channel on its own would mix in half of
  // its green; weighting by alpha leaves pure red. Alpha itself averages to 127.5, so the
  // tolerance accepts rounding either way.
  const auto edge = samples::make_picture(2, 1, [](auto x, auto) {
    return x == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 0};
  });
  for (auto* resize : {&images::resize_area, &images::resize_lanczos3}) {
    const auto out = resize(edge, {1, 1});
    const Rgba p = samples::pixel(out, 0, 0);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    EXPECT_NEAR(p.a, 128, 1);
  }
}

TEST(PictureResize, UniformPicturesStayUniformAtEverySize) {
  // Filter weights that do not add up to one would brighten or darken a flat colour, so exact
  // equality is asked for.
  const Rgba colour{12, 200, 99, 255};
  const struct {
    PixelSize from, to;
  } cases[] = {{{100, 100}, {256, 256}},
               {{300, 300}, {256, 256}},
               {{7, 3}, {2, 1}},
               {{1, 1}, {256, 256}},
               {{1000, 10}, {13, 7}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.width << "x" << c.from.height << " to " << c.to.width << "x"
                                    << c.to.height);
    const auto source = samples::solid(c.from.width, c.from.height, colour);
    for (auto* resize : {&images::resize_area, &images::resize_lanczos3}) {
      const auto out = resize(source, c.to);
      ASSERT_EQ(out.width, c.to.width);
      ASSERT_EQ(out.height, c.to.height);
      // Samples a coarse grid instead of each pixel. For sides below 5 the division gives 0, and
      // without the max the loop would never advance.
      for (std::uint32_t y = 0; y < out.height; y += std::max(1u, out.height / 5)) {
        for (std::uint32_t x = 0; x < out.width; x += std::max(1u, out.width / 5)) {
          const Rgba p = samples::pixel(out, x, y);
          ASSERT_EQ(p.r, colour.r);
          ASSERT_EQ(p.g, colour.g);
          ASSERT_EQ(p.b, colour.b);
          ASSERT_EQ(p.a, colour.a);
        }
      }
    }
  }
}

TEST(PictureResize, LanczosKeepsAnEdgeWhereItWas) {
  // Black left half, white right half, enlarged 4 times: the edge stays at the middle.
  const auto half = samples::make_picture(8, 1, [](auto x, auto) {
    const std::uint8_t v = x < 4 ? 0 : 255;
    return Rgba{v, v, v, 255};
  });
  const auto out = images::resize_lanczos3(half, {32, 1});
  // Source column 4 starts at output 4 * 4 = 16, so outputs 15 and 16 straddle the edge, while 4
  // and 27 lie well inside the halves. Bounds are used rather than exact values because a Lanczos
  // filter can ripple near an edge.
  EXPECT_LT(samples::pixel(out, 4, 0).r, 10);
  EXPECT_GT(samples::pixel(out, 27, 0).r, 245);
  EXPECT_LT(samples::pixel(out, 15, 0).r, samples::pixel(out, 16, 0).r);
}

TEST(PictureResize, CropTakesTheGivenRectangle) {
  const auto p = samples::make_picture(5, 4, [](auto x, auto y) {
    return Rgba{std::uint8_t(x), std::uint8_t(y), 0, 255};
  });
  const auto c = images::crop(p, 1, 2, {3, 2});
  ASSERT_EQ(c.width, 3u);
  ASSERT_EQ(c.height, 2u);
  EXPECT_EQ(samples::pixel(c, 0, 0).r, 1);
  EXPECT_EQ(samples::pixel(c, 0, 0).g, 2);
  // Each pixel stores its own coordinates, so output (2, 1) must read 1 + 2 = 3 and 2 + 1 = 3.
  EXPECT_EQ(samples::pixel(c, 2, 1).r, 3);
  EXPECT_EQ(samples::pixel(c, 2, 1).g, 3);
  EXPECT_TRUE(images::crop(p, 3, 0, {3, 1}).rgba.empty());  // would reach past the right edge
}

}  // namespace
