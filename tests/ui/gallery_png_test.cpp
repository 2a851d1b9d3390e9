#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/xvfb.hpp"

namespace {

// The gallery writes a picture anyone can look at; here we only check it is a real PNG of
// the window's size with more than the background in it.
TEST(Gallery, WritesAPictureUnderXvfb) {
  quorb_test::Xvfb x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  const auto out = std::filesystem::path(QUORB_BINARY_DIR) / "gallery.png";
  std::filesystem::remove(out);
  const std::string cmd =
      "DISPLAY=" + x.display() + " timeout 60 '" + QUORB_GALLERY_BIN + "' '" + out.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  ASSERT_TRUE(std::filesystem::exists(out));

  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&img, out.c_str()));
  img.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> px(PNG_IMAGE_SIZE(img));
  ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
  EXPECT_EQ(img.width, 640u);
  EXPECT_EQ(img.height, 560u);
  const png_byte* bg = px.data();  // the corner is the page background
  std::size_t differ = 0;
  for (std::size_t i = 0; i < px.size(); i += 4) {
    if (px[i] != bg[0] || px[i + 1] != bg[1] || px[i + 2] != bg[2]) ++differ;
  }
  EXPECT_GT(differ, px.size() / 4 / 50) << "text, the card and the field cover more than 2% of the page";
}

}  // namespace
