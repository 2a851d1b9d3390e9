// The icon painter against its shape tables: grid scaling and centring, arcs, the open and
// closed paths, which parts are filled, the slashed variants and the brand ring.

#include "ui/icons.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "toolkit/paint_record.hpp"

namespace {

using tk::Rect;
using tk::Vec2;
using ui::Icon;
using Kind = ui::IconPrimitive::Kind;

constexpr float kPi = std::numbers::pi_v<float>;

// Paints into a recorder instead of onto pixels, so the tests compare exact coordinates. The clip
// is unbounded, which keeps shapes outside the rectangle from being dropped unnoticed.
tk::PaintRecord paint(Icon icon, const Rect& rect, float stroke = 1.6f) {
  tk::PaintRecord rec;
  ui::paint_icon(tk::Painter(rec, Rect::everything()), icon, rect, tk::Color32::kWhite, stroke);
  return rec;
}

void expect_near(Vec2 got, Vec2 want, float tolerance = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
}

TEST(IconGrid, ShorterSideSetsTheUnitAndTheIconIsCentred) {
  const auto rec = paint(Icon::Plus, Rect({0, 0}, {40, 20}));
  const auto lines = rec.all<tk::PathShape>();
  ASSERT_EQ(lines.size(), 2u);
  // Unit 1.25, grid origin (10, 0): (8,3)-(8,13) lands at x 20 from y 3.75 to 16.25.
  expect_near(lines[0].points[0], {20, 3.75f});
  expect_near(lines[0].points[1], {20, 16.25f});
  // The second line, (3,8)-(13,8) on the grid, runs from 10 + 3 × 1.25 = 13.75 to 10 + 13 × 1.25 =
  // 26.25 at y 8 × 1.25 = 10.
  expect_near(lines[1].points[0], {13.75f, 10});
  expect_near(lines[1].points[1], {26.25f, 10});
  EXPECT_EQ(lines[0].stroke, (tk::Stroke{1.6f, tk::Color32::kWhite})) << "the stroke is not scaled";
}

TEST(IconGrid, AHeightThatIsNotANumberFallsBackToTheWidth) {
  // The grid is 16 units wide, so a width of 32 alone gives 2. A NaN must not win the choice of
  // the shorter side, or every coordinate would become NaN.
  EXPECT_EQ(ui::icon_unit(Rect({0, 0}, {32, NAN})), 2.0f);
  EXPECT_EQ(ui::icon_unit(Rect({0, 0}, {40, 20})), 1.25f);
  // With neither side usable there is no unit to fall back on, and nothing is painted.
  EXPECT_TRUE(paint(Icon::Plus, Rect({0, 0}, {NAN, NAN})).shapes().empty());
}

TEST(IconShapes, EveryIconDrawsAndOnlyDotsAreFilled) {
  // The cast below relies on the icons being numbered from 0 without gaps.
  for (int i = 0; i < ui::kIconCount; ++i) {
    SCOPED_TRACE(i);
    const auto icon = static_cast<Icon>(i);
    const auto& prims = ui::icon_primitives(icon);
    ASSERT_FALSE(prims.empty());
    const auto rec = paint(icon, Rect({0, 0}, {16, 16}));
    // Each table entry becomes exactly one painted shape, so an entry that the painter skips shows
    // up here.
    EXPECT_EQ(rec.shapes().size(), prims.size());
    for (const auto& p : rec.all<tk::PathShape>()) EXPECT_TRUE(p.fill.is_transparent());
    // The two conditions must differ: a circle is either filled or outlined, not both, and not
    // neither, which would be invisible.
    for (const auto& c : rec.all<tk::CircleShape>()) EXPECT_NE(!c.fill.is_transparent(), c.stroke.width > 0);
    for (const auto& p : prims) {
      for (const Vec2 v : p.points) {
        EXPECT_TRUE(v.x >= 0 && v.x <= 16 && v.y >= 0 && v.y <= 16) << v.x << "," << v.y;
      }
    }
  }
  // The smile is a path and does not appear among the circles, so the three are the face and then
  // the two eyes.
  const auto smiley = paint(Icon::Smiley, Rect({0, 0}, {16, 16})).all<tk::CircleShape>();
  ASSERT_EQ(smiley.size(), 3u);
  EXPECT_TRUE(smiley[0].fill.is_transparent()) << "the face is outlined";
  EXPECT_EQ(smiley[1].fill, tk::Color32::kWhite) << "the eyes are filled";
  EXPECT_TRUE(smiley[1].stroke.is_empty());
}

TEST(IconShapes, PathSizesAndClosure) {
  // An arc is laid out as 15 points, and the point counts below add these up with the single
  // points between them: 4 × 15 + 3 = 63 for the bubble. A different sampling of arcs changes most
  // of these numbers together.
  struct Case {
    Icon icon;
    std::size_t index;
    std::size_t points;
    bool closed;
  };
  const Case cases[] = {
      {Icon::Bubble, 0, 4 * 15 + 3, true},       // four arcs and three points, one closed path
      {Icon::Reply, 1, 2 + 15 + 1, false},       // points, an arc, a point: open
      {Icon::Headphones, 0, 1 + 15 + 1, false},  // the band
      {Icon::Headphones, 1, 60, true},           // a rounded box is four closed-up arcs
      {Icon::Mic, 0, 60, true},
      {Icon::Mic, 1, 15, false},
      {Icon::Gear, 0, 32, true},
      {Icon::Globe, 2, 15, false},  // a wave
      {Icon::Speaker, 0, 6, true},
      {Icon::Document, 1, 3, false},
      {Icon::Phone, 0, 13, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.icon) << "#" << c.index);
    const auto& prims = ui::icon_primitives(c.icon);
    ASSERT_LT(c.index, prims.size());
    EXPECT_EQ(prims[c.index].kind, Kind::Path);
    EXPECT_EQ(prims[c.index].points.size(), c.points);
    EXPECT_EQ(prims[c.index].closed, c.closed);
  }
}

TEST(IconShapes, ArcsRunFromTheirFirstAngleToTheLastEvenBackwards) {
  // The smile runs from the lower right (0.52) to the lower left (pi - 0.52).
  const auto& smile = ui::icon_primitives(Icon::Smiley)[1].points;
  // The y axis points down, so a positive sine lies below the centre (8, 7.9), which makes this
  // end the lower right one.
  expect_near(smile.front(), {8 + 3 * std::cos(0.52f), 7.9f + 3 * std::sin(0.52f)});
  expect_near(smile.back(), {8 + 3 * std::cos(kPi - 0.52f), 7.9f + 3 * std::sin(kPi - 0.52f)});
  // The microphone's cup goes from pi down to 0 through the bottom.
  const auto& cup = ui::icon_primitives(Icon::Mic)[1].points;
  expect_near(cup.front(), {8 - 4.7f, 7.6f});
  // Index 7 is the middle of the 15 points, halfway from pi to 0. At pi / 2 the cosine is 0 and
  // the sine 1, which is the lowest point; a cup drawn over the top would have y 7.6 - 4.7 here.
  expect_near(cup[7], {8, 7.6f + 4.7f});
  expect_near(cup.back(), {8 + 4.7f, 7.6f});
}

// The table's five-digit centres and angles put the arcs' ends within 0.15 of the tips.
TEST(IconShapes, TheMoonsArcsMeetAtItsTips) {
  const auto& moon = ui::icon_primitives(Icon::Moon);
  ASSERT_EQ(moon.size(), 2u);
  for (const auto& arc : moon) {
    for (const Vec2 end : {arc.points.front(), arc.points.back()}) {
      // Each end is measured against both tips and the nearer one counts, so the direction in
      // which an arc runs does not matter.
      const float to_top = (end - Vec2{6.5f, 2.5f}).length(), to_side = (end - Vec2{13.6f, 9.5f}).length();
      EXPECT_LT(std::min(to_top, to_side), 0.15f) << end.x << "," << end.y;
    }
  }
}

TEST(IconShapes, TheOffVariantsAreTheirIconPlusTheSlash) {
  for (const auto& [on, off] :
       {std::pair{Icon::Mic, Icon::MicOff}, std::pair{Icon::Headphones, Icon::HeadphonesOff}}) {
    SCOPED_TRACE(static_cast<int>(on));
    // A copy, so that adding the slash does not touch the table entry itself.
    auto expected = ui::icon_primitives(on);
    // The slash comes last, since the comparison covers order as well as content and later shapes
    // are painted on top.
    expected.push_back({Kind::Path, {{2.2f, 2.2f}, {13.8f, 13.8f}}, false, {}, 0});
    EXPECT_EQ(ui::icon_primitives(off), expected);
  }
}

TEST(BrandRing, FortyEightPointsTurnedSoTheLongAxisRisesToTheRight) {
  // The last two arguments are the cosine and sine of -35 degrees. Point 0 lies 11 units out on
  // the long axis, so at unit 2 it lands at (100 + 18.02, 50 - 12.62); the smaller y means higher
  // up.
  const auto pts = ui::logo_ring_points({100, 50}, 2, 0.819152f, -0.573576f);
  expect_near(pts[0], {100 + 2 * 0.819152f * 11, 50 - 2 * 0.573576f * 11});
  EXPECT_LT(pts[0].y, 50.0f);
  // Point 24 is half of the 48 further on and so lies opposite point 0.
  expect_near(pts[24], {100 - 2 * 0.819152f * 11, 50 + 2 * 0.573576f * 11});
  const auto unturned = ui::logo_ring_points({0, 0}, 1, 1, 0);
  // A quarter of the way round an unturned ring shows the short half-axis, 7 against 11 for the
  // long one.
  expect_near(unturned[12], {0, 7});

  tk::PaintRecord rec;
  // A size of 64 gives the unit 2 used above, so the first point must agree with the one computed
  // directly. The stroke grows with the size, unlike that of the icons.
  ui::paint_logo_ring(tk::Painter(rec, Rect::everything()), 100, 50, 64, tk::Color32::kWhite);
  const auto paths = rec.all<tk::PathShape>();
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].points.size(), 48u);
  EXPECT_TRUE(paths[0].closed);
  EXPECT_TRUE(paths[0].fill.is_transparent());
  EXPECT_FLOAT_EQ(paths[0].stroke.width, 6.4f);
  expect_near(paths[0].points[0], pts[0]);
}

}  // namespace
