// The popup host: placement by kind, size and window edges; closing on Escape and on clicks
// outside, which never reach the widget below; the frame and the content width; and the
// application frame hosting it.

#include "ui/popup_host.hpp"

#include <gtest/gtest.h>

#include "tests/support/screen_harness.hpp"
#include "ui/input_queries.hpp"
#include "ui/widgets.hpp"

namespace {

using screentest::Frames;
using ui::Popup;

// The same size as the window that the host tests below open, so positions worked out here hold
// there too.
const tk::Rect kScreen({0, 0}, {1000, 700});

TEST(PopupPosition, AnchorEdgesAndTheEmojiOffset) {
  struct Case {
    const char* name;
    Popup popup;
    tk::Vec2 size;
    tk::Vec2 want;
  };
  // Popups keep 8 from the edges. At y 600 a height of 200 would pass 692, so the popup opens
  // upwards at 400; from 492 it ends exactly at 692 and stays. The emoji picker sits 276 to the
  // left and its height plus 6 above its anchor, and 100 - 306 is raised to 8. If a popup is wider
  // than the window, the left limit wins over the right.
  const Case cases[] = {
      {"at its anchor", {Popup::AccountMenu{}, 100, 100}, {250, 200}, {100, 100}},
      {"shifted in from the right edge", {Popup::GroupMenu{1}, 900, 100}, {290, 200}, {1000 - 290 - 8, 100}},
      {"kept 8 from the left", {Popup::UserCard{1}, 2, 100}, {270, 200}, {8, 100}},
      {"above its anchor near the bottom", {Popup::ChannelMenu{1}, 100, 600}, {250, 200}, {100, 400}},
      {"fits exactly above the bottom gap", {Popup::ChannelMenu{1}, 100, 492}, {250, 200}, {100, 492}},
      {"never above the top", {Popup::ChannelMenu{1}, 100, 150}, {250, 690}, {100, 8}},
      {"emoji picker left of and above",
       {Popup::EmojiPicker{}, 500, 500},
       {316, 300},
       {500 - 276, 500 - 306}},
      {"emoji picker near the top opens below its anchor point",
       {Popup::EmojiPicker{7}, 500, 100},
       {316, 300},
       {224, 8}},
      {"wider than the window", {Popup::AccountMenu{}, 50, 50}, {1200, 100}, {8, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tk::Vec2 got = ui::popup_position(c.popup, c.size, kScreen);
    EXPECT_EQ(got, c.want);
  }
  EXPECT_EQ(ui::popup_width(Popup{Popup::EmojiPicker{}}), 316.0f);
  EXPECT_EQ(ui::popup_width(Popup{Popup::LanguageMenu{}}), 170.0f);
  EXPECT_EQ(ui::popup_width(Popup{Popup::DevicesPanel{}}), 290.0f);
}

// Draws a clickable area over the whole window and then the popup host on top of it, so a click
// that leaks past the popup is counted in below_clicks. The contents fill the width they are
// given, which lets the tests read that width back.
struct Host {
  Frames f{{1000, 700}};
  std::optional<Popup> popup;
  float content_width = 0;
  float content_height = 60;
  int below_clicks = 0;
  void draw(tk::Context& ctx) {
    tk::Area(tk::Id("below")).fixed_pos({0, 0}).fixed_size({1000, 700}).show(ctx, [&](tk::Ui& ui) {
      below_clicks += ui::clickable_area(ui, tk::Rect({0, 0}, {1000, 700}), "below").clicked();
    });
    ui::popup_host(ctx, f.palette(), popup, [&](tk::Ui& ui, Popup&) {
      content_width = ui.max_rect().width();
      ui.allocate_space({content_width, content_height});
    });
  }
  void frame() {
    f.frame([&](tk::Context& c) { draw(c); });
  }
};

// Placed by a first guess of 200 high (which reaches into the bottom gap here and so is moved
// up), then by its real size: the frame the window shows is the placed one, with its frame.
TEST(PopupHost, ShownAtItsRealSizeFromTheStart) {
  Host h;
  h.popup = Popup{Popup::AccountMenu{}, 100, 500};  // 500 + 200 reaches into the bottom gap
  h.frame();
  EXPECT_TRUE(h.f.settled());
  // The popup's frame takes 12 of the 250 in width and adds 12 to the height, so contents 60 high
  // make a popup of 72.
  EXPECT_EQ(h.content_width, 250 - 12);
  // At the guessed height the popup would end at 700, past the limit of 692, and open upwards at
  // 300. At its real height it ends at 572, so it is back at its anchor.
  EXPECT_EQ(ui::popup_area_rect(h.f.ctx()), tk::Rect::from_min_size({100, 500}, {250, 72}));
  EXPECT_FALSE(h.f.output().repaint_after) << "nothing left to draw";
  const auto frame = h.f.record().all<tk::RectShape>();
  ASSERT_EQ(frame.size(), 2u);
  EXPECT_EQ(frame[0].rect, tk::Rect::from_min_size({100, 510}, {250, 72})) << "the shadow";
  EXPECT_EQ(frame[0].blur, 28.0f);
  EXPECT_EQ(frame[1].fill, h.f.palette().raised);
  EXPECT_EQ(frame[1].stroke, (tk::Stroke{1.0f, h.f.palette().border}));
  EXPECT_EQ(frame[1].rounding, 14.0f);
}

TEST(PopupHost, OutsideClicksAndEscapeOnlyClose) {
  struct Case {
    const char* name;
    tk::PointerButton button;
    bool escape;
  };
  const Case cases[] = {{"primary click", tk::PointerButton::Primary, false},
                        {"secondary click", tk::PointerButton::Secondary, false},
                        {"Escape", tk::PointerButton::Primary, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host h;
    h.popup = Popup{Popup::UserCard{3}, 100, 100};
    h.frame();
    h.frame();
    if (c.escape) {
      h.f.key(tk::Key::Escape);
      h.frame();
    } else {
      // The card is 270 wide from x 100 and ends at 370, so this point is outside it but over the
      // area below.
      h.f.move({700, 600});
      h.frame();
      h.f.press(c.button);
      h.frame();
      h.f.release(c.button);
      h.frame();
    }
    EXPECT_FALSE(h.popup.has_value());
    // Closing uses the click up. Without that, one click would both dismiss the popup and press
    // whatever lies under it.
    EXPECT_EQ(h.below_clicks, 0) << "the widget below never saw the click";
    h.frame();
    // A plain click now has to reach the area below, which shows that the zero above was the
    // popup's doing and not a widget that cannot be clicked.
    h.f.press();
    h.frame();
    h.f.release();
    h.frame();
    EXPECT_EQ(h.below_clicks, 1) << "with the popup gone it is clickable again";
  }
}

TEST(PopupHost, ClicksInsideReachTheContents) {
  Host h;
  h.popup = Popup{Popup::GroupMenu{5}, 100, 100};
  int item_clicks = 0;
  auto draw = [&](tk::Context& ctx) {
    ui::popup_host(ctx, h.f.palette(), h.popup, [&](tk::Ui& ui, Popup&) {
      item_clicks += ui::clickable_area(ui, ui.allocate_space({200, 30}), "pop-item").clicked();
    });
  };
  h.f.frame(draw);
  h.f.frame(draw);
  // Takes a function that runs a whole frame, because the item is drawn inside the popup host and
  // not straight into a panel.
  ASSERT_TRUE(h.f.click_with(ui::WidgetKey("pop-item"), [&] { h.f.frame(draw); }));
  EXPECT_EQ(item_clicks, 1);
  // The host does not close after a click inside; closing on a choice is left to the contents.
  EXPECT_TRUE(h.popup.has_value());
}

class PopupFrame : public screentest::ScreenTest {};

TEST_F(PopupFrame, TheApplicationHostsThePopupSignedOutToo) {
  // An app that has not been signed in, so the popup must not depend on the main screen being
  // drawn.
  auto& app = make_app();
  app.popup = Popup{Popup::LanguageMenu{}, 1000, 40};
  run(app);
  run(app);
  const auto r = ui::popup_area_rect(frames.ctx());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->width(), 170.0f);
  // From x 1000 a width of 170 would end at 1170, so the popup moves left until it ends at 1112, 8
  // short of the window's edge.
  EXPECT_EQ(r->right(), 1120 - 8.0f);
  frames.key(tk::Key::Escape);
  run(app);
  EXPECT_FALSE(app.popup.has_value());
}

}  // namespace
