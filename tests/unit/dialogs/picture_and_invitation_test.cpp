// The picture viewer and the invitation dialog: the viewer's fit and its "Open original", the
// invitation's count, colour and join button.

#include <gtest/gtest.h>

#include <mutex>

#include "dialogs/invitation_dialog.hpp"
#include "dialogs/picture_viewer.hpp"
#include "service/base_url.hpp"
#include "tests/unit/dialogs/dialog_fixture.hpp"
#include "ui/dialog_host.hpp"
#include "ui/person_colors.hpp"

namespace {

using dialogtest::DialogTest;
using ui::WidgetKey;
using Strings = std::vector<std::string>;

// The picture is 4:3 in the first two rows. A width of 856 gives a height of 642 if the window is
// tall enough. A window 760 high leaves 540 for the picture, so the width shrinks to 720. A window
// with no room left gives zero, never a negative size.
TEST(ViewerPictureSize, FitsTheWidthAndTheWindowAndNeverEnlarges) {
  const struct {
    const char* name;
    images::PixelSize pixels;
    float width, window_height;
    tk::Vec2 shown;
  } cases[] = {
      {"wide, by the width", {2048, 1536}, 856, 2000, {856, 642}},
      {"by the window height", {2048, 1536}, 856, 760, {720, 540}},
      {"small stays as it is", {200, 100}, 856, 760, {200, 100}},
      {"no pixels", {0, 0}, 856, 760, {0, 0}},
      {"a window too low", {200, 100}, 856, 100, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const tk::Vec2 got = dialogs::viewer_picture_size(c.pixels, c.width, c.window_height);
    EXPECT_NEAR(got.x, c.shown.x, 0.01f);
    EXPECT_NEAR(got.y, c.shown.y, 0.01f);
  }
}

// Textures whose size is that of the picture handed over.
struct SizedTextures : images::ToolkitContext {
  images::TextureHandle upload_picture_texture(std::string_view, const images::Picture& p,
                                               const images::TextureOptions&) override {
    // The id is raised before use, so handles start at 1 and no two pictures share one.
    return {++next, {p.width, p.height}, nullptr};
  }
  // Nothing to do, as the tests draw each frame themselves.
  void request_repaint() override {}
  std::uint64_t next = 0;
};

// The viewer inside the dialog host, over a cache that "decodes" a picture of the given size
// downscaled as the loader does and loads it at once.
class ViewerTest : public DialogTest {
 protected:
  // Draws the dialog host directly instead of the app's whole frame, so the viewer can be given
  // the test's own cache.
  void show(app::ChatApp& a, images::PictureCache& cache) {
    frames.frame([&](tk::Context& c) {
      ui::show_dialog_host(c, frames.palette(), a.dialog, [&](tk::Ui& ui) {
        dialogs::picture_viewer_dialog(a, ui, frames.palette(), cache);
      });
    });
  }
  // The loader keeps the pointer and writes each requested size through it, so the vector must
  // outlive the cache.
  static images::PictureCache cache_of(images::PixelSize original, std::vector<std::uint32_t>* asked) {
    images::PictureCache cache(
        [original, asked](const std::string&, std::uint32_t size) -> images::PictureResult {
          asked->push_back(size);
          // A 4000 by 3000 picture asked for at 2048 comes back as 2048 by 1536. The buffer below
          // has four bytes for each pixel of that reduced size.
          const images::PixelSize fit = images::fit_within(original, size);
          return images::Picture{fit.width, fit.height,
                                 std::vector<std::uint8_t>(4u * fit.width * fit.height)};
        },
        [](std::function<void()> job) {
          // Runs the job on the spot instead of on another thread, so no test has to wait for a
          // picture.
          job();
          return true;
        });
    cache.store_toolkit_context(std::make_shared<SizedTextures>());
    return cache;
  }
};

TEST_F(ViewerTest, ALargePictureFitsTheDialogAndASmallOneKeepsItsSize) {
  const struct {
    images::PixelSize original;
    tk::Vec2 shown;
  } cases[] = {{{4000, 3000}, {720, 540}}, {{200, 100}, {200, 100}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.original.width);
    auto& a = open(ui::Dialog::PictureViewer{"/u/9/photo.png", "photo.png"});
    std::vector<std::uint32_t> asked;
    auto cache = cache_of(c.original, &asked);
    show(a, cache);
    show(a, cache);
    // One request after two frames: the second frame used the picture already held and didn't ask
    // again. 2048 is requested for the small picture too, since its real size isn't known
    // beforehand.
    EXPECT_EQ(asked, std::vector<std::uint32_t>{2048});
    const auto images = frames.record().all<tk::ImageShape>();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_NEAR(images[0].rect.width(), c.shown.x, 0.01f);
    EXPECT_NEAR(images[0].rect.height(), c.shown.y, 0.01f);
    // The width the dialog leaves for its content in a window 1120 wide.
    const float width = ui::dialog_width(*a.dialog, 1120) - 40.0f;
    EXPECT_LE(images[0].rect.width(), width);
    const auto open_button = frames.rect_of(WidgetKey("lb-open"));
    ASSERT_TRUE(open_button);
    // The button ends at the row's right edge, so its centre lies half the row minus half the
    // button to the right of the row's centre. Measuring that same distance from the picture's
    // centre proves that the two centres coincide.
    EXPECT_NEAR(open_button->center().x - images[0].rect.center().x,
                width / 2.0f - open_button->width() / 2.0f, 0.5f)
        << "the picture is centred in the row";
  }
}

// The button needs only the path stored in the dialog, so it must work before or without a loaded
// picture.
TEST_F(DialogTest, AViewerWithoutItsPictureKeepsTheSpinnerAndStillOpensTheOriginal) {
  auto& a = open(ui::Dialog::PictureViewer{"/u/9/missing.png", "missing.png"});
  EXPECT_TRUE(shows("missing.png")) << "the title";
  EXPECT_TRUE(frames.record().all<tk::ImageShape>().empty());
  ASSERT_TRUE(click(a, WidgetKey("lb-open")));
  const auto& opened = frames.output().platform_output.open_url;
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->url, svc::base_url() + "/u/9/missing.png");
  EXPECT_TRUE(a.dialog) << "the viewer stays open";
}

// Only exactly 1 takes the singular; 0 is written as a plural.
TEST(MemberCountText, OneAndMany) {
  const std::pair<std::int64_t, const char*> cases[] = {{1, "1 member"}, {0, "0 members"}, {2, "2 members"}};
  for (const auto& [count, text] : cases) EXPECT_EQ(dialogs::member_count_text(count), text);
}

// The dialog takes the colour before the member count, the reverse of these parameters. Both are
// of the same type, so a mix-up would compile without a word. The final false means that no join
// is running yet.
ui::Dialog invitation(bool call, std::int64_t members = 3, std::int64_t color = 2) {
  return ui::Dialog::Invitation{"k3Xp9", "Book club", 77, color, members, call, false};
}

TEST_F(DialogTest, TheInvitationShowsTheGroupItsCountAndItsColour) {
  const struct {
    std::int64_t members, color;
    const char* count;
    std::size_t colour_index;
  } cases[] = {{1, 0, "1 member", 0}, {0, -1, "0 members", 11}, {12, 13, "12 members", 1}};
  // Colour numbers outside the palette wrap around its twelve entries in both directions: 13
  // becomes 1 and -1 becomes 11. A plain % would leave -1 negative.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    open(invitation(false, c.members, c.color));
    EXPECT_TRUE(shows(c.count));
    EXPECT_TRUE(shows("Book club"));
    EXPECT_TRUE(shows("BC"));
    EXPECT_TRUE(shows("You've been invited"));
    bool square = false;
    for (const auto& r : frames.record().all<tk::RectShape>()) {
      // The square is recognised by its width, its rounding and its fill together, as the frame
      // holds other rectangles. The fill must match the wrapped colour.
      square = square || (r.rect.width() == 72.0f && r.rounding == 22.0f &&
                          r.fill == ui::person_color(static_cast<std::int64_t>(c.colour_index)));
    }
    EXPECT_TRUE(square);
  }
}

// Group and call share the same join. A call differs in its title and in also opening the group's
// page, 77, in the browser.
TEST_F(DialogTest, JoiningSendsTheCodeOnceAndOpensTheCallPageForACall) {
  for (const bool call : {false, true}) {
    SCOPED_TRACE(call ? "call" : "group");
    auto& a = open(invitation(call));
    EXPECT_TRUE(shows(call ? "Join the call?" : "You've been invited"));
    ASSERT_TRUE(click(a, WidgetKey("inv-yes")));
    const auto& opened = frames.output().platform_output.open_url;
    EXPECT_EQ(opened.has_value(), call);
    if (opened) {
      EXPECT_EQ(opened->url, svc::base_url() + "/#/s/77");
    }
    ASSERT_TRUE(click(a, WidgetKey("inv-yes")));  // disabled while the join runs
    // Two clicks were made but one request was sent, so an impatient second click can't join
    // twice.
    EXPECT_EQ(args_of("join_by_invite"), std::vector<Strings>{{"k3Xp9"}});
    ASSERT_TRUE(form<ui::Dialog::Invitation>(a));
    EXPECT_TRUE(form<ui::Dialog::Invitation>(a)->busy);
    send(a, svc::AppEvent::DialogError{"invite not found"});
    ASSERT_TRUE(a.dialog) << "a failed join keeps the dialog";
    EXPECT_TRUE(form<ui::Dialog::Invitation>(a)->busy);
    // The reason for the failure appears as a flash over the app, and the invitation itself stays
    // open beneath it.
    ASSERT_TRUE(a.flash);
    EXPECT_EQ(a.flash->text, "invite not found");
    ASSERT_TRUE(click(a, WidgetKey("inv-no")));
    EXPECT_FALSE(a.dialog);
  }
}

}  // namespace
