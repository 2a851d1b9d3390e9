#pragma once
// Frames of a headless application until a condition holds, for the tests that wait on real
// workers and the stand-in service: the whole frame, or one part drawn with the posted events
// applied around it.

#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "app/chat_app.hpp"
#include "tests/support/screen_harness.hpp"

namespace support {

// Runs `frame` until `done` holds or `limit` has passed, with `pause` between frames; the last
// answer of `done` is the result.
template <class Frame, class Done, class Pause>
bool frames_until(Frame&& frame, Done&& done, Pause&& pause, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    frame();
    if (done()) return true;
    pause();
  }
  return done();
}

// Whole frames of the application, which apply the posted events themselves.
inline bool app_frames_until(screentest::Frames& f, app::ChatApp& a, const std::function<bool()>& done,
                             std::chrono::seconds limit = std::chrono::seconds(15)) {
  return frames_until([&] { f.frame([&](tk::Context& c) { a.run_frame(c); }); }, done,
                      [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, limit);
}

// Frames of what `draw` draws, with the posted events applied before each frame and the next
// one waited for (up to 50 ms) after it.
template <class Done>
bool drawn_frames_until(screentest::Frames& f, app::ChatApp& a, const std::function<void(tk::Ui&)>& draw,
                        Done&& done, std::chrono::seconds limit = std::chrono::seconds(15)) {
  return frames_until(
      [&] {
        while (auto event = a.events_rx.try_recv()) a.handle_event(std::move(*event), true);
        f.frame_ui(draw);
      },
      done,
      [&] {
        if (auto event = a.events_rx.recv_for(std::chrono::milliseconds(50)))
          a.handle_event(std::move(*event), true);
      },
      limit);
}

}  // namespace support
