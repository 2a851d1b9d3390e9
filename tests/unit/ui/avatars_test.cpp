// Avatars, initials, person colours, the presence dot and the picture blocks; pictures come
// through the real picture cache and its loader threads.

#include "ui/avatars.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "images/picture_cache.hpp"
#include "images/png_encoder.hpp"
#include "tests/support/screen_harness.hpp"
#include "ui/input_queries.hpp"

namespace {

using screentest::Frames;

TEST(Initials, OneOrTwoUpperCaseLettersOrAQuestionMark) {
  // Two words give the first letter of each, and further words are ignored; a lone word gives its
  // first two letters. The sharp s becomes "SS" in upper case, so the last but one result has
  // three letters, and Hebrew has no case and passes unchanged. Some literals are split because a
  // hex escape would take a following "a" or "e" as another digit.
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"ada lovelace", "AL"},
      {"  ada  ", "AD"},
      {"x", "X"},
      {"", "?"},
      {" \t\xe2\x80\x83 ", "?"},  // an em space is white space too
      {"stra\xc3\x9f"
       "e",
       "ST"},
      {"ada byron lovelace", "AB"},
      {"\xc3\x9f"
       "a",
       "SSA"},
      {"\xd7\xa9\xd7\xa8\xd7\x94 \xd7\x9c\xd7\x95\xd7\x99", "\xd7\xa9\xd7\x9c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui::initials(c.name), c.want);
  }
}

// The colours repeat every twelve numbers: 12 lands on 0, and both -1 and -13 land on 11. The %
// operator of C++ keeps the sign, so -1 % 12 is -1 and would point before the first colour without
// a correction.
TEST(PersonColors, NumbersWrapAsNonNegativeRemainders) {
  EXPECT_EQ(ui::person_color(-1), tk::Color32::from_rgb(0xa6, 0x8a, 0x64));
  EXPECT_EQ(ui::person_color(12), tk::Color32::from_rgb(0xe0, 0x6c, 0x75));
  EXPECT_EQ(ui::person_color(6), tk::Color32::from_rgb(0x61, 0xaf, 0xef));
  EXPECT_EQ(ui::person_color(-13), ui::person_color(11));
}

// The factor k is the diameter over 38, held between 0.6 and 1.2: 30.4 gives 0.8, while 10 would
// give about 0.26 and is raised to 0.6, and 80 would give about 2.1 and is lowered to 1.2.
TEST(PresenceDot, ScaleClampsBetweenPointSixAndOnePointTwo) {
  const struct {
    float diameter;
    float k;
  } cases[] = {{38, 1}, {22.8f, 0.6f}, {10, 0.6f}, {45.6f, 1.2f}, {80, 1.2f}, {30.4f, 0.8f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.diameter);
    // The painter writes straight into this record, so the dot can be checked without running a
    // frame.
    tk::PaintRecord rec;
    const auto p = theme::Palette::dark();
    const tk::Rect avatar = tk::Rect::from_min_size({100, 100}, {c.diameter, c.diameter});
    ui::paint_presence_dot(tk::Painter(rec, tk::Rect::everything()), avatar, true, p, p.bg);
    const auto discs = rec.all<tk::CircleShape>();
    ASSERT_EQ(discs.size(), 2u);
    // At diameter 38 the avatar's right edge is at 138 and the dot's centre at 132. The background
    // disc of radius 8 is painted first, so the dot of 5.5 on top keeps a rim 2.5 wide around it.
    const tk::Vec2 centre{avatar.right() - 6 * c.k, avatar.bottom() - 6 * c.k};
    EXPECT_NEAR(discs[0].center.x, centre.x, 1e-4);
    EXPECT_NEAR(discs[0].center.y, centre.y, 1e-4);
    EXPECT_NEAR(discs[0].radius, 8 * c.k, 1e-4);
    EXPECT_EQ(discs[0].fill, p.bg);
    EXPECT_NEAR(discs[1].radius, 5.5f * c.k, 1e-4);
    EXPECT_EQ(discs[1].fill, p.online);
  }
  tk::PaintRecord rec;
  const auto p = theme::Palette::light();
  ui::paint_presence_dot(tk::Painter(rec, tk::Rect::everything()), tk::Rect({0, 0}, {38, 38}), false, p,
                         p.bg);
  EXPECT_EQ(rec.all<tk::CircleShape>()[1].fill, p.offline);
}

// The process id in the directory name keeps test programs that run at the same time off each
// other's file. The caller removes the directory.
std::filesystem::path write_red_png() {
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("quorb-ui-avatar-{}", ::getpid());
  std::filesystem::create_directories(dir);
  images::Picture pic{20, 20, {}};
  for (int i = 0; i < 400; ++i) pic.rgba.insert(pic.rgba.end(), {200, 30, 30, 255});
  const auto png = images::encode_png(pic);
  const auto file = dir / "face.png";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the path goes to a loader.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), png->size());
  return file;
}

TEST(Avatar, InitialsInThePersonColourUntilThePictureIsReadyThenThePicture) {
  Frames f;
  // Set before the first paint, because that paint is what starts the load.
  images::store_toolkit_context(ui::picture_loader_toolkit(f.ctx().handle()));
  const auto file = write_red_png();
  svc::User dana;
  dana.name = "Dana Levi";
  dana.color = -1;
  dana.avatar = "file:" + file.string();
  auto draw = [&](tk::Ui& ui) { ui::paint_avatar(ui.ctx().fonts(), ui.painter(), 100, 100, 38, dana); };
  f.one_frame_ui(draw);  // the frame that starts the load: the loader cannot have finished
  const auto discs = f.record().all<tk::CircleShape>();
  ASSERT_EQ(discs.size(), 1u) << "the picture is still loading";
  // The user's colour is -1, which wraps to 11.
  EXPECT_EQ(discs[0].fill, ui::person_color(11));
  EXPECT_EQ(discs[0].radius, 19.0f);
  const auto text = f.record().text("DL");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->font, theme::font_medium(14)) << "round(38 x 0.37)";
  EXPECT_EQ(text->color, tk::Color32::kWhite);
  EXPECT_NEAR(text->rect.center().x, 100, 0.5f);

  // Waits at most 500 x 10 ms, about five seconds, for the loader thread. It must redraw each
  // round, because the picture can only appear in a newly painted record.
  for (int i = 0; i < 500 && f.record().all<tk::ImageShape>().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    f.frame_ui(draw);
  }
  const auto images = f.record().all<tk::ImageShape>();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].rect, tk::Rect::from_center_size({100, 100}, {38, 38}));
  EXPECT_EQ(images[0].rounding, 19.0f) << "a disc";
  // The picture takes the place of the coloured disc; it is not painted over it.
  EXPECT_TRUE(f.record().all<tk::CircleShape>().empty());

  dana.avatar = "file:/no/such/picture.png";
  // Polls for about a second at most until the failure is known. The extra frame after the loop is
  // needed because the last one inside it may have been painted before that.
  for (int i = 0; i < 100 && !images::image_failed(*dana.avatar, ui::kAvatarPictureSize); ++i) {
    f.frame_ui(draw);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  f.frame_ui(draw);
  EXPECT_EQ(f.record().all<tk::CircleShape>().size(), 1u) << "a failed picture shows the initials";
  std::filesystem::remove_all(file.parent_path());
}

TEST(PictureBlock, ButtonsByWhetherThereIsAPicture) {
  for (const bool has : {false, true}) {
    SCOPED_TRACE(has);
    Frames f;
    ui::PictureBlockClicks clicks;
    auto draw = [&](tk::Ui& ui) {
      ui.add_space(50);
      const auto now = ui::picture_block(ui, f.palette(), "gs-pic", std::nullopt, 3, "Chess club", has);
      // A click takes several frames and only some of them report it, so the results are gathered
      // with |= across all of them.
      clicks.upload |= now.upload;
      clicks.remove |= now.remove;
    };
    f.frame_ui(draw);
    EXPECT_EQ(f.record().text("Upload picture").has_value(), !has);
    EXPECT_EQ(f.record().text("Change picture").has_value(), has);
    EXPECT_EQ(f.record().text("Remove").has_value(), has);
    // The initials of "Chess club" show in both rounds, because nullopt is passed even when has is
    // true.
    ASSERT_TRUE(f.record().text("CC"));
    const auto up = f.rect_of(ui::WidgetKey("gs-pic", "up"));
    ASSERT_TRUE(up);
    // The button starts 16 to the right of the 72 wide square. The square spans 50 to 122 with its
    // middle at 86, so a button 36 high, centred on it, has its top at 68.
    EXPECT_EQ(up->left(), 88.0f);
    EXPECT_EQ(up->top(), 50 + 36 - 18.0f);
    EXPECT_EQ(up->height(), 36.0f);
    const auto rm = f.rect_of(ui::WidgetKey("gs-pic", "rm"));
    EXPECT_EQ(rm.has_value(), has);
    if (rm) {
      EXPECT_EQ(rm->left(), up->right() + 8);
      EXPECT_GE(rm->width(), 84.0f) << "at least 84 wide";
      ASSERT_TRUE(f.click(ui::WidgetKey("gs-pic", "rm"), draw));
      EXPECT_TRUE(clicks.remove);
      EXPECT_FALSE(clicks.upload);
      clicks = {};
    }
    ASSERT_TRUE(f.click(ui::WidgetKey("gs-pic", "up"), draw));
    EXPECT_TRUE(clicks.upload);
    // The square is the first rectangle painted, so it comes before those of the buttons in the
    // record.
    const auto square = f.record().all<tk::RectShape>().front();
    EXPECT_EQ(square.rect, tk::Rect::from_min_size({0, 50}, {72, 72}));
    EXPECT_EQ(square.rounding, 22.0f);
    EXPECT_EQ(square.fill, ui::person_color(3));
  }
}

TEST(PictureBlock, TheProfileBlockShowsTheAvatar) {
  Frames f;
  svc::User me;
  me.name = "Maya";
  me.color = 4;
  f.frame_ui([&](tk::Ui& ui) { ui::avatar_picture_block(ui, f.palette(), "me-pic", me, false); });
  const auto discs = f.record().all<tk::CircleShape>();
  ASSERT_EQ(discs.size(), 2u) << "the avatar, then the head of the button's person icon";
  // A radius of 32 around x = 32 puts the disc's left edge at 0, and y = 36 centres it in a height
  // of 72.
  EXPECT_EQ(discs[0].center, (tk::Vec2{32, 36}));
  EXPECT_EQ(discs[0].radius, 32.0f);
  EXPECT_TRUE(f.record().text("MA"));
}

}  // namespace
