#include "toolkit/painter.hpp"

#include <gtest/gtest.h>

#include "frame_driver.hpp"
#include "toolkit/context_impl.hpp"

namespace {

struct Recorder : tk::PaintSink {
  std::vector<std::pair<tk::Shape, tk::Rect>> shapes;
  void paint(const tk::Shape& s, const tk::Rect& clip) override { shapes.emplace_back(s, clip); }
};

TEST(Painter, RecordsShapesWithTheirClipRects) {
  tktest::FrameDriver d;
  Recorder rec;
  d.ctx().set_paint_recorder(&rec);
  d.frame_ui([](tk::Ui& ui) {
    ui.painter().rect_filled(tk::Rect({0, 0}, {10, 10}), 2, tk::Color32::kWhite);
    ui.painter_at(tk::Rect({5, 5}, {50, 50})).circle_filled({20, 20}, 4, tk::Color32::kBlack);
  });
  ASSERT_EQ(rec.shapes.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<tk::RectShape>(rec.shapes[0].first));
  EXPECT_EQ(rec.shapes[1].second, tk::Rect({5, 5}, {50, 50}));
}

// The shapes reach ImGui's draw lists as triangles, in the colours' straight form.
TEST(Painter, ShapesBecomeVerticesWithStraightAlpha) {
  struct Case {
    const char* name;
    tk::Shape shape;
  };
  const tk::Color32 half_white = tk::Color32::from_white_alpha(128);
  const Case cases[] = {
      {"rounded rect", tk::RectShape{tk::Rect({10, 10}, {60, 40}), 8, half_white, {}, 0}},
      {"stroke", tk::RectShape{tk::Rect({10, 10}, {60, 40}), 8, {}, tk::Stroke{1, half_white}, 0}},
      {"shadow", tk::RectShape{tk::Rect({10, 10}, {60, 40}), 10, half_white, {}, 20}},
      {"circle", tk::CircleShape{{30, 30}, 10, half_white, {}}},
      {"path", tk::PathShape{{{0, 0}, {10, 0}, {10, 10}}, true, half_white, tk::Stroke{1.5f, half_white}}},
      {"line", tk::LineShape{{0, 0}, {20, 20}, tk::Stroke{2, half_white}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tktest::FrameDriver d;
    d.frame_ui([&](tk::Ui& ui) { ui.painter().add(c.shape); });
    ImDrawData* data = tk::frame_draw_data(d.ctx());
    ASSERT_NE(data, nullptr);
    int vertices = 0;
    bool saw_straight_white = false;
    for (int l = 0; l < data->CmdListsCount; ++l) {
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
        ++vertices;
        if ((v.col & 0x00FFFFFF) == 0x00FFFFFF && (v.col >> 24) == 128) saw_straight_white = true;
      }
    }
    EXPECT_GT(vertices, 2);
    EXPECT_TRUE(saw_straight_white);
  }
}

TEST(Painter, NothingToDrawAddsNoVertices) {
  const tk::Shape cases[] = {
      tk::RectShape{tk::Rect({10, 10}, {60, 40}), 8, {}, {}, 0},
      tk::RectShape{tk::Rect({10, 10}, {60, 40}), 8, {}, {}, 20},
      tk::CircleShape{{30, 30}, 0, tk::Color32::kWhite, {}},
      tk::LineShape{{0, 0}, {20, 20}, tk::Stroke{0, tk::Color32::kWhite}},
      tk::PathShape{{{0, 0}}, false, {}, tk::Stroke{1, tk::Color32::kWhite}},
  };
  for (const auto& shape : cases) {
    tktest::FrameDriver d;
    d.frame_ui([&](tk::Ui& ui) { ui.painter().add(shape); });
    ImDrawData* data = tk::frame_draw_data(d.ctx());
    EXPECT_EQ(data->TotalVtxCount, 0);
  }
}

}  // namespace
