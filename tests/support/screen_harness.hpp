#pragma once
// Headless frames for screen tests: a toolkit context without a window, scripted input, widgets
// found by their id key, and a record of what each frame painted.
//
//   screentest::Frames f;                                   // 1120 × 760, the program's fonts
//   auto draw = [&](tk::Ui& ui) { ui::primary_button(ui, r, "go", "Go", f.palette(), true); };
//   f.frame_ui(draw);                                       // the frames the window runs for
//                                                           // the input so far (a step)
//   f.click(ui::WidgetKey("go"), draw);                     // move, press, release: a step each
//   f.burst_click(ui::WidgetKey("go"), draw);               // all three in one step
//   f.record().text("Go")->rect; f.record().all<tk::RectShape>();   // what the shown frame painted
//
// Each step runs exactly the frames the window's runner runs for the same input (the toolkit's
// frame step: the input's own frames, then frames until the drawing settles), so what a test
// reads is what the window would show, with no extra frames to hide a change drawn late.
//   f.cursor();                                             // the pointer shape it asked for
//
// screentest::ScreenTest is a GoogleTest fixture that adds a ChatApp built with the worker spy
// and the recording hooks (tests/unit/app/chat_app_fixture.hpp), drawn by its real frame:
//   auto& app = signed_in_app();  run(app);  click(app, ui::WidgetKey("rail", "srv", 12));
//   workers->named("open_dm")                                // which workers the clicks started

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/unit/app/chat_app_fixture.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "theme/visuals.hpp"
#include "toolkit/area.hpp"
#include "toolkit/context.hpp"
#include "toolkit/frame_step.hpp"
#include "toolkit/paint_record.hpp"
#include "toolkit/ui.hpp"
#include "ui/widget_key.hpp"

namespace screentest {

class Frames {
 public:
  explicit Frames(tk::Vec2 screen = {1120, 760}, bool dark = true) : screen_(screen) {
    theme::set_fonts(ctx_);
    set_dark(dark);
    ctx_.set_paint_recorder(&record_);
  }
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;

  tk::Context& ctx() { return ctx_; }
  const theme::Palette& palette() const { return palette_; }
  void set_dark(bool dark) {
    palette_ = theme::Palette::of(dark);
    theme::apply_visuals(palette_, ctx_);
  }
  void set_pixels_per_point(float ppp) { ppp_ = ppp; }
  void set_screen(tk::Vec2 size) { screen_ = size; }

  // Input for the next frame.
  void move(tk::Vec2 p) {
    pos_ = p;
    events_.push_back(tk::ev::PointerMoved{p});
  }
  void press(tk::PointerButton b = tk::PointerButton::Primary) {
    events_.push_back(tk::ev::PointerButton{pos_, b, true, modifiers_});
  }
  void release(tk::PointerButton b = tk::PointerButton::Primary) {
    events_.push_back(tk::ev::PointerButton{pos_, b, false, modifiers_});
  }
  // A key-down (the toolkit marks a press of a key already down as a repeat) or key-up.
  void key(tk::Key k, bool pressed = true) {
    events_.push_back(tk::ev::Key{k, std::nullopt, pressed, false, modifiers_});
  }
  void type(std::string text) { events_.push_back(tk::ev::Text{std::move(text)}); }
  void event(tk::Event e) { events_.push_back(std::move(e)); }
  // Held from now on, until changed.
  void hold(tk::Modifiers m) { modifiers_ = m; }
  void set_window_focused(bool on) { focused_ = on; }
  void hover_files(std::vector<tk::HoveredFile> files) { hovered_ = std::move(files); }
  // Dropped in the next frame only.
  void drop_files(std::vector<tk::DroppedFile> files) { dropped_ = std::move(files); }

  // One step: the frames the window runs for the input given since the last step. The record
  // holds the painting of the step's last frame, the one the window shows.
  tk::FrameOutput& frame(const std::function<void(tk::Context&)>& draw) {
    tk::RawInput in = next_input();
    tk::FrameStep step = tk::run_frame_step(ctx_, std::move(in), draw, [this] { record_.clear(); });
    frames_run_ = step.frames;
    settled_ = step.settled;
    out_ = std::move(step.output);
    return out_;
  }
  // Exactly one frame, for what the queries and widgets report within a frame; screens are
  // checked with frame(), the frames the window runs.
  tk::FrameOutput& one_frame(const std::function<void(tk::Context&)>& draw) {
    tk::RawInput in = next_input();
    record_.clear();
    out_ = ctx_.run(std::move(in), draw);
    frames_run_ = 1;
    settled_ = false;
    return out_;
  }
  tk::FrameOutput& one_frame_ui(const std::function<void(tk::Ui&)>& draw) {
    return one_frame(in_screen_area(draw));
  }
  // Frames the last step ran, and whether its last two drew the same.
  int frames_run() const { return frames_run_; }
  bool settled() const { return settled_; }
  // A frame whose contents are drawn in one middle-layer area over the whole screen.
  tk::FrameOutput& frame_ui(const std::function<void(tk::Ui&)>& draw) { return frame(in_screen_area(draw)); }

  // Where the widget sensed the pointer in the last frame.
  std::optional<tk::Rect> rect_of(const ui::WidgetKey& key) const { return ctx_.widget_rect(key.id()); }

  // Moves over the widget drawn in the last frame and runs a frame; false when it was not drawn.
  bool hover(const ui::WidgetKey& key, const std::function<void(tk::Ui&)>& draw) {
    const auto r = rect_of(key);
    if (!r) return false;
    move(r->center());
    frame_ui(draw);
    return true;
  }
  // Move, press and release over the widget, one step each; false when it was not drawn.
  bool click(const ui::WidgetKey& key, const std::function<void(tk::Ui&)>& draw) {
    return click_with(key, [&] { frame_ui(draw); });
  }
  bool click_with(const ui::WidgetKey& key, const std::function<void()>& run_frame) {
    const auto r = rect_of(key);
    if (!r) return false;
    move(r->center());
    run_frame();
    press();
    run_frame();
    release();
    run_frame();
    return true;
  }
  // Move, press and release arriving together, as scripted input and slow links deliver them.
  bool burst_click(const ui::WidgetKey& key, const std::function<void(tk::Ui&)>& draw) {
    return burst_click_with(key, [&] { frame_ui(draw); });
  }
  bool burst_click_with(const ui::WidgetKey& key, const std::function<void()>& run_frame) {
    const auto r = rect_of(key);
    if (!r) return false;
    move(r->center());
    press();
    release();
    run_frame();
    return true;
  }

  const tk::PaintRecord& record() const { return record_; }
  const tk::FrameOutput& output() const { return out_; }
  tk::CursorIcon cursor() const { return out_.platform_output.cursor_icon; }

 private:
  tk::Context ctx_;
  tk::PaintRecord record_;
  theme::Palette palette_;
  tk::Vec2 screen_;
  tk::Vec2 pos_;
  float ppp_ = 1.0f;
  double time_ = 1.0;
  tk::Modifiers modifiers_;
  bool focused_ = true;
  std::vector<tk::HoveredFile> hovered_;
  std::vector<tk::DroppedFile> dropped_;
  std::vector<tk::Event> events_;
  tk::FrameOutput out_;
  int frames_run_ = 0;

  // The contents drawn in one middle-layer area over the whole screen.
  std::function<void(tk::Context&)> in_screen_area(const std::function<void(tk::Ui&)>& draw) const {
    return [this, &draw](tk::Context& c) {
      tk::Area(tk::Id("screen-test")).fixed_pos({0, 0}).fixed_size(screen_).show(c, draw);
    };
  }

  tk::RawInput next_input() {
    tk::RawInput in;
    in.screen_rect = tk::Rect({0, 0}, screen_);
    in.viewports[tk::kRootViewport].native_pixels_per_point = ppp_;
    in.time = time_;
    time_ += 1.0 / 60.0;
    in.modifiers = modifiers_;
    in.focused = focused_;
    in.hovered_files = hovered_;
    in.dropped_files = std::move(dropped_);
    dropped_.clear();
    in.events = std::move(events_);
    events_.clear();
    return in;
  }
  bool settled_ = false;
};

// A ChatApp with the worker spy and recording hooks, drawn by its real frame on Frames.
class ScreenTest : public apptest::ChatAppTest {
 protected:
  Frames frames;

  tk::FrameOutput& run(app::ChatApp& app) {
    return frames.frame([&](tk::Context& c) { app.run_frame(c); });
  }
  bool click(app::ChatApp& app, const ui::WidgetKey& key) {
    return frames.click_with(key, [&] { run(app); });
  }
  bool burst_click(app::ChatApp& app, const ui::WidgetKey& key) {
    return frames.burst_click_with(key, [&] { run(app); });
  }
};

}  // namespace screentest
