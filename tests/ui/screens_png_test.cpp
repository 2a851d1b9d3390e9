// Runs the screens gallery under a private Xvfb. The pictures are for people to look at; here
// we only check that every scene is listed, that the run ends cleanly, and that each variant's
// PNG exists at the scene's size in pixels with more in it than one flat colour.

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/xvfb.hpp"

namespace {

struct Listed {
  std::string name;
  float width = 0, height = 0;
};

std::string run(const std::string& cmd, int* status) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  *status = ::pclose(p);
  return out;
}

std::vector<Listed> list_scenes() {
  int status = -1;
  std::istringstream in(run(std::string("'") + QUORB_SCREENS_BIN + "' --list", &status));
  EXPECT_EQ(status, 0);
  std::vector<Listed> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Listed l;
    std::string w, h;
    std::getline(fields, l.name, '\t');
    std::getline(fields, w, '\t');
    std::getline(fields, h, '\t');
    l.width = std::stof(w);
    l.height = std::stof(h);
    out.push_back(l);
  }
  return out;
}

TEST(ScreensGallery, UnknownSceneIsRefusedBeforeAnyWindowOpens) {
  int status = -1;
  run(std::string("'") + QUORB_SCREENS_BIN + "' --out /tmp/quorb-screens-none --only no-such-scene 2>&1",
      &status);
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST(ScreensGallery, EveryVariantOfEverySceneIsAPictureUnderXvfb) {
  const auto scenes = list_scenes();
  ASSERT_GE(scenes.size(), 8u);
  for (const char* needed : {"icons", "buttons", "tabs", "headers", "toolkit", "markup"}) {
    EXPECT_TRUE(std::ranges::any_of(scenes, [&](const Listed& l) { return l.name == needed; })) << needed;
  }
  // The server outlives the gallery's own time limit below: a busy machine needs well over the
  // default two minutes for every picture.
  quorb_test::Xvfb x({}, 450);
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  const auto dir = std::filesystem::path(QUORB_BINARY_DIR) / "screens";
  std::filesystem::remove_all(dir);
  const std::string cmd = "DISPLAY=" + x.display() + " timeout 400 '" + QUORB_SCREENS_BIN + "' --out '" +
                          dir.string() + "' >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  for (const auto& scene : scenes) {
    for (const char* theme : {"dark", "light"}) {
      for (const char* lang : {"en", "he"}) {
        for (const float ppp : {1.0f, 1.5f}) {
          const std::string name =
              scene.name + "-" + theme + "-" + lang + "-" + (ppp == 1.0f ? "1x" : "1.5x") + ".png";
          SCOPED_TRACE(name);
          const auto file = dir / name;
          ASSERT_TRUE(std::filesystem::exists(file));
          png_image img{};
          img.version = PNG_IMAGE_VERSION;
          ASSERT_TRUE(png_image_begin_read_from_file(&img, file.c_str()));
          img.format = PNG_FORMAT_RGBA;
          std::vector<png_byte> px(PNG_IMAGE_SIZE(img));
          ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
          EXPECT_EQ(img.width, static_cast<png_uint_32>(std::lround(scene.width * ppp)));
          EXPECT_EQ(img.height, static_cast<png_uint_32>(std::lround(scene.height * ppp)));
          std::size_t differ = 0;
          for (std::size_t i = 0; i < px.size(); i += 4) {
            if (px[i] != px[0] || px[i + 1] != px[1] || px[i + 2] != px[2]) ++differ;
          }
          EXPECT_GT(differ, px.size() / 4 / 200) << "more than the background";
        }
      }
    }
  }
}

}  // namespace
