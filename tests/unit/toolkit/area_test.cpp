/*
 * Runs scripted frames without a window to check where areas and tooltips are placed, which layer
 * gets the pointer, and what each frame leaves for the next. Input queued on the driver goes in
 * with the next frame call, whose draw callback shows the areas again and overwrites the captured
 * responses, so an expectation reads the last frame drawn. An area's rectangle is recorded in the
 * context's memory when it is shown and looked up a frame later, which is why tests draw more than
 * once before they press or compare.
 */
#include <gtest/gtest.h>

#include "frame_driver.hpp"
#include "toolkit/area.hpp"
#include "toolkit/paint_record.hpp"

namespace {

using tktest::FrameDriver;

// Two areas with a widget each, overlapping at (150, 150).
struct TwoAreas {
  // The first area covers (100, 100) to (200, 200) and the second (120, 120) to (220, 220). They
  // share the square from 120 to 200, and each keeps a strip of its own where only it can be hit.
  tk::Order first_order;
  tk::Order second_order;
  tk::Response first, second;

  void draw(tk::Context& c) {
    auto widget = [](tk::Ui& ui, const char* key) {
      return ui.interact(ui.allocate_space({100, 100}), tk::Id(key), tk::Sense::click_only());
    };
    tk::Area(tk::Id("a1")).order(first_order).fixed_pos({100, 100}).show(c, [&](tk::Ui& ui) {
      first = widget(ui, "w1");
    });
    tk::Area(tk::Id("a2")).order(second_order).fixed_pos({120, 120}).show(c, [&](tk::Ui& ui) {
      second = widget(ui, "w2");
    });
  }
};

// The first area is drawn before the second in every row, so the first two rows differ only in
// which of them has the higher layer. If drawing order decided, both would have the same winner.
TEST(Area, HigherLayerTakesThePointerWhateverTheDrawingOrder) {
  struct Case {
    const char* name;
    tk::Order first, second;
    bool first_wins;
  };
  const Case cases[] = {
      {"foreground drawn first", tk::Order::Foreground, tk::Order::Middle, true},
      {"foreground drawn last", tk::Order::Middle, tk::Order::Foreground, false},
      {"tooltip over foreground", tk::Order::Tooltip, tk::Order::Foreground, true},
      {"background under middle", tk::Order::Background, tk::Order::Middle, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameDriver d;
    TwoAreas t{c.first, c.second, {}, {}};
    d.move({150, 150});
    for (int i = 0; i < 3; ++i) d.frame([&](tk::Context& ctx) { t.draw(ctx); });
    EXPECT_EQ(t.first.hovered, c.first_wins);
    EXPECT_EQ(t.second.hovered, !c.first_wins);
    // Clicking the lower one's visible part does not lift it over the higher layer.
    d.move(c.first_wins ? tk::Vec2{210, 210} : tk::Vec2{105, 105});
    // The pointer is now on the strip only the lower area covers: (210, 210) lies past the first
    // area's edge at 200, and (105, 105) lies before the second one's start at 120. Move, press
    // and release each get a frame, and the click is read from the release frame.
    d.frame([&](tk::Context& ctx) { t.draw(ctx); });
    d.press();
    d.frame([&](tk::Context& ctx) { t.draw(ctx); });
    d.release();
    d.frame([&](tk::Context& ctx) { t.draw(ctx); });
    EXPECT_TRUE(c.first_wins ? t.second.clicked() : t.first.clicked());
    // Back in the overlap, the winner must be the same as before the click.
    d.move({150, 150});
    for (int i = 0; i < 3; ++i) d.frame([&](tk::Context& ctx) { t.draw(ctx); });
    EXPECT_EQ(t.first.hovered, c.first_wins);
  }
}

TEST(Area, PreviousFrameRectIsAbsentOnTheFirstFrameAndDroppedWhenNotShown) {
  FrameDriver d;
  std::vector<std::optional<tk::Rect>> seen;
  auto show = [&](tk::Context& c, bool open) {
    // The lookup has to come before the area is shown. It then returns what the previous frame
    // recorded, not the rectangle of the frame being drawn.
    seen.push_back(c.memory().area_rect(tk::Id("dialog")));
    if (!open) return;
    tk::Area(tk::Id("dialog")).order(tk::Order::Foreground).fixed_pos({50, 40}).show(c, [](tk::Ui& ui) {
      ui.allocate_space({420, 300});
    });
  };
  d.frame([&](tk::Context& c) { show(c, true); });
  d.frame([&](tk::Context& c) { show(c, true); });
  d.frame([&](tk::Context& c) { show(c, false); });
  d.frame([&](tk::Context& c) { show(c, true); });
  // Frame 1 finds nothing and frame 2 finds the first frame's rectangle, (50, 40) plus 420 by 300.
  // Frame 3 does not show the area but still sees the one from frame 2, and frame 4 finds nothing
  // because frame 3 left it out.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_FALSE(seen[0]);
  EXPECT_EQ(seen[1], tk::Rect({50, 40}, {470, 340}));
  EXPECT_TRUE(seen[2]);
  EXPECT_FALSE(seen[3]) << "a dialog opened again starts without a size";
}

TEST(Area, AnchoredAreaUsesItsPreviousSize) {
  FrameDriver d({800, 600});
  tk::Rect placed;
  // The anchor needs the area's size, which is known only once its contents have been laid out, so
  // the second frame is the one compared. Centred, x starts at (800 - 200) / 2 = 300; the bottom
  // is 600 - 86 = 514 and the top 514 - 30 = 484.
  for (int i = 0; i < 2; ++i) {
    d.frame([&](tk::Context& c) {
      tk::Area(tk::Id("toast"))
          .order(tk::Order::Tooltip)
          .anchor(tk::Align2::center_bottom(), {0, -86})
          .show(c, [&](tk::Ui& ui) {
            placed = ui.allocate_space({200, 30});
          });
    });
  }
  EXPECT_EQ(placed, tk::Rect({300, 484}, {500, 514}));
}

// The area has no widgets, so the click can only come from the response of the area itself, which
// its show call returns.
TEST(Area, BackgroundResponseSeesClicksOutsideContents) {
  FrameDriver d;
  tk::Response backdrop;
  auto draw = [&](tk::Context& c) {
    backdrop = tk::Area(tk::Id("backdrop"))
                   .fixed_pos({0, 0})
                   .fixed_size({800, 600})
                   .sense(tk::Sense::click_only())
                   .show(c, [](tk::Ui&) {});
  };
  d.move({400, 300});
  d.frame(draw);
  d.frame(draw);
  d.press();
  d.frame(draw);
  d.release();
  d.frame(draw);
  EXPECT_TRUE(backdrop.clicked());
}

// Both areas cover (150, 150) and the tip is in the tooltip layer, so the widget below is hovered
// only if the tip is left out of the hit test.
TEST(Area, NonInteractableAreaLetsThePointerThrough) {
  FrameDriver d;
  tk::Response below;
  auto draw = [&](tk::Context& c) {
    tk::Area(tk::Id("base")).fixed_pos({0, 0}).show(c, [&](tk::Ui& ui) {
      below = ui.interact(ui.allocate_space({300, 300}), tk::Id("below"), tk::Sense::click_only());
    });
    tk::Area(tk::Id("tip"))
        .order(tk::Order::Tooltip)
        .interactable(false)
        .fixed_pos({100, 100})
        .show(c, [](tk::Ui& ui) {
          ui.allocate_space({100, 100});
        });
  };
  d.move({150, 150});
  for (int i = 0; i < 3; ++i) d.frame(draw);
  EXPECT_TRUE(below.hovered);
}

}  // namespace

namespace {

TEST(Tooltip, SitsBesideThePointerAndStaysOnScreen) {
  struct Case {
    const char* name;
    tk::Vec2 pointer;
    bool left_of_pointer, above_pointer;
  };
  // With contents of 120 by 40 on an 800 by 600 screen, a pointer at x 780 would push the tooltip
  // to 900 and one at y 590 to 630, so each of those rows flips one axis.
  const Case cases[] = {
      {"room everywhere", {100, 100}, false, false},
      {"at the right edge", {780, 100}, true, false},
      {"at the bottom", {100, 590}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tktest::FrameDriver d({800, 600});
    auto draw = [&](tk::Context& ctx) {
      tk::show_tooltip_ui(ctx, tk::Id("tip"), [](tk::Ui& ui) { ui.allocate_space({120, 40}); });
    };
    d.move(c.pointer);
    for (int i = 0; i < 3; ++i) d.frame(draw);
    const auto r = d.ctx().memory().area_rect(tk::Id("tip"));
    ASSERT_TRUE(r);
    // A right edge at or before the pointer means the whole box is to its left; the bottom edge
    // tells the same for above.
    EXPECT_EQ(r->max.x <= c.pointer.x, c.left_of_pointer);
    EXPECT_EQ(r->max.y <= c.pointer.y, c.above_pointer);
    EXPECT_LE(r->max.x, 800);
    EXPECT_LE(r->max.y, 600);
  }
}

// After the frames the window runs for the move that shows it, the tooltip's box is where its
// contents are, also when it was flipped at the screen's edge.
TEST(Tooltip, BoxIsWhereItsContentsAreInTheFrameShown) {
  for (const tk::Vec2 pointer : {tk::Vec2{100, 100}, tk::Vec2{780, 100}, tk::Vec2{780, 590}}) {
    SCOPED_TRACE(pointer.x + pointer.y);
    tktest::FrameDriver d({800, 600});
    tk::PaintRecord record;
    d.ctx().set_paint_recorder(&record);
    std::optional<tk::Rect> content;
    auto draw = [&](tk::Context& ctx) {
      // Clearing at the start of each frame leaves only the shapes of the last frame the step ran,
      // the one that stays on screen.
      record.clear();
      tk::show_tooltip_ui(ctx, tk::Id("tip"), [&](tk::Ui& ui) { content = ui.allocate_space({120, 40}); });
    };
    d.move(pointer);
    const tk::FrameStep step = d.step(draw);
    EXPECT_TRUE(step.settled);
    EXPECT_FALSE(step.output.repaint_after) << "nothing left to draw";
    const auto boxes = record.all<tk::RectShape>();
    ASSERT_FALSE(boxes.empty());
    ASSERT_TRUE(content);
    // The last rectangle painted is taken as the tooltip's box. Both rectangles are axis-aligned,
    // so holding two opposite corners means holding all the contents.
    EXPECT_TRUE(boxes.back().rect.contains(content->min) && boxes.back().rect.contains(content->max))
        << "box " << boxes.back().rect.min.x << "," << boxes.back().rect.min.y << " contents "
        << content->min.x << "," << content->min.y;
  }
}

TEST(Spinner, KeepsTheFramesComing) {
  tktest::FrameDriver d;
  const auto out = d.frame_ui([](tk::Ui& ui) { tk::spinner(ui, 24, tk::Color32::kWhite); });
  // Zero asks for another frame at once. An empty value, meaning no repaint is wanted, would not
  // compare equal to it.
  EXPECT_EQ(out.repaint_after, 0.0);
}

}  // namespace
