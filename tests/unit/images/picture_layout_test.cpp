/*
 * Checks picture geometry with fixed numbers: the part of a texture that fills a rectangle without
 * distortion, and the size at which an attachment is shown. A recording painter stands in for
 * drawing, and a cache whose jobs are never run shows which size is requested and what is returned
 * before a picture is ready.
 */
#include "images/picture_layout.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using images::PixelSize;

// The axis with too much picture is trimmed equally at both ends. A 200 x 100 texture in a square
// shows 100 / 200 = half its width, from 0.25 to 0.75; a 10 x 10 one in 10 x 1 shows a tenth of
// its height, from 0.45 to 0.55.
TEST(PictureLayout, CoverShowsTheCentredBand) {
  const struct {
    const char* name;
    float rect_w, rect_h, tex_w, tex_h;
    images::UvRect want;
  } cases[] = {
      {"wide texture in a square", 100, 100, 200, 100, {0.25f, 0, 0.75f, 1}},
      {"tall texture in a square", 100, 100, 100, 200, {0, 0.25f, 1, 0.75f}},
      {"same shape", 50, 25, 400, 200, {0, 0, 1, 1}},
      {"square texture in a wide rect", 200, 50, 64, 64, {0, 0.375f, 1, 0.625f}},
      {"zero-height rect counts as height 1", 10, 0, 10, 10, {0, 0.45f, 1, 0.55f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto uv = images::cover_uv(c.rect_w, c.rect_h, c.tex_w, c.tex_h);
    EXPECT_NEAR(uv.x0, c.want.x0, 1e-5);
    EXPECT_NEAR(uv.y0, c.want.y0, 1e-5);
    EXPECT_NEAR(uv.x1, c.want.x1, 1e-5);
    EXPECT_NEAR(uv.y1, c.want.y1, 1e-5);
  }
}

struct RecordingPainter : images::PicturePainter {
  struct Call {
    images::Rect rect;
    images::UvRect uv;
    float radius;
    std::uint64_t texture;
  };
  std::vector<Call> calls;
  void paint_image(const images::Rect& rect, const images::UvRect& uv, float radius,
                   const images::TextureHandle& texture) override {
    calls.push_back({rect, uv, radius, texture.id});
  }
};

TEST(PictureLayout, PaintCoverPaintsOneRectangleWithTheBand) {
  RecordingPainter painter;
  images::paint_image_cover(painter, {10, 20, 100, 100}, 50, images::TextureHandle{7, {200, 100}, nullptr});
  ASSERT_EQ(painter.calls.size(), 1u);
  EXPECT_EQ(painter.calls[0].texture, 7u);
  EXPECT_EQ(painter.calls[0].radius, 50);
  EXPECT_EQ(painter.calls[0].rect.x, 10);
  EXPECT_NEAR(painter.calls[0].uv.x0, 0.25f, 1e-5);
  EXPECT_NEAR(painter.calls[0].uv.x1, 0.75f, 1e-5);
}

// One scale serves both sides: the smallest of 1, min(available, 420) / width and 320 / height.
// For 500 x 1000 that is 0.32, giving 160 x 320. Without a ready size the box is 260 x 180, and
// only its width shrinks with the column.
TEST(PictureLayout, AttachmentDisplaySize) {
  const struct {
    const char* name;
    std::optional<PixelSize> ready;
    float available;
    float want_w, want_h;
  } cases[] = {
      {"narrow column", PixelSize{1024, 768}, 300, 300, 225},
      {"small picture is not enlarged", PixelSize{200, 100}, 800, 200, 100},
      {"tall picture limited by height", PixelSize{500, 1000}, 800, 160, 320},
      {"wide picture limited to 420", PixelSize{2000, 500}, 800, 420, 105},
      {"not ready", std::nullopt, 800, 260, 180},
      {"not ready in a narrow column", std::nullopt, 200, 200, 180},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto size = images::picture_display_size(c.ready, c.available);
    EXPECT_NEAR(size.width, c.want_w, 0.01);
    EXPECT_NEAR(size.height, c.want_h, 0.01);
  }
}

TEST(PictureLayout, AttachmentSizeRequestsTheAddressAt1024) {
  std::vector<std::string> spawned;
  images::PictureCache cache([](const std::string&, std::uint32_t) { return images::PictureResult{}; },
                             [&](std::function<void()>) {
                               spawned.push_back("job");
                               return true;
                             });
  const auto size = images::attachment_picture_size(cache, "/files/a.png", 800);
  // No job has run, so this is the width used while not ready; the state under 1024 shows which
  // size the call requested.
  EXPECT_EQ(size.width, 260);
  EXPECT_EQ(spawned.size(), 1u);
  EXPECT_EQ(cache.state("/files/a.png", 1024), images::PictureState::Loading);
}

}  // namespace
