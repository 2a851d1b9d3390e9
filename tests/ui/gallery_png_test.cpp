#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/xvfb.hpp"

namespace {

// The gallery writes pictures anyone can look at; here we only check each page ends cleanly
// and is a real PNG of the window's size with more than the background in it.
struct Page {
  const char* name;
  const char* args;  // after the output path
  png_uint_32 width, height;
};

class GalleryPage : public ::testing::TestWithParam<Page> {};

TEST_P(GalleryPage, WritesAPictureUnderXvfb) {
  const Page& page = GetParam();
  quorb_test::Xvfb x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  const auto out = std::filesystem::path(QUORB_BINARY_DIR) / (std::string(page.name) + ".png");
  std::filesystem::remove(out);
  const std::string cmd =
      "DISPLAY=" + x.display() + " timeout 60 '" + QUORB_GALLERY_BIN + "' '" + out.string() + "'" + page.args;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  ASSERT_TRUE(std::filesystem::exists(out));

  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&img, out.c_str()));
  img.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> px(PNG_IMAGE_SIZE(img));
  ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
  EXPECT_EQ(img.width, page.width);
  EXPECT_EQ(img.height, page.height);
  const png_byte* bg = px.data();  // the corner is the page background
  std::size_t differ = 0;
  for (std::size_t i = 0; i < px.size(); i += 4) {
    if (px[i] != bg[0] || px[i + 1] != bg[1] || px[i + 2] != bg[2]) ++differ;
  }
  EXPECT_GT(differ, px.size() / 4 / 50) << "the page's content covers more than 2% of it";
}

// The markup page draws through the markup layout and the bidi layouter in a real window.
INSTANTIATE_TEST_SUITE_P(Pages, GalleryPage,
                         ::testing::Values(Page{"gallery", "", 640, 560},
                                           Page{"gallery-markup", " --markup", 640, 720}),
                         [](const auto& info) { return info.param.args[0] ? "Markup" : "Toolkit"; });

}  // namespace
