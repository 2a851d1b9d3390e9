// The UI map: what a frame notes, the file's lines, writing it whole and only on change, and
// the application's frame writing it only when asked.

#include "ui/ui_map_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/screen_harness.hpp"
#include "ui/widget_map.hpp"
#include "ui/widgets.hpp"

namespace {

using screentest::Frames;

// A file that can't be opened gives an empty string, just like an empty file, so a test that cares
// about the difference has to check that the file exists.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process id in the directory name keeps test processes running at the same time apart. The
// directory is created again on each call, because the tests delete it when they finish.
std::filesystem::path scratch(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("quorb-ui-map-{}", ::getpid());
  std::filesystem::create_directories(dir);
  return dir / name;
}

TEST(WidgetMap, NotesKitWidgetsByKeyOnlyWhileSwitchedOn) {
  Frames f;
  const theme::Palette& p = f.palette();
  auto draw = [&](tk::Ui& ui) {
    ui::clickable_area_text_text_id(ui, tk::Rect({10, 20}, {110, 60}), "rail", "srv", 12);
    ui::primary_button(ui, tk::Rect({0, 100}, {80, 140}), "verify", "Verify", p, false);
  };
  f.frame_ui(draw);
  // The widgets were drawn, but noting was off during that frame.
  EXPECT_TRUE(ui::last_widget_map(f.ctx()).empty());
  ui::set_widget_map_enabled(f.ctx(), true);
  // The point lies in the first rectangle only, so just that entry may say it is hovered.
  f.move({50, 40});
  f.frame_ui(draw);
  const auto map = ui::last_widget_map(f.ctx());
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0], (ui::WidgetMapEntry{"rail/srv/12", tk::Rect({10, 20}, {110, 60}), true, true}));
  EXPECT_EQ(map[1], (ui::WidgetMapEntry{"verify", tk::Rect({0, 100}, {80, 140}), false, false}));

  // A line holds left, top, width and height, each multiplied by the scale. For the first entry
  // 10, 20, 100 and 40 times 1.5 give 15, 30, 150 and 60.
  EXPECT_EQ(ui::widget_map_lines(map, 1.5f),
            "{\"key\":\"rail/srv/12\",\"rect\":[15,30,150,60],\"enabled\":true,\"hovered\":true}\n"
            "{\"key\":\"verify\",\"rect\":[0,150,120,60],\"enabled\":false,\"hovered\":false}\n");
}

TEST(UiMapFile, WrittenWholeAndOnlyWhenItChanged) {
  const auto path = scratch("whole.map");
  ui::UiMapFile file(path);
  ASSERT_TRUE(file.write_if_changed("a\n"));
  EXPECT_EQ(slurp(path), "a\n");
  // Removing the file shows that the comparison is with the text last written and not with the
  // disk: the same text reports success and creates nothing.
  std::filesystem::remove(path);
  ASSERT_TRUE(file.write_if_changed("a\n"));
  EXPECT_FALSE(std::filesystem::exists(path)) << "the same map is not written again";
  ASSERT_TRUE(file.write_if_changed("b\n"));
  EXPECT_EQ(slurp(path), "b\n");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path.parent_path())) ++files;
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";

  // The parent directory does not exist and is not created for the caller, so the write reports
  // failure.
  ui::UiMapFile nowhere(path.parent_path() / "missing" / "x.map");
  EXPECT_FALSE(nowhere.write_if_changed("a\n"));
  std::filesystem::remove_all(path.parent_path());
}

class UiMapFrame : public screentest::ScreenTest {
 protected:
  // The variable belongs to the whole process. Clearing it here also covers a test that an ASSERT
  // ended early.
  void TearDown() override {
    ::unsetenv(ui::kUiMapVariable);
    screentest::ScreenTest::TearDown();
  }
};

TEST_F(UiMapFrame, TheFrameWritesTheMapOnlyWhenAsked) {
  const auto path = scratch("frame.map");
  std::filesystem::remove(path);
  {
    auto& app = make_app();
    run(app);
    run(app);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  ::setenv(ui::kUiMapVariable, path.c_str(), 1);
  screentest::Frames fresh;
  // Made after the variable is set; the first application ran two frames without it and left no
  // file.
  auto& app = make_app();
  auto frame = [&] { fresh.frame([&](tk::Context& c) { app.run_frame(c); }); };
  frame();
  // Needed before the empty comparison, since a missing file would read as empty too. A map with
  // no entries is still written the first time.
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(slurp(path), "") << "nothing of the kit is on the signed-out stand-in screen yet";
  app.set_flash("Sent a new code");
  frame();
  const std::string map = slurp(path);
  EXPECT_TRUE(map.starts_with("{\"key\":\"toast\",\"rect\":[")) << map;
  std::filesystem::remove(path);
  // The message is still showing, so the map is the same as in the frame before and the removed
  // file must not come back.
  frame();
  EXPECT_FALSE(std::filesystem::exists(path)) << "an unchanged map is not written again";
  std::filesystem::remove_all(path.parent_path());
}

}  // namespace
