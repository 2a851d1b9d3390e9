#pragma once
// Scripted headless frames for toolkit tests.

#include <functional>
#include <string>
#include <vector>

#include "toolkit/area.hpp"
#include "toolkit/context.hpp"
#include "toolkit/frame_step.hpp"
#include "toolkit/ui.hpp"

namespace tktest {

class FrameDriver {
 public:
  // Widgets sit edge to edge, as the application sets them.
  explicit FrameDriver(tk::Vec2 screen = {800, 600}) : screen_(screen) {
    for (tk::Theme t : {tk::Theme::Dark, tk::Theme::Light}) ctx_.style_of(t).spacing.item_spacing = {0, 0};
  }

  tk::Context& ctx() { return ctx_; }

  void move(tk::Vec2 p) {
    pos_ = p;
    events_.push_back(tk::ev::PointerMoved{p});
  }
  void press(tk::PointerButton b = tk::PointerButton::Primary) {
    events_.push_back(tk::ev::PointerButton{pos_, b, true, {}});
  }
  void release(tk::PointerButton b = tk::PointerButton::Primary) {
    events_.push_back(tk::ev::PointerButton{pos_, b, false, {}});
  }
  void key(tk::Key k, bool pressed = true, tk::Modifiers m = {}) {
    events_.push_back(tk::ev::Key{k, std::nullopt, pressed, false, m});
  }
  void text(std::string t) { events_.push_back(tk::ev::Text{std::move(t)}); }
  void wheel(float dy) { events_.push_back(tk::ev::MouseWheel{tk::WheelUnit::Point, {0, dy}, {}}); }
  void event(tk::Event e) { events_.push_back(std::move(e)); }

  // One frame; the draw function gets the context between begin and end. Input the toolkit
  // hands to later frames (one keystroke or button change each) waits for the next call.
  tk::FrameOutput frame(const std::function<void(tk::Context&)>& draw) {
    return ctx_.run(next_input(), draw);
  }

  // The frames the window's runner runs for the input given so far (see frame_step.hpp).
  tk::FrameStep step(const std::function<void(tk::Context&)>& draw) {
    return tk::run_frame_step(ctx_, next_input(), draw);
  }
  tk::FrameStep step_ui(const std::function<void(tk::Ui&)>& draw) { return step(in_screen_area(draw)); }
  void set_window_focused(bool on) { focused_ = on; }

  // Clicks the middle of a widget drawn in the last frame: move, press, release, a step each.
  // False when no widget with that id was drawn.
  bool click(tk::Id id, const std::function<void(tk::Context&)>& draw) {
    const auto rect = ctx_.widget_rect(id);
    if (!rect) return false;
    move(rect->center());
    frame(draw);
    press();
    frame(draw);
    release();
    frame(draw);
    return true;
  }

  // A frame whose contents are drawn in one middle-layer area over the whole screen.
  tk::FrameOutput frame_ui(const std::function<void(tk::Ui&)>& draw) { return frame(in_screen_area(draw)); }

 private:
  tk::Context ctx_;
  tk::Vec2 screen_;
  tk::Vec2 pos_;
  double time_ = 1.0;
  bool focused_ = true;
  std::vector<tk::Event> events_;

  // The contents drawn in one middle-layer area over the whole screen.
  std::function<void(tk::Context&)> in_screen_area(const std::function<void(tk::Ui&)>& draw) const {
    return [this, &draw](tk::Context& c) {
      tk::Area(tk::Id("test-area")).fixed_pos({0, 0}).fixed_size(screen_).show(c, draw);
    };
  }

  tk::RawInput next_input() {
    tk::RawInput in;
    in.screen_rect = tk::Rect({0, 0}, screen_);
    in.time = time_;
    in.focused = focused_;
    time_ += 1.0 / 60.0;
    in.events = std::move(events_);
    events_.clear();
    return in;
  }
};

}  // namespace tktest
