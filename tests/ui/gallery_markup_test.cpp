#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/xvfb.hpp"

namespace {

// The formatted-messages page draws through the markup layout and the bidi layouter in a
// real window; check it ends cleanly and paints a picture of the window's size with content.
TEST(GalleryMarkup, DrawsFormattedMessagesUnderXvfb) {
  quorb_test::Xvfb x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  const auto out = std::filesystem::path(QUORB_BINARY_DIR) / "gallery-markup.png";
  std::filesystem::remove(out);
  const std::string cmd =
      "DISPLAY=" + x.display() + " timeout 60 '" + QUORB_GALLERY_BIN + "' '" + out.string() + "' --markup";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&img, out.c_str()));
  img.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> px(PNG_IMAGE_SIZE(img));
  ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
  EXPECT_EQ(img.width, 640u);
  EXPECT_EQ(img.height, 720u);
  const png_byte* bg = px.data();
  std::size_t differ = 0;
  for (std::size_t i = 0; i < px.size(); i += 4) {
    if (px[i] != bg[0] || px[i + 1] != bg[1] || px[i + 2] != bg[2]) ++differ;
  }
  EXPECT_GT(differ, px.size() / 4 / 50);
}

}  // namespace
