/*
 * Draws shapes in test frames and checks the result, either as recorded shapes with clip rects or
 * as the vertices, indices and commands in ImGui's draw data. Tests that read draw data run a
 * frame through a FrameDriver first and then fetch the data through its context. The last two
 * tests rebuild triangles from the draw lists and sample points on a grid, comparing a rect shape
 * that has covered parts with the same shape without them. They share the helpers that turn a
 * shape into its triangles.
 */
#include "toolkit/painter.hpp"

#include <gtest/gtest.h>

#include "frame_driver.hpp"
#include "toolkit/context_impl.hpp"

namespace {

// Copies each shape and its clip rect as it is painted, so a test can look at them once the frame
// is over.
struct Recorder : tk::PaintSink {
  std::vector<std::pair<tk::Shape, tk::Rect>> shapes;
  void paint(const tk::Shape& s, const tk::Rect& clip) override { shapes.emplace_back(s, clip); }
};

TEST(Painter, RecordsShapesWithTheirClipRects) {
  tktest::FrameDriver d;
  Recorder rec;
  // Set before the frame runs, since shapes reach the recorder while they are painted.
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
  // Half transparent on purpose: at full alpha, straight and premultiplied colours would look the
  // same.
  const tk::Color32 half_white = tk::Color32::from_white_alpha(128);
  const Case cases[] = {
      {"rounded rect", tk::RectShape{tk::Rect({10, 10}, {60, 40}), 8, half_white, {}, 0}},
      {"stroke", tk::RectShape{tk::Rect({10, 10}, {60, 40}), 8, {}, tk::Stroke{1, half_white}, 0}},
      {"shadow", tk::RectShape{tk::Rect({10, 10}, {60, 40}), 10, half_white, {}, 20}},
      {"circle", tk::CircleShape{{30, 30}, 10, half_white, {}}},
      {"path", tk::PathShape{{{0, 0}, {10, 0}, {10, 10}}, true, half_white, tk::Stroke{1.5f, half_white}}},
      {"line", tk::LineShape{{0, 0}, {20, 20}, tk::Stroke{2, half_white}}},
      {"image",
       tk::ImageShape{tk::TextureId{7}, tk::Rect({0, 0}, {20, 20}), tk::Rect({0, 0}, {1, 1}), half_white, 0}},
      {"rounded image", tk::ImageShape{tk::TextureId{7}, tk::Rect({0, 0}, {20, 20}), tk::Rect({0, 0}, {1, 1}),
                                       half_white, 10}},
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
        // The packed colour has alpha in its top byte, so straight half white is 0x80FFFFFF. With
        // alpha multiplied into the channels it would be 0x80808080 and fail the first comparison.
        if ((v.col & 0x00FFFFFF) == 0x00FFFFFF && (v.col >> 24) == 128) saw_straight_white = true;
      }
    }
    // A triangle needs three vertices, so this asks for at least one.
    EXPECT_GT(vertices, 2);
    EXPECT_TRUE(saw_straight_white);
    if (std::holds_alternative<tk::ImageShape>(c.shape)) {
      bool on_texture = false;
      for (int l = 0; l < data->CmdListsCount; ++l) {
        for (const ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer) {
          // The element count matters: a command that switches to the texture but draws nothing
          // with it does not count.
          on_texture = on_texture || (cmd.TextureId == tk::to_im(tk::TextureId{7}) && cmd.ElemCount > 0);
        }
      }
      EXPECT_TRUE(on_texture);
    }
  }
}

TEST(Painter, NothingToDrawAddsNoVertices) {
  // Each shape lacks something different: fill and stroke, the same with a shadow size set, a
  // radius, a stroke width, or a second point for the path.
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
    // Zero can be asked for because the test frame draws nothing of its own.
    EXPECT_EQ(data->TotalVtxCount, 0);
  }
}

}  // namespace

namespace {

// 16-bit indices: a row with more glyph vertices than they can address still draws every glyph
// with indices that stay inside its draw command's vertices.
TEST(Painter, RowLongerThanSixteenBitIndicesDrawsWhole) {
  tktest::FrameDriver d;
  // At four vertices per glyph, 20000 glyphs need 80000, more than the 65536 that a 16-bit index
  // can address.
  const std::string text(20000, 'x');
  std::size_t glyph_quads = 0;
  d.frame_ui([&](tk::Ui& ui) {
    auto g = ui.ctx().layout(
        tk::LayoutJob::simple_singleline(text, tk::FontId::proportional(12), tk::Color32::kWhite));
    // A failed assert in here leaves only the lambda. glyph_quads then stays 0, and the assert
    // after the frame stops the test.
    ASSERT_EQ(g->rows.size(), 1u);
    // A quad is two triangles, which makes six indices.
    glyph_quads = g->rows[0].visuals.mesh.indices.size() / 6;
    ui.painter().galley({0, 0}, g, tk::Color32::kWhite);
  });
  ASSERT_GT(glyph_quads * 4, 65536u);
  ImDrawData* data = tk::frame_draw_data(d.ctx());
  std::size_t indices = 0;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      // Glyphs are drawn from the font texture, so commands on other textures are left out of the
      // count.
      if (cmd.TextureId != tk::to_im(d.ctx().font_texture())) continue;
      indices += cmd.ElemCount;
      for (unsigned k = 0; k + 2 < cmd.ElemCount; k += 3) {
        float xs[3];
        for (unsigned j = 0; j < 3; ++j) {
          // Indices count from the command's own vertex offset. Adding it is what lets 16-bit
          // values reach vertices past 65535.
          const unsigned v = cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + k + j)];
          // Checked before the vertex is read, so a bad index ends the test instead of reading
          // past the buffer.
          ASSERT_LT(v, static_cast<unsigned>(list->VtxBuffer.Size));
          xs[j] = list->VtxBuffer[static_cast<int>(v)].pos.x;
        }
        // A triangle of one glyph quad: wrapped indices would join far-apart glyphs.
        ASSERT_LT(std::max({xs[0], xs[1], xs[2]}) - std::min({xs[0], xs[1], xs[2]}), 30.0f) << k;
      }
    }
  }
  // Equality catches both glyphs dropped where the row is split and glyphs drawn twice there.
  EXPECT_EQ(indices, glyph_quads * 6);
}

}  // namespace

namespace {

TEST(Painter, LongPathsAreDrawnInPieces) {
  std::vector<tk::Vec2> circle;
  // The points run once round a circle of radius 200 without repeating the first, so the closed
  // variant has to join the ends itself.
  for (int i = 0; i < 30000; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / 30000.0f;
    circle.push_back({300 + 200 * std::cos(a), 300 + 200 * std::sin(a)});
  }
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed);
    tktest::FrameDriver d;
    d.frame_ui([&](tk::Ui& ui) {
      // The open path is only stroked, while the closed one is filled as well, so both ways of
      // splitting a long path are run.
      ui.painter().path(circle, closed, closed ? tk::Color32::kWhite : tk::Color32::kTransparent,
                        tk::Stroke{1.5f, tk::Color32::kWhite});
    });
    // Asks for more than one vertex per point of the path, which a path dropped for its length
    // could not give.
    EXPECT_GT(tk::frame_draw_data(d.ctx())->TotalVtxCount, 30000);
  }
}

}  // namespace

namespace {

struct Triangle {
  ImVec2 a, b, c;
  // A point is inside when it lies on the same side of all three edges. Either sign is accepted,
  // so the winding does not matter. A point exactly on an edge counts as inside, so two triangles
  // that share the edge both claim it.
  bool contains(ImVec2 p) const {
    auto side = [&](ImVec2 u, ImVec2 v) { return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x); };
    const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    // Twice the area. If all three corners coincide, every side value is 0 and the test below
    // would accept any point.
    if (std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) < 1e-4f)
      return false;  // covers nothing
    return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
  }
};

// Every triangle drawn, with its corners' colours.
struct Shaded {
  Triangle t;
  ImU32 ca, cb, cc;
  // The colour at a point inside, as the renderer interpolates it.
  ImVec4 at(ImVec2 p) const {
    const auto cross = [](ImVec2 u, ImVec2 v, ImVec2 w) { return (v.x - u.x) * (w.y - u.y) - (w.x - u.x) * (v.y - u.y); };
    // Twice the signed area, used as a divisor below, so call this only for triangles that passed
    // contains, which turns away those with almost no area.
    const float whole = cross(t.a, t.b, t.c);
    // Each weight is the share of the area opposite its corner: at corner a they are 1, 0 and 0,
    // and at the centroid a third each.
    const float wa = cross(p, t.b, t.c) / whole, wb = cross(t.a, p, t.c) / whole, wc = 1.0f - wa - wb;
    const ImVec4 a = ImGui::ColorConvertU32ToFloat4(ca), b = ImGui::ColorConvertU32ToFloat4(cb),
                 c = ImGui::ColorConvertU32ToFloat4(cc);
    return ImVec4(a.x * wa + b.x * wb + c.x * wc, a.y * wa + b.y * wb + c.y * wc, a.z * wa + b.z * wb + c.z * wc,
                  a.w * wa + b.w * wb + c.w * wc);
  }
};

// Draws the shape alone in a fresh driver. Positions and colours are copied out, so the result
// stays valid after the driver is gone.
std::vector<Shaded> shaded_triangles(const tk::RectShape& shape) {
  tktest::FrameDriver d;
  d.frame_ui([&](tk::Ui& ui) { ui.painter().add(shape); });
  std::vector<Shaded> out;
  ImDrawData* data = tk::frame_draw_data(d.ctx());
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      for (unsigned k = 0; k + 2 < cmd.ElemCount; k += 3) {
        // Resolves corner j of the triangle that starts at index k, through the command's index
        // and vertex offsets.
        auto at = [&](unsigned j) -> const ImDrawVert& {
          return list->VtxBuffer[static_cast<int>(cmd.VtxOffset +
                                                  list->IdxBuffer[static_cast<int>(cmd.IdxOffset + k + j)])];
        };
        out.push_back({{at(0).pos, at(1).pos, at(2).pos}, at(0).col, at(1).col, at(2).col});
      }
    }
  }
  return out;
}

// The triangles drawn in the shape's own colour at every corner: its solid part, without the
// soft edge.
std::vector<Triangle> solid_triangles(const tk::RectShape& shape) {
  // Converted to the packed form that vertices carry, so the corner colours can be compared
  // exactly.
  const ImU32 fill = tk::to_im(shape.fill);
  std::vector<Triangle> out;
  for (const Shaded& s : shaded_triangles(shape))
    if (s.ca == fill && s.cb == fill && s.cc == fill) out.push_back(s.t);
  return out;
}

// A fill or shadow told what the paint after it hides leaves those parts out and draws every
// other point as often as before: once, so a translucent shadow is not blended twice.
TEST(Painter, CoveredPartsOfAFillAreLeftOutAndTheRestIsDrawnAsBefore) {
  const tk::Rect card({16, 60}, {404, 344});
  // The panels lie inside the card with gaps of 12 between them, such as x 88 to 100, where the
  // fill still has to appear.
  const std::vector<tk::Rect> panels = {tk::Rect({28, 84}, {88, 320}), tk::Rect({100, 84}, {240, 320}),
                                        tk::Rect({252, 84}, {392, 320})};
  struct Case {
    const char* name;
    tk::RectShape shape;
  };
  const tk::Color32 grey = tk::Color32::from_rgb(40, 40, 40), shadow = tk::Color32::from_black_alpha(0x66);
  // The square fill's cover starts at x 0, left of the card's edge at 16, so it has to be cut to
  // the shape. The last cover has no area and must hide nothing.
  const Case cases[] = {
      {"rounded fill under panels", {card, 18.0f, grey, {}, 0.0f, panels}},
      {"square fill, a cover past its edge", {card, 0.0f, grey, {}, 0.0f, {tk::Rect({0, 100}, {200, 200})}}},
      {"shadow under the card", {card.translate({0, 18}), 18.0f, shadow, {}, 40.0f, {card.shrink(20)}}},
      {"empty cover", {card, 18.0f, grey, {}, 0.0f, {tk::Rect::nothing()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tk::RectShape whole = c.shape;
    // The same shape without covers is the reference for what should be drawn.
    whole.covered.clear();
    const auto before = solid_triangles(whole), after = solid_triangles(c.shape);
    // Cutting around covers may split triangles; this bounds how far their number may grow.
    EXPECT_LE(after.size(), before.size() * 3);
    int hidden = 0;
    // The odd fractions keep the samples off edges at whole coordinates, where a point would be
    // counted for both neighbouring triangles.
    for (float y = 20.17f; y < 400; y += 3.0f) {
      for (float x = 0.31f; x < 440; x += 3.0f) {
        const ImVec2 p(x, y);
        const auto count = [&](const std::vector<Triangle>& ts) {
          return std::ranges::count_if(ts, [&](const Triangle& t) { return t.contains(p); });
        };
        const bool in_cover = std::ranges::any_of(c.shape.covered, [&](const tk::Rect& r) {
          return r.is_positive() && r.contains({x, y});
        });
        if (in_cover) {
          // Counts covered points that the full shape did paint. Without it the test could pass
          // with covers that lie where nothing is drawn.
          hidden += count(before) > 0;
          EXPECT_EQ(count(after), 0) << x << "," << y;
        } else {
          // The counts are compared, not mere presence: pieces that overlap after the cut would
          // give 2 where the full shape gives 1.
          EXPECT_EQ(count(after), count(before)) << x << "," << y;
        }
      }
    }
    if (c.shape.covered.front().is_positive()) {
      EXPECT_GT(hidden, 0);
    }
  }
}

// A shadow under an opaque card leaves out its soft edge where the card covers it too, and shades
// every point that still shows exactly as before.
TEST(Painter, ACoveredShadowLeavesOutItsHiddenEdgeAndShadesTheRestAsBefore) {
  const tk::Rect card({16, 60}, {404, 344});
  // The two covers overlap in a cross that stays 2 points inside the card's edges and leaves out a
  // 20 by 20 square at each corner. Their overlap also checks that covers need not be disjoint.
  tk::RectShape shadow{card.translate({0, 18}), 18.0f, tk::Color32::from_black_alpha(0x66), {}, 40.0f,
                       {tk::Rect({18, 80}, {402, 324}), tk::Rect({36, 62}, {384, 342})}};
  tk::RectShape whole = shadow;
  whole.covered.clear();
  const auto before = shaded_triangles(whole), after = shaded_triangles(shadow);
  int hidden_edge = 0, shown = 0;
  for (float y = 20.17f; y < 400; y += 2.0f) {
    for (float x = 0.31f; x < 440; x += 2.0f) {
      const ImVec2 p(x, y);
      // Returns pointers into the given vector, which hold because before and after are not
      // changed while sampling.
      const auto containing = [&](const std::vector<Shaded>& ts) {
        std::vector<const Shaded*> in;
        for (const Shaded& s : ts)
          if (s.t.contains(p)) in.push_back(&s);
        return in;
      };
      const auto was = containing(before), is = containing(after);
      const bool in_cover = std::ranges::any_of(shadow.covered, [&](const tk::Rect& r) { return r.contains({x, y}); });
      if (in_cover) {
        EXPECT_TRUE(is.empty()) << x << "," << y;
        // The full shadow has alpha 0x66, which is 102/255 or 0.4, so a value under 0.399 marks
        // its soft edge. The emptiness test has to come first, as front needs an element.
        hidden_edge += !was.empty() && was.front()->at(p).w < 0.399f;
        continue;
      }
      // An assert and not an expect, because the code below takes the first element of both lists.
      ASSERT_EQ(is.size(), was.size()) << x << "," << y;
      // Skips points where nothing is drawn, and points on a shared edge, where two triangles
      // would answer.
      if (was.size() != 1) continue;
      ++shown;
      const ImVec4 a = was.front()->at(p), b = is.front()->at(p);
      // Allows one step of an 8-bit channel, since corners made by cutting carry colours rounded
      // to whole steps.
      EXPECT_NEAR(a.w, b.w, 1.0f / 255) << x << "," << y;
      EXPECT_NEAR(a.x, b.x, 1.0f / 255) << x << "," << y;
    }
  }
  // The grid has roughly 41,800 points; these minimums make sure that enough of them reached each
  // branch for the comparisons to mean something.
  EXPECT_GT(hidden_edge, 1000) << "the soft edge under the card is left out";
  EXPECT_GT(shown, 1000);
}

}  // namespace
