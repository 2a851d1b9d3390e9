#pragma once
// Headless frames of the whole application for the window benchmarks: a 1280×800 screen at 60
// frames a second, focused, with the pointer resting on one point.

#include <memory>

#include "app/chat_app.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "theme/visuals.hpp"
#include "toolkit/context.hpp"

namespace bench {

// The context comes first and goes last: the application is made after the fonts are set, and
// is gone before the context that holds its textures.
class AppFrames {
 public:
  explicit AppFrames(tk::Vec2 pointer) : pointer_(pointer) {
    theme::set_fonts(ctx_);
    theme::apply_visuals(theme::Palette::dark(), ctx_);
  }

  void frame() {
    tk::RawInput in;
    in.screen_rect = tk::Rect({0, 0}, {1280, 800});
    in.time = t_ += 1.0 / 60.0;
    in.focused = true;
    in.events.push_back(tk::ev::PointerMoved{pointer_});
    ctx_.run(std::move(in), [&](tk::Context& c) { app->run_frame(c); });
    ctx_.textures().take_delta();
  }

 private:
  tk::Context ctx_;
  tk::Vec2 pointer_;
  double t_ = 1.0;

 public:
  std::unique_ptr<app::ChatApp> app;
};

}  // namespace bench
