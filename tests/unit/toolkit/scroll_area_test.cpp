/*
 * Runs a scroll area through headless frames and checks the offset it reports after wheel input,
 * added rows and requests to show a rectangle. List draws the same area under one id on each frame
 * and keeps the returned output and the row rectangles, so a test changes a field, runs a frame
 * and reads the result. The tests run a few frames before sending input, so the area has been laid
 * out by the time the input arrives.
 */
#include "toolkit/scroll_area.hpp"

#include <gtest/gtest.h>

#include "frame_driver.hpp"

namespace {

using tktest::FrameDriver;

// A 200-point-high scroll area at the top of the screen holding `rows` rows of 20 points.
struct List {
  int rows = 30;
  bool stick = false;
  // Stays set until a test replaces it, so the request is made again on each draw.
  std::optional<tk::Rect> scroll_to;
  tk::ScrollOutput out;
  std::vector<tk::Rect> row_rects;
  void draw(tk::Ui& ui) {
    tk::ScrollArea area(tk::Id("list"));
    area.max_height(200).auto_shrink(false).stick_to_bottom(stick);
    if (scroll_to) area.scroll_to_rect(*scroll_to, 0.0f);
    // Without this, row_rects[0] would still be the first row of the first frame drawn.
    row_rects.clear();
    out = area.show(ui, [&](tk::Ui& inner) {
      for (int i = 0; i < rows; ++i) row_rects.push_back(inner.allocate_space({inner.available_width(), 20}));
    });
  }
};

TEST(ScrollArea, WheelScrollsWithinTheContent) {
  struct Case {
    float wheel;
    float expected;
  };
  // The furthest offset is 600 - 200 = 400, and a negative wheel raises the offset: -50 gives 50,
  // while the two huge values stop at 400 and 0.
  const Case cases[] = {{-50, 50}, {-10000, 400}, {10000, 0}};  // 600 of content in 200 of view
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wheel);
    FrameDriver d;
    List l;
    auto draw = [&](tk::Ui& ui) { l.draw(ui); };
    d.move({100, 100});
    for (int i = 0; i < 3; ++i) d.frame_ui(draw);
    d.wheel(c.wheel);
    d.frame_ui(draw);
    EXPECT_FLOAT_EQ(l.out.offset.y, c.expected);
    EXPECT_FLOAT_EQ(l.out.content_size.y, 600);
    // The rows are compared after one more frame, which starts out with the new offset.
    d.frame_ui(draw);
    EXPECT_FLOAT_EQ(l.row_rects[0].min.y, -c.expected) << "the content moves up by the offset";
  }
}

TEST(ScrollArea, WheelOutsideTheAreaDoesNothing) {
  FrameDriver d;
  List l;
  auto draw = [&](tk::Ui& ui) { l.draw(ui); };
  // The view ends at y 200, so this point is well below it.
  d.move({100, 400});
  for (int i = 0; i < 3; ++i) d.frame_ui(draw);
  d.wheel(-50);
  d.frame_ui(draw);
  EXPECT_FLOAT_EQ(l.out.offset.y, 0);
}

TEST(ScrollArea, StickToBottomFollowsNewRowsOnlyWhileAtTheEnd) {
  FrameDriver d;
  List l;
  l.stick = true;
  auto draw = [&](tk::Ui& ui) { l.draw(ui); };
  d.move({100, 100});
  for (int i = 0; i < 3; ++i) d.frame_ui(draw);
  EXPECT_FLOAT_EQ(l.out.offset.y, 400);
  // 31 rows make 620 of content, which moves the end from 400 to 420.
  l.rows = 31;
  d.frame_ui(draw);
  d.frame_ui(draw);
  EXPECT_FLOAT_EQ(l.out.offset.y, 420);
  d.wheel(100);  // the user scrolls up: no longer following
  d.frame_ui(draw);
  l.rows = 32;
  d.frame_ui(draw);
  d.frame_ui(draw);
  // 420 - 100 = 320. Had the area still followed, 32 rows would have put it at 440.
  EXPECT_FLOAT_EQ(l.out.offset.y, 320);
}

TEST(ScrollArea, ScrollToRectBringsItIntoView) {
  FrameDriver d;
  List l;
  auto draw = [&](tk::Ui& ui) { l.draw(ui); };
  for (int i = 0; i < 2; ++i) d.frame_ui(draw);
  l.scroll_to = tk::Rect({0, 500}, {100, 520});
  d.frame_ui(draw);
  EXPECT_FLOAT_EQ(l.out.offset.y, 400);  // clamped at the end
  l.scroll_to = tk::Rect({0, 100}, {100, 120});
  d.frame_ui(draw);
  EXPECT_FLOAT_EQ(l.out.offset.y, 100);
  // At offset 100 the view covers 100 to 300, so 150 to 170 already lies inside it.
  l.scroll_to = tk::Rect({0, 150}, {100, 170});  // already visible: stays
  d.frame_ui(draw);
  EXPECT_FLOAT_EQ(l.out.offset.y, 100);
}

TEST(ScrollArea, RowsScrolledOutOfViewAreNotHovered) {
  FrameDriver d;
  tk::Response hidden_row;
  auto draw = [&](tk::Ui& ui) {
    tk::ScrollArea(tk::Id("list")).max_height(100).auto_shrink(false).show(ui, [&](tk::Ui& inner) {
      // The filler is taller than the 100-point view and puts the row at about y 150 to 170, where
      // the pointer at 160 would hit it if hidden parts took input.
      inner.allocate_space({100, 150});
      hidden_row = inner.interact(inner.allocate_space({100, 20}), tk::Id("row"), tk::Sense::click_only());
    });
  };
  d.move({50, 160});  // over where the row would be, below the area's bottom
  for (int i = 0; i < 3; ++i) d.frame_ui(draw);
  EXPECT_FALSE(hidden_row.hovered);
  EXPECT_FALSE(hidden_row.contains_pointer);
}

}  // namespace
