// The shared widgets in headless frames: ids, clicks and cursors, the fills of each state, the
// tab and header geometry, and the shape helpers' exact shapes.

#include "ui/widgets.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "i18n/ui_language.hpp"
#include "richtext/translated_display.hpp"
#include "tests/support/screen_harness.hpp"
#include "theme/fonts.hpp"

namespace {

using screentest::Frames;
using tk::Rect;
using ui::WidgetKey;

// 160 by 40 with its centre at (180, 120), where the label is expected.
const Rect kButton({100, 100}, {260, 140});

TEST(WidgetIds, KeysDifferByEveryPartAndItsBoundaries) {
  // Both keys join to the letters "abc", so only the boundary between the parts can tell them
  // apart.
  EXPECT_NE(WidgetKey("a", "bc").id(), WidgetKey("ab", "c").id());
  EXPECT_NE(WidgetKey("acts", 1).id(), WidgetKey("acts", 2).id());
  EXPECT_NE(WidgetKey("acts", 1, 2).id(), WidgetKey("acts", 2, 1).id());
  EXPECT_EQ(WidgetKey("acts", 7).id(), tk::Id("acts", 7)) << "the toolkit's own hash of the parts";
  EXPECT_EQ(WidgetKey("rail", "srv", 12).text(), "rail/srv/12");
}

TEST(ClickableArea, RowsWithOneIdTextAndDifferentNumbersReactIndependently) {
  Frames f;
  bool first = false, second = false;
  auto draw = [&](tk::Ui& ui) {
    // Gathered with "or" because the callback runs in several frames during one click, and a plain
    // assignment would lose the click in the next frame.
    first |= ui::clickable_area_text_id(ui, Rect({0, 0}, {200, 40}), "acts", 1).clicked();
    second |= ui::clickable_area_text_id(ui, Rect({0, 40}, {200, 80}), "acts", 2).clicked();
  };
  f.frame_ui(draw);
  ASSERT_TRUE(f.click(WidgetKey("acts", 2), draw));
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(f.rect_of(WidgetKey("acts", 1)), Rect({0, 0}, {200, 40}));
}

TEST(ClickableArea, SameKeyTwiceInAFrameIsOneWidget) {
  Frames f;
  int focused = 0;
  // Both uses share the one widget's memory: focus given through one shows in both.
  auto draw = [&](tk::Ui& ui) {
    // Assigned by the first use and added to by the second, so the count starts afresh in each
    // frame and 2 means that both saw the focus.
    focused = ui::clickable_area(ui, Rect({0, 0}, {100, 40}), "same").has_focus;
    focused += ui::clickable_area(ui, Rect({0, 100}, {100, 140}), "same").has_focus;
  };
  f.frame_ui(draw);
  EXPECT_EQ(f.rect_of(WidgetKey("same")), Rect({0, 100}, {100, 140})) << "the later use's rectangle";
  f.key(tk::Key::Tab);
  f.frame_ui(draw);
  // Only the count of this last frame is checked, when the focus given by Tab is already in place
  // for the first use as well as the second.
  f.frame_ui(draw);
  EXPECT_EQ(focused, 2);
}

TEST(ClickableArea, HandCursorWhileHoveredAndEnterClicksWhenFocusedByTab) {
  Frames f;
  tk::Response r;
  bool clicked = false;
  auto draw = [&](tk::Ui& ui) {
    r = ui::clickable_area(ui, kButton, "area");
    clicked |= r.clicked();
  };
  f.frame_ui(draw);
  EXPECT_EQ(f.cursor(), tk::CursorIcon::Default);
  ASSERT_TRUE(f.hover(WidgetKey("area"), draw));
  EXPECT_TRUE(r.hovered);
  EXPECT_EQ(f.cursor(), tk::CursorIcon::PointingHand);
  EXPECT_TRUE(f.record().shapes().empty()) << "a clickable area paints nothing";

  ASSERT_TRUE(f.click(WidgetKey("area"), draw));
  EXPECT_FALSE(r.has_focus) << "a press leaves the keyboard focus where it was";
  f.key(tk::Key::Tab);
  f.frame_ui(draw);
  EXPECT_TRUE(r.has_focus) << "Tab reaches it";
  // The mouse click above has set it already, so it is cleared to leave Enter as the only possible
  // cause.
  clicked = false;
  // Takes the pointer off the area, so that the click can't be put down to hovering.
  f.move({600, 600});
  f.key(tk::Key::Enter);
  f.frame_ui(draw);
  EXPECT_TRUE(clicked) << "Enter on the focused area is a click";
}

TEST(PrimaryButton, DisabledPaintsShadowAndDimBodyButNeverClicksOrShowsTheHand) {
  Frames f;
  bool clicked = false;
  auto draw = [&](tk::Ui& ui) {
    clicked |= ui::primary_button(ui, kButton, "go", "Send", f.palette(), false);
  };
  f.frame_ui(draw);
  ASSERT_TRUE(f.hover(WidgetKey("go"), draw));
  EXPECT_NE(f.cursor(), tk::CursorIcon::PointingHand);
  const auto rects = f.record().all<tk::RectShape>();
  ASSERT_EQ(rects.size(), 2u);
  // The shadow comes first so that the body covers it. It has the button's size and lies 6 lower.
  EXPECT_EQ(rects[0].rect, kButton.translate({0, 6}));
  EXPECT_EQ(rects[0].blur, 20.0f);
  EXPECT_EQ(rects[0].fill, f.palette().shadow);
  EXPECT_EQ(rects[1].fill, ui::disabled_primary_fill(f.palette()));
  EXPECT_EQ(rects[1].rounding, 10.0f);
  // The pointer still rests on the button from the hover above, so this is a full press and
  // release over it.
  f.press();
  f.frame_ui(draw);
  f.release();
  f.frame_ui(draw);
  EXPECT_FALSE(clicked);
}

TEST(PrimaryButton, DisabledFillHalvesTheChannelsRoundingUpAtAlpha128) {
  theme::Palette p = theme::Palette::dark();
  p.primary = tk::Color32::from_rgb(255, 3, 0);
  // Halves are rounded up: 255 gives 127.5 and so 128, 3 gives 1.5 and so 2, and 0 stays 0. The
  // colour is premultiplied, so its channels are scaled along with the alpha of 128.
  EXPECT_EQ(ui::disabled_primary_fill(p), tk::Color32::from_rgba_premultiplied(128, 2, 0, 128));
}

TEST(PrimaryButton, FillByStateAndTheme) {
  struct Case {
    bool dark;
    bool hovered;
    // A function and not a fixed colour, because the expected fill may depend on the palette of
    // the theme under test.
    tk::Color32 (*fill)(const theme::Palette&);
  };
  const Case cases[] = {
      {true, true, [](const theme::Palette&) { return tk::Color32::kWhite; }},
      {false, true, [](const theme::Palette&) { return tk::Color32::kBlack; }},
      {true, false, [](const theme::Palette& p) { return p.primary; }},
      {false, false, [](const theme::Palette& p) { return p.primary; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dark " << c.dark << " hovered " << c.hovered);
    Frames f({1120, 760}, c.dark);
    bool clicked = false;
    auto draw = [&](tk::Ui& ui) {
      clicked |= ui::primary_button(ui, kButton, "go", "Send", f.palette(), true);
    };
    f.frame_ui(draw);
    if (c.hovered) {
      ASSERT_TRUE(f.hover(WidgetKey("go"), draw));
    }
    const auto rects = f.record().all<tk::RectShape>();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[1].fill, c.fill(f.palette()));
    // Checked both ways: the hand must show under the pointer and must be absent otherwise.
    EXPECT_EQ(f.cursor() == tk::CursorIcon::PointingHand, c.hovered);
    const auto label = f.record().text("Send");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->color, f.palette().on_primary);
    EXPECT_EQ(label->font, theme::font_regular(15));
    EXPECT_NEAR(label->rect.center().x, kButton.center().x, 0.5f);
    EXPECT_NEAR(label->rect.center().y, kButton.center().y, 0.5f);
  }
}

TEST(PrimaryButton, EnabledClickIsReportedOnTheReleaseFrame) {
  Frames f;
  int clicks = 0;
  auto draw = [&](tk::Ui& ui) {
    // Adds up over the frames of press and release; a total of 1 shows that only one of them
    // reported the click.
    clicks += ui::primary_button_keyed(ui, kButton, "go", 4, "Send", f.palette(), true);
  };
  f.frame_ui(draw);
  ASSERT_TRUE(f.click(WidgetKey("go", 4), draw));
  EXPECT_EQ(clicks, 1);
}

TEST(OutlineButton, HoverFillBorderAndTranslatedLabel) {
  Frames f;
  i18n::set_ui_hebrew(true);
  auto draw = [&](tk::Ui& ui) { ui::outline_button(ui, kButton, "cancel", "Cancel", f.palette()); };
  f.frame_ui(draw);
  auto rects = f.record().all<tk::RectShape>();
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].fill, f.palette().button);
  // The border is 1 wide and centred on its path, so moving the path in by half keeps the stroke
  // inside the button. The corner radius shrinks by the same half, to 9.5.
  EXPECT_EQ(rects[1].rect, kButton.shrink(0.5f));
  EXPECT_EQ(rects[1].rounding, 9.5f);
  EXPECT_EQ(rects[1].stroke, (tk::Stroke{1.0f, f.palette().border}));
  // Translated and put in display order, because the painted label is recorded as it is shown.
  const std::string shown = richtext::translated_visual("Cancel");
  EXPECT_NE(shown, "Cancel") << "the table has a Hebrew word for it";
  EXPECT_TRUE(f.record().text(shown));
  ASSERT_TRUE(f.hover(WidgetKey("cancel"), draw));
  // The earlier list is a copy from the frame before the hover, so it has to be taken again.
  rects = f.record().all<tk::RectShape>();
  EXPECT_EQ(rects[0].fill, f.palette().hover);
  i18n::set_ui_hebrew(false);
}

TEST(IconButton, HoverFillAndIconSquareCentred) {
  Frames f;
  // A square of 32 centred at (26, 26). The icon of 16 therefore covers 18 to 34, and its corner
  // points at 4 and 12 land on 22 and 30.
  const Rect r({10, 10}, {42, 42});
  auto draw = [&](tk::Ui& ui) {
    ui::icon_button(ui, r, "close", ui::Icon::Close, f.palette().text, f.palette().hover, 8, 16);
  };
  f.frame_ui(draw);
  EXPECT_TRUE(f.record().all<tk::RectShape>().empty()) << "no fill at rest";
  const auto lines = f.record().all<tk::PathShape>();
  ASSERT_EQ(lines.size(), 2u);
  // The close cross runs (4,4)-(12,12) of a 16-point square centred at (26,26).
  EXPECT_EQ(lines[0].points.front(), (tk::Vec2{22, 22}));
  EXPECT_EQ(lines[0].points.back(), (tk::Vec2{30, 30}));
  EXPECT_EQ(lines[0].stroke.width, 1.6f);
  ASSERT_TRUE(f.hover(WidgetKey("close"), draw));
  const auto fills = f.record().all<tk::RectShape>();
  // The fill appears only under the pointer and is the sole rectangle; the cross is made of paths.
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].rect, r);
  EXPECT_EQ(fills[0].rounding, 8.0f);
}

TEST(SegmentedTabs, SegmentsSplitTheInnerTrackAndEvenTheSelectedOneReportsClicks) {
  Frames f;
  std::optional<int> clicked;
  const Rect track({20, 20}, {228, 60});  // inner 200 wide: two segments of 98 and a gap of 4
  auto draw = [&](tk::Ui& ui) {
    // Keeps the last reported segment, since frames without a click return nothing and must not
    // wipe it.
    if (auto c = ui::segmented_tabs(ui, track, "tabs", "Guest", "Account", 0, f.palette())) clicked = c;
  };
  f.frame_ui(draw);
  // The track is inset by 4 on each side, leaving 24 to 224. The first segment ends at 24 + 98 =
  // 122, and after the gap of 4 the second runs from 126 to 224.
  EXPECT_EQ(f.rect_of(WidgetKey("tabs", 0)), Rect({24, 24}, {122, 56}));
  EXPECT_EQ(f.rect_of(WidgetKey("tabs", 1)), Rect({126, 24}, {224, 56}));
  const auto guest = f.record().text("Guest"), account = f.record().text("Account");
  ASSERT_TRUE(guest && account);
  EXPECT_EQ(guest->color, f.palette().text);
  EXPECT_EQ(account->color, f.palette().text_dim);

  ASSERT_TRUE(f.click(WidgetKey("tabs", 0), draw));
  EXPECT_EQ(clicked, 0);
  ASSERT_TRUE(f.click(WidgetKey("tabs", 1), draw));
  EXPECT_EQ(clicked, 1);
  // Segment 0 is still passed as selected, so the brighter text comes from the pointer resting
  // there after the click.
  EXPECT_EQ(f.record().text("Account")->color, f.palette().text) << "hovered";
}

TEST(SectionHeader, HeightGapCaptionAndPlacement) {
  struct Case {
    bool first;
    float gap;
    float height;
  };
  // Both heights are the gap plus a row of 22: 6 + 22 = 28 for the first header and 14 + 22 = 36
  // for a later one.
  for (const Case c : {Case{true, 6, 28}, Case{false, 14, 36}}) {
    SCOPED_TRACE(c.first);
    Frames f;
    Rect got, used;
    f.frame_ui([&](tk::Ui& ui) {
      // Starts the header away from the top, so that a position not counted from the current place
      // in the layout would show.
      ui.add_space(100);
      // The literal is split because a hex escape takes in as many hex digits as follow it, and
      // the "e" would become part of the last one.
      got = ui::section_header(ui, f.palette(),
                               "Stra\xc3\x9f"
                               "e channels",
                               c.first);
      used = ui.min_rect();
    });
    EXPECT_EQ(used.height(), c.height);
    EXPECT_EQ(got, Rect({0, 100 + c.gap}, {1120, 100 + c.height}));
    const auto caption = f.record().text("STRASSE CHANNELS");
    ASSERT_TRUE(caption) << "full upper-casing turns the sharp s into SS";
    // The returned rectangle starts below the gap, and the caption lies 2 under its top and 18
    // from the left.
    EXPECT_EQ(caption->rect.min, (tk::Vec2{18, 100 + c.gap + 2}));
    EXPECT_EQ(caption->color, f.palette().text_faint);
    EXPECT_EQ(caption->font, theme::font_medium(11.5f));
    EXPECT_EQ(caption->extra_letter_spacing, 0.7f);
  }
}

TEST(ShapeHelpers, OutlineInsetAndRounding) {
  struct Case {
    float rounding;
    float drawn;
  };
  // The drawn radius is the given one less half a point, but not below zero: 10 gives 9.5, while
  // 0.3 would give -0.2 and becomes 0. Not-a-number has to end as 0 too, and the check would catch
  // it otherwise, as it equals nothing.
  for (const Case c : {Case{0, 0}, Case{0.3f, 0}, Case{10, 9.5f}, Case{NAN, 0}}) {
    SCOPED_TRACE(c.rounding);
    tk::PaintRecord rec;
    ui::paint_outline_rect(tk::Painter(rec, Rect::everything()), Rect({0, 0}, {10, 10}), c.rounding,
                           tk::Color32::kWhite);
    const auto r = rec.all<tk::RectShape>();
    ASSERT_EQ(r.size(), 1u);
    // Half a point in on each side, so that the stroke of 1 stays within the 10 by 10 rectangle.
    EXPECT_EQ(r[0].rect, Rect({0.5f, 0.5f}, {9.5f, 9.5f}));
    EXPECT_EQ(r[0].rounding, c.drawn);
    EXPECT_TRUE(r[0].fill.is_transparent());
    EXPECT_EQ(r[0].stroke.width, 1.0f);
  }
}

TEST(ShapeHelpers, ButtonShadowAndCard) {
  const theme::Palette p = theme::Palette::light();
  // The last two arguments are the downward shift and the blur: the top moves from 0 to 6 and the
  // bottom from 20 to 26.
  const auto s = ui::button_shadow_shape(Rect({0, 0}, {50, 20}), 10, p, 6, 20);
  EXPECT_EQ(s.rect, Rect({0, 6}, {50, 26}));
  EXPECT_EQ(s.fill, p.shadow);
  EXPECT_EQ(s.blur, 20.0f);

  tk::PaintRecord rec;
  ui::paint_card_background(tk::Painter(rec, Rect::everything()), Rect({0, 0}, {50, 20}), p);
  const auto r = rec.all<tk::RectShape>();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].fill, p.card);
  EXPECT_EQ(r[0].rounding, 12.0f);
  EXPECT_EQ(r[1].stroke.color, p.card_border);
  // The border goes through the same half-point inset as other outlines, so the card's 12 becomes
  // 11.5.
  EXPECT_EQ(r[1].rounding, 11.5f);
}

// Returns the distinct x or y values in painting order. A grid repeats each column in every row,
// so duplicates are dropped to leave one number per column or row.
std::vector<float> dot_coords(const Rect& rect, bool x) {
  tk::PaintRecord rec;
  ui::paint_dot_grid(tk::Painter(rec, Rect::everything()), rect, theme::Palette::dark());
  std::vector<float> out;
  for (const auto& c : rec.all<tk::CircleShape>()) {
    EXPECT_EQ(c.radius, 1.0f);
    const float v = x ? c.center.x : c.center.y;
    if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  }
  return out;
}

TEST(ShapeHelpers, DotGridIsAnchoredToTheWindow) {
  struct Case {
    Rect rect;
    std::vector<float> xs, ys;
  };
  // Dots lie at 11 plus multiples of 22 in window coordinates, wherever the rectangle starts. The
  // first one belongs to the 22-wide cell holding the left edge: 30 is in the cell from 22 to 44,
  // so its dot is at 33, and -30 is in the cell from -44 to -22, so its dot is at -33, slightly
  // outside the rectangle. The far edge is exclusive, so a rectangle ending at 11 gets none.
  const Case cases[] = {
      {Rect({5, 5}, {60, 60}), {11, 33, 55}, {11, 33, 55}},
      {Rect({30, 5}, {60, 12}), {33, 55}, {11}},
      {Rect({-30, 0}, {0, 10}), {-33, -11}, {}},  // the bottom is not below the first row
      {Rect({0, 0}, {11, 11}), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rect.left() << "," << c.rect.top());
    const auto ys = dot_coords(c.rect, false);
    EXPECT_EQ(ys, c.ys);
    // Without rows no dot is painted, so there are no x values to compare, even where the case
    // lists the columns.
    if (!c.ys.empty()) {
      EXPECT_EQ(dot_coords(c.rect, true), c.xs);
    }
  }
}

}  // namespace
