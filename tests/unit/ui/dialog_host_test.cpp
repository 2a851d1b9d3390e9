// The dialog host drawn by the application's frame: placement by the previous frame's size,
// the ways it closes, where results and errors of its work land, and the shared widgets.

#include "ui/dialog_host.hpp"

#include <gtest/gtest.h>

#include "tests/support/screen_harness.hpp"
#include "ui/input_queries.hpp"
#include "ui/person_colors.hpp"

namespace {

using screentest::Frames;
using screentest::ScreenTest;
using ui::Dialog;
using ui::WidgetKey;

// Tests put a dialog into a signed-in app, run whole application frames, and then read back the
// dialog's area, the widgets' rectangles and the painted shapes. The area comes from the toolkit's
// memory of the last drawn frame, so a run has to come before any reading of it.
class DialogHost : public ScreenTest {
 protected:
  // Group 10 is the one that the group-settings and invite cases name. A case that uses another
  // group id needs that group added here, or its dialog closes by itself before the checks.
  app::ChatApp& with_dialog(Dialog dialog) {
    auto& a = signed_in_app();
    // The group and invite dialogs close when their group is not among the user's groups.
    a.servers = {group(10)};
    a.dialog = std::move(dialog);
    return a;
  }
  // The cast is there because this helper is const while the harness hands out its context from a
  // non-const object. The result is empty when the previous frame had no dialog.
  std::optional<tk::Rect> area() const { return ui::dialog_area_rect(const_cast<Frames&>(frames).ctx()); }
  // Finds the backdrop by its fill alone, either of two strengths of black. If the host's shades
  // change, these two must change with them, or the checks that expect no backdrop would pass
  // without looking at anything.
  bool backdrop_painted() const {
    for (const auto& r : frames.record().all<tk::RectShape>()) {
      if (r.fill == tk::Color32::from_black_alpha(150) || r.fill == tk::Color32::from_black_alpha(90))
        return true;
    }
    return false;
  }
};

// Placed by a first guess of 300 high in its first frame, then by its contents: the frame the
// window shows is the second, centred on the real height, and it stays there.
TEST_F(DialogHost, ShownCentredOnItsRealSizeFromTheStart) {
  struct Case {
    const char* name;
    tk::Vec2 window;
    Dialog dialog;
    // The outer width, frame included, as the area reports it.
    float width;
  };
  const Case cases[] = {
      {"confirm", {1120, 760}, Dialog(Dialog::Confirm{}), 420},
      {"settings", {1120, 760}, Dialog(Dialog::Settings{}), 470},
      {"group settings",
       {1120, 760},
       Dialog(Dialog::GroupSettings{"", "", std::nullopt, std::nullopt, 10, 0}),
       500},
      {"invitation", {1120, 760}, Dialog(Dialog::Invitation{}), 380},
      {"check email", {1120, 760}, Dialog(Dialog::CheckEmail{}), 420},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frames.set_screen(c.window);
    auto& a = with_dialog(c.dialog);
    run(a);
    // One run has to be enough: the guessed frame and the corrected one both belong to it.
    EXPECT_TRUE(frames.settled());
    auto first = area();
    ASSERT_TRUE(first);
    // For the 420 wide confirm dialog in the 1120 wide window this is 560 - 210 = 350.
    EXPECT_FLOAT_EQ(first->min.x, c.window.x / 2 - c.width / 2);
    EXPECT_FLOAT_EQ(first->min.y, c.window.y / 2 - first->height() / 2);
    EXPECT_FLOAT_EQ(first->width(), c.width);
    // A height of exactly 300 could not be told from the first guess, so the centring check above
    // would prove nothing about measuring.
    EXPECT_NE(first->height(), 300.0f) << "the contents decide the real height";
    // A further run must leave the dialog where it is; placement that fed on its own result would
    // drift here.
    run(a);
    const auto second = area();
    ASSERT_TRUE(second);
    EXPECT_FLOAT_EQ(second->min.y, c.window.y / 2 - first->height() / 2);
    EXPECT_FLOAT_EQ(second->height(), first->height());
    // A frame without a dialog lies between the cases, so each one opens anew instead of swapping
    // the contents of a dialog that is already open.
    a.dialog.reset();
    run(a);
  }
}

TEST_F(DialogHost, StaysEightFromTheLeftAndFortyFromTheTopAndIsNotShrunk) {
  // Centred, a 420 wide dialog would start at 215 - 210 = 5, which the left limit raises to 8. Its
  // right edge then lies at 428, still with its full width, 2 short of the window's edge.
  frames.set_screen({430, 260});
  auto& a = with_dialog(Dialog(Dialog::CheckEmail{}));
  run(a);
  run(a);
  const auto r = area();
  ASSERT_TRUE(r);
  EXPECT_FLOAT_EQ(r->min.x, 8.0f);
  EXPECT_FLOAT_EQ(r->min.y, 40.0f);
  EXPECT_FLOAT_EQ(r->width(), 420.0f);
}

TEST_F(DialogHost, PictureViewerTakesItsWidthFromTheWindowAndAnInnerMarginOf14) {
  auto& a = with_dialog(Dialog(Dialog::PictureViewer{}));
  run(a);
  run(a);
  const auto close = frames.rect_of(WidgetKey("dlg-close"));
  const auto r = area();
  ASSERT_TRUE(r && close);
  // 0.8 × 1120 = 896 wide; the content is 40 narrower whatever the margin, so the frame is
  // 856 + 2 × 14.
  EXPECT_FLOAT_EQ(r->width(), 884.0f);
  // The button ends where the content ends, which leaves the same 14 to the dialog's right edge:
  // 884 - 14 - 856 = 14.
  EXPECT_FLOAT_EQ(close->max.x, r->min.x + 14 + 856);
}

TEST_F(DialogHost, ClosesByTheCloseButtonTheBackdropAndEscapeEvenFromAFocusedField) {
  enum class Act { CloseButton, Backdrop, Escape, InsideClick };
  struct Case {
    const char* name;
    Act act;
    bool closes;
  };
  const Case cases[] = {
      {"close button", Act::CloseButton, true},
      {"backdrop", Act::Backdrop, true},
      {"escape with the code field focused", Act::Escape, true},
      {"a click inside the dialog", Act::InsideClick, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = with_dialog(Dialog(Dialog::CheckEmail{}));
    // Nothing clicks the code field in these two frames, so the focus that the Escape case asserts
    // below must have been given by the dialog itself.
    run(a);
    run(a);
    const auto dialog = area();
    ASSERT_TRUE(dialog);
    // The move, the press and the release each get a frame of their own, because a click counts on
    // the frame of the release and needs the pointer's place to be known before the press.
    auto click_at = [&](tk::Vec2 p) {
      frames.move(p);
      run(a);
      frames.press();
      run(a);
      frames.release();
      run(a);
    };
    switch (c.act) {
      case Act::CloseButton: ASSERT_TRUE(click(a, WidgetKey("dlg-close"))); break;
      // The dialog is 420 wide in a 1120 wide window and so spans x 350 to 770; x 20 is well to
      // its left.
      case Act::Backdrop: click_at({20, 700}); break;
      case Act::Escape:
        // Without this check the case could pass with no field focused, and would not show that a
        // focused field lets Escape through to the dialog.
        ASSERT_TRUE(ui::has_focus(frames.ctx(), WidgetKey("verify-code").id()));
        frames.key(tk::Key::Escape);
        run(a);
        break;
      // Measured from the dialog's own corner, so the point moves with it if its size or centring
      // changes.
      case Act::InsideClick: click_at(dialog->min + tk::Vec2{30, 120}); break;
    }
    EXPECT_EQ(!a.dialog.has_value(), c.closes);
    // The frame that handles the closing may have painted the backdrop already, so what is drawn
    // is judged one frame later.
    run(a);
    EXPECT_EQ(backdrop_painted(), !c.closes);
  }
}

TEST_F(DialogHost, WithoutADialogNothingIsDrawnAndNoBackdropTakesClicks) {
  auto& a = signed_in_app();
  run(a);
  EXPECT_FALSE(backdrop_painted());
  EXPECT_FALSE(area());
  EXPECT_FALSE(frames.rect_of(WidgetKey("dlg-close")));
}

// An event sent through the app's channel is handled by the next run. An error goes to the open
// dialog if that kind takes it, and otherwise to the flash line: "bad name" stays out of the flash
// line with add-group open but appears there with check-email open. A finished action closes the
// dialog or leaves it, as its flag says.
TEST_F(DialogHost, ResultsOfItsWorkLandInTheOpenDialogOrTheFlashLine) {
  using Event = svc::AppEvent;
  Dialog::AddGroup busy_add;
  busy_add.busy = true;
  Dialog::RenameChannel rename;
  rename.channel = 4;
  struct Case {
    const char* name;
    Dialog dialog;
    // A function rather than a value, so that each event is built as a fresh temporary when it is
    // sent; the cases are const and could not be moved from.
    Event (*event)();
    bool stays_open;
    const char* flash;  // null: none
  };
  const Case cases[] = {
      {"group error into add-group", Dialog(busy_add), [] { return Event{Event::DialogError{"bad name"}}; },
       true, nullptr},
      {"group error with another dialog", Dialog(Dialog::CheckEmail{}),
       [] { return Event{Event::DialogError{"bad name"}}; }, true, "bad name"},
      {"action error into rename", Dialog(rename), [] { return Event{Event::ActionFailed{"too long"}}; },
       true, nullptr},
      {"action error with the invite dialog", Dialog(Dialog::Invite{10}),
       [] { return Event{Event::ActionFailed{"too long"}}; }, true, "too long"},
      {"done and close", Dialog(Dialog::Confirm{}),
       [] {
         return Event{Event::ActionDone{"Deleted", true}};
       },
       false, "Deleted"},
      {"done and stay", Dialog(Dialog::Confirm{}),
       [] {
         return Event{Event::ActionDone{std::nullopt, false}};
       },
       true, nullptr},
      {"a code that failed", Dialog(Dialog::CheckEmail{}),
       [] { return Event{Event::VerifyFailed{"wrong code"}}; }, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = with_dialog(c.dialog);
    // Opens the dialog before the event arrives, since where the event lands depends on what is
    // open.
    run(a);
    a.events_tx.send(c.event());
    run(a);
    EXPECT_EQ(a.dialog.has_value(), c.stays_open);
    if (c.flash) {
      EXPECT_TRUE(frames.record().text(c.flash)) << "shown as the flash line";
    } else {
      // Shows just that the message stayed out of the flash line. That a failed code is really
      // visible in its dialog is the subject of the next test.
      EXPECT_FALSE(a.flash);
    }
  }
}

TEST_F(DialogHost, AFailedCodeShowsInTheDialogsErrorLine) {
  auto& a = with_dialog(Dialog(Dialog::CheckEmail{}));
  run(a);
  a.events_tx.send(svc::AppEvent{svc::AppEvent::VerifyFailed{"wrong code"}});
  run(a);
  const auto shown = frames.record().text("wrong code");
  ASSERT_TRUE(shown);
  // The colour tells the error line from ordinary text with the same words.
  EXPECT_EQ(shown->color, frames.palette().danger);
}

// A space follows the third character, and characters are counted, not bytes. The four Hebrew
// letters take two bytes each, so a split after three bytes would cut the second letter in half.
TEST(DialogWidgets, InviteNumberDisplay) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},          {"12", "12"},          {"123", "123"},
      {"1234", "123 4"}, {"123456", "123 456"}, {"\u05d0\u05d1\u05d2\u05d3", "\u05d0\u05d1\u05d2 \u05d3"}};
  for (const auto& c : cases) EXPECT_EQ(ui::format_invite_number(c.in), c.out) << c.in;
}

TEST(DialogWidgets, SwatchGridColumnsByWidthAndAClickSelects) {
  struct Case {
    float width;
    int columns;
    float height;
  };
  // Swatches are 26 wide and repeat every 34. 380 / 34 gives 11 whole columns and 430 / 34 gives
  // 12, while 20 holds none and still gets one. The 12 swatches then fill 2, 1 and 12 rows of 34
  // each, so the height counts the gap after the last row too.
  for (const Case& c : {Case{380, 11, 68}, Case{430, 12, 34}, Case{20, 1, 408}}) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(ui::swatch_columns(c.width), c.columns);
    Frames f;
    std::int64_t selected = 0;
    tk::Rect used;
    auto draw = [&](tk::Ui& ui) {
      tk::Ui column = ui.child_ui(tk::Rect::from_min_size({10, 10}, {c.width, 700}), tk::Direction::TopDown);
      ui::color_swatch_grid(column, f.palette(), "sw", selected);
      used = column.min_rect();
    };
    f.frame_ui(draw);
    EXPECT_FLOAT_EQ(used.height(), c.height);
    // Swatch 11 is the last one, so its place depends on the wrapping: (10, 44) with 11 columns,
    // (384, 10) with 12 and (10, 384) with one.
    EXPECT_EQ(f.rect_of(WidgetKey("sw", 11)),
              tk::Rect::from_min_size(
                  {10.0f + float(11 % c.columns) * 34, 10.0f + float(11 / c.columns) * 34}, {26, 26}));
    ASSERT_TRUE(f.click(WidgetKey("sw", 11), draw));
    EXPECT_EQ(selected, 11);
  }
}

TEST(DialogWidgets, ColourWithOpacityScalesChannelsAndIgnoresTheOwnAlpha) {
  // 0.22 × 255 is 56.1, so the alpha is 56; the channels 63, 215 and 127 become 13.86, 47.3 and
  // 27.94, rounded to 14, 47 and 28.
  EXPECT_EQ(ui::color_with_opacity(tk::Color32::from_rgb(0x3f, 0xd7, 0x7f), 0.22f),
            tk::Color32::from_rgba_premultiplied(14, 47, 28, 56));
  // Full opacity keeps the stored channels and replaces the alpha of 10 by 255; the channels are
  // not divided by the old alpha first.
  EXPECT_EQ(ui::color_with_opacity(tk::Color32::from_rgba_premultiplied(10, 10, 10, 10), 1.0f),
            tk::Color32::from_rgba_premultiplied(10, 10, 10, 255));
  // An opacity above 1 acts as 1.
  EXPECT_EQ(ui::color_with_opacity(tk::Color32::kWhite, 2.0f),
            tk::Color32::from_rgba_premultiplied(255, 255, 255, 255));
}

}  // namespace
