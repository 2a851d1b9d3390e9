#pragma once
// One step of the frame loop: the frames run for one batch of input until what they draw stops
// changing, so that the frame shown never holds a stale or half-drawn state. The runner and the
// headless screen tests both step through here, so tests see exactly the frames the window runs.

#include <cstdint>
#include <functional>

#include "toolkit/context.hpp"
#include "toolkit/input.hpp"
#include "toolkit/output.hpp"

namespace tk {

// Frames run after the input is used up before a changing drawing is shown as it is.
inline constexpr int kMaxSettleFrames = 4;

struct FrameStep {
  // The last frame's output, with every frame's window commands, link and copied text kept and
  // the earliest repaint any of them asked for after a delay.
  FrameOutput output;
  int frames = 0;        // frames run in all
  bool settled = false;  // the last two frames drew the same
  std::uint64_t draw_hash = 0;
};

// Runs a frame for `input`, then frames without new input for as long as input is still queued
// (a press and its release, a move before a press, one keystroke each) and, after that, until
// two frames in a row draw the same or kMaxSettleFrames more have run. `before_frame` runs
// before each frame (tests clear their paint record there).
FrameStep run_frame_step(Context& ctx, RawInput input, const std::function<void(Context&)>& draw,
                         const std::function<void()>& before_frame = nullptr);

// A hash of the last finished frame's draw data: equal hashes, equal pictures.
std::uint64_t draw_data_hash(Context& ctx);

}  // namespace tk
