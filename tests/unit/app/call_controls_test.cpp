// The "Leave call" button drawn headless: where it sits in its row and what a click reports.

#include "chat_app_fixture.hpp"
#include "toolkit/area.hpp"
#include "toolkit/context.hpp"

namespace {

class LeaveCallButton : public apptest::ChatAppTest {
 protected:
  // One frame drawing the button in a 600 x 56 row at (100, 200); whether it reported a click.
  bool frame(app::ChatApp& a, std::vector<tk::Event> events = {}) {
    tk::RawInput in;
    in.events = std::move(events);
    in.screen_rect = tk::Rect({0, 0}, {1120, 760});
    in.time = time_ += 0.1;
    bool clicked = false;
    ctx_.run(std::move(in), [&](tk::Context& c) {
      tk::Area(tk::Id("row")).fixed_pos({0, 0}).fixed_size({1120, 760}).show(c, [&](tk::Ui& ui) {
        clicked = a.leave_call_button(ui, tk::Rect::from_min_size({100, 200}, {600, 56}));
      });
    });
    return clicked;
  }
  tk::Context ctx_;
  double time_ = 1.0;
};

TEST_F(LeaveCallButton, SitsAtTheRowsRightEndAndReportsAClick) {
  auto& a = signed_in_app();
  EXPECT_FALSE(frame(a));
  const auto shown = ctx_.widget_rect(tk::Id("call-leave"));
  ASSERT_TRUE(shown.has_value());
  EXPECT_FLOAT_EQ(shown->max.x, 690.0f);
  EXPECT_FLOAT_EQ(shown->height(), 36.0f);
  EXPECT_FLOAT_EQ(shown->center().y, 228.0f);
  EXPECT_GT(shown->width(), 50.0f);  // the label's width and room for the icon

  const auto at = shown->center();
  EXPECT_FALSE(frame(a, {tk::ev::PointerMoved{at}}));
  EXPECT_FALSE(frame(a, {tk::ev::PointerButton{at, tk::PointerButton::Primary, true, {}}}));
  EXPECT_TRUE(frame(a, {tk::ev::PointerButton{at, tk::PointerButton::Primary, false, {}}}));
  EXPECT_FALSE(frame(a));

  // A press elsewhere released over it is no click of the button.
  const tk::Vec2 outside{50, 50};
  frame(a, {tk::ev::PointerMoved{outside}});
  frame(a, {tk::ev::PointerButton{outside, tk::PointerButton::Primary, true, {}}});
  frame(a, {tk::ev::PointerMoved{at}});
  EXPECT_FALSE(frame(a, {tk::ev::PointerButton{at, tk::PointerButton::Primary, false, {}}}));
}

}  // namespace
