// The frame queries over scripted input, the previous-frame area rectangles, the visual-slot
// collection and texture uploads from other threads, including the loaders' shipped wiring.

#include "ui/input_queries.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "images/picture_cache.hpp"
#include "images/png_encoder.hpp"
#include "shell/window_start.hpp"
#include "tests/support/screen_harness.hpp"
#include "toolkit/area.hpp"
#include "ui/widgets.hpp"

namespace {

using screentest::Frames;

// The three queries are sampled once per frame over press, hold and release. A click is known only
// on the frame of the release, and moving the held pointer 80 away cancels it, while the release
// itself is still reported.
TEST(PointerQueries, PressAndLaterReleaseClickOnlyOnTheReleaseFrame) {
  struct Case {
    const char* name;
    tk::Vec2 held_at;  // where the pointer is while the button is down
    bool click;
  };
  const Case cases[] = {{"still", {100, 100}, true}, {"dragged away", {180, 100}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frames f;
    // One entry per frame drawn, so a result that comes a frame early or late shows up as well as
    // a wrong one.
    std::vector<bool> clicked, pressed, released;
    auto draw = [&](tk::Context& ctx) {
      clicked.push_back(ui::pointer_clicked(ctx, tk::PointerButton::Primary));
      pressed.push_back(ui::pointer_any_pressed(ctx));
      released.push_back(ui::pointer_any_released(ctx));
    };
    f.move({100, 100});
    f.one_frame([](tk::Context&) {});  // a move before a press has a frame of its own
    f.press();
    f.one_frame(draw);  // N
    f.move(c.held_at);
    f.one_frame(draw);  // N+1
    f.release();
    f.one_frame(draw);  // N+2
    EXPECT_EQ(clicked, (std::vector<bool>{false, false, c.click}));
    EXPECT_EQ(pressed, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(released, (std::vector<bool>{false, false, true}));
  }
}

TEST(PointerQueries, SecondaryClickIsItsOwn) {
  Frames f;
  // Both start at the opposite of what is expected at the end, so the checks cannot pass on values
  // that were never written.
  bool primary = true, secondary = false;
  auto draw = [&](tk::Context& ctx) {
    primary = ui::pointer_clicked(ctx, tk::PointerButton::Primary);
    secondary = ui::pointer_clicked(ctx, tk::PointerButton::Secondary);
  };
  f.move({10, 10});
  f.one_frame(draw);
  f.press(tk::PointerButton::Secondary);
  f.one_frame(draw);
  f.release(tk::PointerButton::Secondary);
  f.one_frame(draw);
  EXPECT_FALSE(primary);
  EXPECT_TRUE(secondary);
}

// The queries answer true for each frame with a key-down, repeats included, so code that must act
// once per key stroke cannot rely on them alone. The release frame and the idle frame after it
// give false.
TEST(KeyQueries, HeldKeysCountOnEveryRepeatFrame) {
  struct Case {
    tk::Key key;
    bool (*query)(const tk::Context&);
  };
  for (const Case c : {Case{tk::Key::Escape, ui::escape_pressed}, Case{tk::Key::Enter, ui::enter_pressed}}) {
    SCOPED_TRACE(static_cast<int>(c.key));
    Frames f;
    std::vector<bool> seen;
    bool repeat_seen = false;
    auto draw = [&](tk::Context& ctx) {
      seen.push_back(c.query(ctx));
      for (const auto& e : ctx.input().events()) {
        // Confirms that the later key-downs really arrive marked as repeats; otherwise the test
        // would cover no more than separate presses.
        if (const auto* k = std::get_if<tk::ev::Key>(&e)) repeat_seen |= k->repeat;
      }
    };
    for (int i = 0; i < 3; ++i) {
      // No release is sent between these, which is what makes the second and third count as a held
      // key.
      f.key(c.key);  // the system repeats the key-down while it is held
      f.one_frame(draw);
    }
    f.key(c.key, false);
    f.one_frame(draw);
    f.one_frame(draw);
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_TRUE(repeat_seen);
  }
}

TEST(WindowQueries, ModifiersFilesFocusAndScale) {
  Frames f;
  bool shift = false, hovering = false, focused = true;
  float ppp = 0;
  std::vector<std::string> dropped;
  auto draw = [&](tk::Context& ctx) {
    shift = ui::shift_held(ctx);
    hovering = ui::files_hovering(ctx);
    focused = ui::window_focused(ctx);
    ppp = ui::current_pixels_per_point(ctx);
    dropped = ui::dropped_file_paths(ctx);
  };
  f.one_frame(draw);
  EXPECT_FALSE(shift || hovering);
  EXPECT_TRUE(focused);
  EXPECT_EQ(ppp, 1.0f);

  f.hold({.shift = true});
  f.hover_files({{"/tmp/a.png", "image/png"}});
  f.set_window_focused(false);
  f.set_pixels_per_point(1.5f);
  f.drop_files(
      {{"/tmp/a.png", "a.png", "image/png"}, {"", "from a browser", "text/uri-list"}, {"/tmp/b", "b", ""}});
  f.one_frame(draw);
  EXPECT_TRUE(shift && hovering);
  EXPECT_FALSE(focused);
  EXPECT_EQ(ppp, 1.5f);
  EXPECT_EQ(dropped, (std::vector<std::string>{"/tmp/a.png", "/tmp/b"}))
      << "the item without a path is skipped";
  // No new drop was queued, so the list must be empty again; a caller that reads it late misses
  // the files.
  f.one_frame(draw);
  EXPECT_TRUE(dropped.empty()) << "a drop belongs to one frame";
}

TEST(FocusQueries, TabGivesFocusAndAPressElsewhereTakesIt) {
  Frames f;
  bool nothing = false, focused = false;
  auto draw = [&](tk::Ui& ui) {
    ui::clickable_area(ui, tk::Rect({0, 0}, {100, 40}), "field");
    nothing = ui::nothing_focused(ui.ctx());
    focused = ui::has_focus(ui.ctx(), ui::WidgetKey("field").id());
  };
  f.frame_ui(draw);
  EXPECT_TRUE(nothing);
  ASSERT_TRUE(f.click(ui::WidgetKey("field"), draw));
  EXPECT_TRUE(nothing) << "a press on a click area does not focus it";
  f.key(tk::Key::Tab);
  // Two frames, so that the check holds whether the focus moves on the frame of the key or on the
  // one after it.
  f.frame_ui(draw);
  f.frame_ui(draw);
  EXPECT_TRUE(focused);
  EXPECT_FALSE(nothing);
  // Well outside the 100 × 40 area, so the press lands on nothing that could take the focus.
  f.move({500, 500});
  f.press();
  f.frame_ui(draw);
  f.frame_ui(draw);
  EXPECT_TRUE(nothing);
}

TEST(AreaQueries, DialogAndPopupRectsComeFromThePreviousFrame) {
  Frames f;
  bool show = true;
  std::vector<std::optional<tk::Rect>> dialog, popup;
  auto draw = [&](tk::Context& ctx) {
    // Both queries run before the area is shown in the same frame, so what they return can only
    // have been left by an earlier one.
    dialog.push_back(ui::dialog_area_rect(ctx));
    popup.push_back(ui::popup_area_rect(ctx));
    if (!show) return;
    // The query finds the area by this key, so whoever draws a dialog has to use the same one.
    tk::Area(tk::Id(ui::kDialogAreaKey))
        .order(tk::Order::Foreground)
        .fixed_pos({100, 50})
        .show(ctx, [](tk::Ui& ui) {
          ui.allocate_space({300, 200});
        });
  };
  f.one_frame(draw);
  f.one_frame(draw);
  f.one_frame(draw);
  show = false;
  f.one_frame(draw);
  f.one_frame(draw);
  const std::optional<tk::Rect> none;
  const tk::Rect shown({100, 50}, {400, 250});
  // The first frame has no predecessor to report. The fourth draws nothing but still sees the
  // third's rectangle, and the fifth is the first to see none: an answer lags by one frame at both
  // ends.
  EXPECT_EQ(dialog, (std::vector<std::optional<tk::Rect>>{none, shown, shown, shown, none}));
  // A dialog on the screen must not be taken for a popup; the two are remembered under separate
  // keys.
  EXPECT_EQ(popup, (std::vector<std::optional<tk::Rect>>(5, none)));
}

TEST(VisualSlots, EachIndexBecomesASlotWithTheRunsDirection) {
  // Starts with a slot already in it, to show that new ones are appended and earlier ones kept.
  std::vector<bidi::VisualSlot> slots{{9, false}};
  std::vector<std::uint64_t> run{4, 3, 2};
  // The indices keep the order in which they come, 4, 3, 2, without sorting, and each takes on the
  // direction given for the whole run.
  ui::collect_char_levels(std::move(run), true, slots);
  EXPECT_EQ(slots, (std::vector<bidi::VisualSlot>{{9, false}, {4, true}, {3, true}, {2, true}}));
  EXPECT_TRUE(run.empty());  // NOLINT: the indices are used up
}

TEST(Tooltip, ContentsWrapAtTheToolkitsTooltipWidth) {
  Frames f;
  tk::Rect used;
  f.frame_ui([&](tk::Ui& ui) {
    // 80 words of 5 characters are far too long for one row, so the width check cannot pass
    // without wrapping.
    std::string words;
    for (int i = 0; i < 80; ++i) words += "word ";
    ui::tooltip_contents(ui, words);
    used = ui.min_rect();
  });
  EXPECT_LE(used.width(), f.ctx().style().spacing.tooltip_width);
  EXPECT_GT(used.height(), 40.0f) << "several rows";
}

// Four bytes per pixel, opaque red. The upload test depends on the buffer being exactly side ×
// side × 4 bytes long.
images::Picture red_square(std::uint32_t side) {
  images::Picture p{side, side, {}};
  for (std::uint32_t i = 0; i < side * side; ++i) p.rgba.insert(p.rgba.end(), {255, 0, 0, 255});
  return p;
}

// All three properties must match on the same entry, since one delta can carry several textures,
// such as the font's.
bool delta_has(const tk::TexturesDelta& delta, std::uint64_t id, std::uint32_t width,
               const tk::TextureOptions& options) {
  for (const auto& [tid, d] : delta.set) {
    if (tid.value == id && d.image.width == width && d.options == options) return true;
  }
  return false;
}

TEST(PictureTextures, UploadedFromAThreadAndHandedToTheRendererAfterTheNextFrame) {
  Frames f;
  images::TextureHandle handle;
  // The thread gets its own copy of the context's handle, taken before it starts. Joining it
  // before the result is read is what makes the plain variable safe to share.
  std::thread loader([&, ctx = f.ctx().handle()] {
    handle = ui::upload_picture_texture(ctx, "pic@64", red_square(8), images::TextureOptions{});
  });
  loader.join();
  ASSERT_NE(handle.id, 0u);
  EXPECT_EQ(handle.size, (images::PixelSize{8, 8}));
  // The upload happens outside a frame, so a frame has to be run before the renderer's delta is
  // expected to hold it.
  f.frame([](tk::Context&) {});
  EXPECT_TRUE(delta_has(f.ctx().textures().take_delta(), handle.id, 8, tk::TextureOptions{}));
  const auto meta = f.ctx().textures().meta(tk::TextureId{handle.id});
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->name, "pic@64");

  images::Picture broken = red_square(4);
  // 4 × 4 pixels need 64 bytes and 63 are left. A buffer that does not fit its size gives the
  // handle 0 instead of a texture.
  broken.rgba.pop_back();
  EXPECT_EQ(ui::upload_picture_texture(f.ctx().handle(), "bad", broken, {}).id, 0u);

  // Counted relative to this moment, because the context may hold textures of its own.
  const std::size_t live = f.ctx().textures().live_count();
  handle = {};
  EXPECT_EQ(f.ctx().textures().live_count(), live - 1) << "dropping the last handle releases it";
}

TEST(PictureTextures, TheWindowsUiHostGivesTheLoadersThisToolkit) {
  // The process id keeps test runs at the same time from sharing a directory.
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("quorb-ui-tex-{}", ::getpid());
  std::filesystem::create_directories(dir);
  const auto file = dir / "red.png";
  {
    const auto png = images::encode_png(red_square(16));
    ASSERT_TRUE(png);
    // The stream is a temporary, so the file is closed at the end of this statement, before the
    // loader can open it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), png->size());
  }
  Frames f;
  // Has to come before the first request: it ties the picture loaders to this context, and their
  // textures must end up here.
  app::make_toolkit_ui_host(f.ctx())->share_with_picture_loaders();
  const std::string source = "file:" + file.string();
  std::optional<images::TextureHandle> ready;
  // The first call starts the loading and returns nothing yet; the later ones ask the cache again.
  // 500 tries 10 ms apart allow about 5 seconds before the test gives up.
  for (int i = 0; i < 500 && !ready; ++i) {
    ready = images::image_get_or_request(source, 64);
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(ready) << "the loader put a texture of this context into the cache";
  f.frame([](tk::Context&) {});
  tk::TextureOptions linear_clamped;
  // A side of 64 was asked for but the picture is 16 wide, and it is uploaded at 16: smaller
  // pictures are not enlarged.
  EXPECT_TRUE(delta_has(f.ctx().textures().take_delta(), ready->id, 16, linear_clamped));
  std::filesystem::remove_all(dir);
}

}  // namespace
