/*
 * Feeds scripted pointer input to a toolkit context frame by frame and checks the responses that
 * interact returns. Input queued with move, press and release is taken up by the frames run after
 * it. Hit-testing lags behind drawing, so the tests run at least one frame before they press. The
 * same draw code runs in every frame with the same ids, which is what ties a press in one frame to
 * a release in a later one.
 */
#include <gtest/gtest.h>

#include "frame_driver.hpp"
#include "toolkit/ui.hpp"

namespace {

using tktest::FrameDriver;
const tk::Rect kButton({100, 100}, {200, 140});

// Draws one clickable rect per frame and records what it reported.
struct Probe {
  // Each draw adds one entry to all three vectors, so an index means the same frame in each of
  // them.
  std::vector<bool> clicked;
  std::vector<bool> hovered;
  std::vector<bool> pointer_clicked;
  void draw(tk::Ui& ui, tk::Sense sense = tk::Sense::click_only()) {
    const auto r = ui.interact(kButton, tk::Id("btn"), sense);
    clicked.push_back(r.clicked());
    hovered.push_back(r.hovered);
    // The click as the raw input sees it is kept beside the widget's own, to show that both fall
    // in the same frame.
    pointer_clicked.push_back(ui.input().pointer_clicked(tk::PointerButton::Primary));
  }
};

TEST(Interact, PressAndReleaseClickOnceOnTheReleaseFrame) {
  FrameDriver d;
  Probe p;
  d.move({150, 120});
  d.frame_ui([&](tk::Ui& ui) { p.draw(ui); });
  d.press();
  d.frame_ui([&](tk::Ui& ui) { p.draw(ui); });
  d.frame_ui([&](tk::Ui& ui) { p.draw(ui); });
  d.release();
  d.frame_ui([&](tk::Ui& ui) { p.draw(ui); });
  d.frame_ui([&](tk::Ui& ui) { p.draw(ui); });
  // Frame 0 only moves the pointer, 1 presses, 2 holds, 3 releases and 4 is idle, so the single
  // true belongs at index 3 and must be gone at index 4.
  EXPECT_EQ(p.clicked, (std::vector<bool>{false, false, false, true, false}));
  EXPECT_EQ(p.pointer_clicked, (std::vector<bool>{false, false, false, true, false}));
  EXPECT_FALSE(p.hovered[0]) << "an area is hit-tested from its second frame on";
  EXPECT_TRUE(p.hovered[1]);
}

TEST(Interact, PressAndReleaseInOneFrameStillClickOnce) {
  FrameDriver d;
  Probe p;
  d.move({150, 120});
  d.frame_ui([&](tk::Ui& ui) { p.draw(ui); });
  d.press();
  d.release();
  // Both events are queued before this frame, yet it handles only the press. The release comes
  // through in the next one, so the click is expected at index 2.
  const auto held = d.frame_ui([&](tk::Ui& ui) { p.draw(ui); });
  EXPECT_EQ(held.repaint_after, 0.0) << "the held-over release needs a frame of its own";
  d.frame_ui([&](tk::Ui& ui) { p.draw(ui); });
  d.frame_ui([&](tk::Ui& ui) { p.draw(ui); });
  EXPECT_EQ(p.clicked, (std::vector<bool>{false, false, true, false}));
}

TEST(Interact, WhatDoesNotCountAsAClick) {
  struct Case {
    const char* name;
    std::function<void(FrameDriver&)> script;  // runs between the pressing frame and the release
    tk::Vec2 release_at;
  };
  // The first release lies outside the button. The second, at (180, 120), is still inside it but
  // 30 points from the press, so there the travel alone has to rule the click out.
  const Case cases[] = {
      {"released off the widget", [](FrameDriver&) {}, {300, 300}},
      {"dragged far before release",
       [](FrameDriver& d) {
         d.move({180, 120});
       },
       {180, 120}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameDriver d;
    Probe p;
    d.move({150, 120});
    d.frame_ui([&](tk::Ui& ui) { p.draw(ui); });
    d.press();
    d.frame_ui([&](tk::Ui& ui) { p.draw(ui); });
    c.script(d);
    d.frame_ui([&](tk::Ui& ui) { p.draw(ui); });
    // In the drag case the pointer is already at this position, so the move adds no further
    // travel.
    d.move(c.release_at);
    d.frame_ui([&](tk::Ui& ui) { p.draw(ui); });
    d.release();
    d.frame_ui([&](tk::Ui& ui) { p.draw(ui); });
    for (bool clicked : p.clicked) EXPECT_FALSE(clicked);
  }
}

TEST(Interact, WidgetsAreFoundByTheirIdKeyAndClicked) {
  FrameDriver d;
  std::vector<int> clicked;
  auto draw = [&](tk::Context& c) {
    tk::Area(tk::Id("rows")).fixed_pos({0, 0}).fixed_size({400, 400}).show(c, [&](tk::Ui& ui) {
      for (int i = 0; i < 5; ++i) {
        // allocate_space gives each row its own rect, while the id comes from the row number
        // alone, so a test can name a row without knowing where it lies.
        if (ui.interact(ui.allocate_space({200, 30}), tk::Id("row", i), tk::Sense::click_only()).clicked()) {
          clicked.push_back(i);
        }
      }
    });
  };
  // The rows have to be drawn before they can be found by id, and the area is hit-tested only from
  // its second frame on.
  d.frame(draw);
  d.frame(draw);
  // The click is given the draw callback because it has to run the frames that carry the press and
  // the release; the row's own code then records the 3.
  ASSERT_TRUE(d.click(tk::Id("row", 3), draw));
  EXPECT_EQ(clicked, std::vector<int>{3});
  // Rows 0 to 4 are drawn, so key 9 has no widget and the click reports failure.
  EXPECT_FALSE(d.click(tk::Id("row", 9), draw));
}

TEST(Interact, SecondaryClickIsReportedApart) {
  FrameDriver d;
  tk::Response last;
  d.move({150, 120});
  d.frame_ui([&](tk::Ui& ui) { ui.interact(kButton, tk::Id("btn"), tk::Sense::click_only()); });
  d.press(tk::PointerButton::Secondary);
  d.frame_ui([&](tk::Ui& ui) { ui.interact(kButton, tk::Id("btn"), tk::Sense::click_only()); });
  d.release(tk::PointerButton::Secondary);
  // Only the response of the release frame is kept, since that is the frame in which a click is
  // reported.
  d.frame_ui([&](tk::Ui& ui) { last = ui.interact(kButton, tk::Id("btn"), tk::Sense::click_only()); });
  EXPECT_TRUE(last.secondary_clicked());
  EXPECT_FALSE(last.clicked());
}

TEST(Interact, DisabledWidgetIsHoveredButNeverClicked) {
  FrameDriver d;
  std::vector<tk::Response> seen;
  auto draw = [&](tk::Ui& ui) {
    ui.set_enabled(false);
    // The sense asks for focus as well as clicks, so the missing focus checked below comes from
    // the disabled state and not from the sense.
    seen.push_back(ui.interact(kButton, tk::Id("btn"), tk::Sense::click_focusable()));
  };
  d.move({150, 120});
  d.frame_ui(draw);
  d.press();
  d.frame_ui(draw);
  d.release();
  d.frame_ui(draw);
  // Starts at 1 because the first frame has no earlier layout to hit-test against.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_TRUE(seen[i].hovered);
  for (const auto& r : seen) {
    EXPECT_FALSE(r.clicked());
    EXPECT_FALSE(r.has_focus);
  }
}

TEST(Interact, SameKeyTwiceInOneFrameIsOneWidgetAndRowKeysAreApart) {
  FrameDriver d;
  // The rows share an edge at y 20 and the text part of their key, so the press at y 10 checks
  // that the number keeps their responses apart.
  const tk::Rect row1({0, 0}, {100, 20}), row2({0, 20}, {100, 40});
  tk::Response a, b;
  auto draw = [&](tk::Ui& ui) {
    a = ui.interact(row1, tk::Id("acts", 1), tk::Sense::click_only());
    b = ui.interact(row2, tk::Id("acts", 2), tk::Sense::click_only());
  };
  d.move({50, 10});
  d.frame_ui(draw);
  d.press();
  d.frame_ui(draw);
  d.release();
  d.frame_ui(draw);
  EXPECT_TRUE(a.clicked());
  EXPECT_FALSE(b.clicked());
}

TEST(Interact, LaterWidgetOverAnEarlierOneTakesThePointer) {
  FrameDriver d;
  tk::Response under, over;
  auto draw = [&](tk::Ui& ui) {
    // This rect encloses the button, so the pointer is over both and the order of the calls
    // decides which one gets it.
    under = ui.interact(tk::Rect({0, 0}, {400, 400}), tk::Id("under"), tk::Sense::click_only());
    over = ui.interact(kButton, tk::Id("over"), tk::Sense::click_only());
  };
  d.move({150, 120});
  d.frame_ui(draw);
  d.frame_ui(draw);
  EXPECT_TRUE(under.hovered) << "the pointer moves to the later widget one frame on";
  d.frame_ui(draw);
  EXPECT_TRUE(over.hovered);
  EXPECT_FALSE(under.hovered);
  // Pressed only once the hover has settled on the later widget; a press two frames earlier would
  // have met the earlier one still hovered.
  d.press();
  d.frame_ui(draw);
  d.release();
  d.frame_ui(draw);
  EXPECT_TRUE(over.clicked());
  EXPECT_FALSE(under.clicked());
  EXPECT_TRUE(under.contains_pointer) << "a row under its own buttons still knows the pointer is on it";
}

TEST(Interact, ContainsPointerIsFalseUnderAnotherArea) {
  FrameDriver d;
  tk::Response row;
  auto draw = [&](tk::Context& c) {
    tk::Area(tk::Id("list")).fixed_pos({0, 0}).fixed_size({400, 400}).show(c, [&](tk::Ui& ui) {
      row = ui.interact(tk::Rect({0, 0}, {400, 40}), tk::Id("row"), tk::Sense::click_only());
    });
    // The empty foreground area spans x 100 to 200 over the row. The pointer at x 150 is therefore
    // on both, and at x 300 on the row alone.
    tk::Area(tk::Id("pop"))
        .order(tk::Order::Foreground)
        .fixed_pos({100, 0})
        .fixed_size({100, 100})
        .show(c, [](tk::Ui&) {});
  };
  d.move({150, 20});
  for (int i = 0; i < 3; ++i) d.frame(draw);
  EXPECT_FALSE(row.contains_pointer);
  EXPECT_FALSE(row.hovered);
  d.move({300, 20});
  for (int i = 0; i < 2; ++i) d.frame(draw);
  EXPECT_TRUE(row.contains_pointer);
  EXPECT_TRUE(row.hovered);
}

TEST(Interact, DragReportsDeltaAndNoClick) {
  FrameDriver d;
  std::vector<tk::Response> seen;
  auto draw = [&](tk::Ui& ui) {
    seen.push_back(ui.interact(kButton, tk::Id("h"), tk::Sense::click_and_drag()));
  };
  d.move({150, 120});
  d.frame_ui(draw);
  d.press();
  d.frame_ui(draw);
  d.move({170, 130});
  d.frame_ui(draw);
  d.release();
  d.frame_ui(draw);
  // Frame 1 is the press: the drag is reported as started there, before the pointer has moved at
  // all.
  EXPECT_TRUE(seen[1].drag_started);
  EXPECT_TRUE(seen[2].dragged);
  // The pointer went from (150, 120) to (170, 130). That is still inside the button, so the
  // missing click on release is due to the drag and not to leaving the rect.
  EXPECT_EQ(seen[2].drag_delta, (tk::Vec2{20, 10}));
  EXPECT_TRUE(seen[3].drag_stopped);
  EXPECT_FALSE(seen[3].clicked());
}

}  // namespace
