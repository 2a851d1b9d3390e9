/*
 * Runs one batch of input through the context until the picture stops changing. The output of each
 * frame is folded into a single FrameOutput, and its draw data is reduced to a 64-bit hash to
 * compare with that of the frame before. Two equal hashes in a row with no input left end the
 * step. Frames that start with input queued don't count towards the settle limit.
 */
#include "toolkit/frame_step.hpp"

#include <cstring>

#include "toolkit/context_impl.hpp"

namespace tk {
namespace {

// A quick word-at-a-time mix; the draw data of a full window is a few hundred kilobytes.
struct Hasher {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;

  void word(std::uint64_t w) {
    h ^= w;
    h *= 0xBF58476D1CE4E5B9ull;
    // Multiplication carries a change only towards higher bits, so the shift feeds the high bits
    // back into the low ones.
    h ^= h >> 31;
  }
  void bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      word(w);
    }
    // The 0 to 7 leftover bytes go into a zeroed word, with the low 8 bits of the length mixed
    // into its top byte. For n = 20, two whole words are mixed, then 4 bytes with the 20.
    std::uint64_t tail = 0;
    std::memcpy(&tail, p + i, n - i);
    word(tail ^ (std::uint64_t(n) << 56));
  }
  // Hashes the raw bytes, so use it for types without padding, whose stray contents could make
  // equal values differ.
  template <class T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
};

// A new batch's state without its one-off contents: the frames after the first take only what
// the toolkit still holds, at the same moment in time.
RawInput follow_up(const RawInput& first) {
  RawInput next;
  next.viewport_id = first.viewport_id;
  next.viewports = first.viewports;
  // The copied infos still carry the first frame's events, which would otherwise be delivered
  // again in each later frame.
  for (auto& [id, info] : next.viewports) info.events.clear();
  next.screen_rect = first.screen_rect;
  next.time = first.time;
  next.modifiers = first.modifiers;
  next.hovered_files = first.hovered_files;
  next.focused = first.focused;
  next.system_theme = first.system_theme;
  return next;
}

// What must survive is moved out of step first, because the assignment replaces it whole. Commands
// are joined in frame order, while a newer link or copied text wins over the older one.
void keep(FrameOutput& step, FrameOutput frame) {
  std::optional<double> delayed;
  if (step.repaint_after && *step.repaint_after > 0.0) delayed = step.repaint_after;
  std::optional<OpenUrl> url = std::move(step.platform_output.open_url);
  std::string copied = std::move(step.platform_output.copied_text);
  std::vector<ViewportCommand> commands = std::move(step.viewport_commands);
  for (auto& cmd : frame.viewport_commands) commands.push_back(std::move(cmd));
  step = std::move(frame);
  step.viewport_commands = std::move(commands);
  if (!step.platform_output.open_url) step.platform_output.open_url = std::move(url);
  if (step.platform_output.copied_text.empty()) step.platform_output.copied_text = std::move(copied);
  // A request for "now" is answered by the frames that follow it; only the last frame's stands.
  // A request for later stands whichever frame made it.
  if (delayed && (!step.repaint_after || *step.repaint_after > *delayed)) step.repaint_after = delayed;
}

}  // namespace

// Without valid draw data the hash is 0, so two such frames in a row compare as equal.
std::uint64_t draw_data_hash(Context& ctx) {
  ImDrawData* data = frame_draw_data(ctx);
  Hasher h;
  if (!data || !data->Valid) return 0;
  h.value(data->DisplayPos);
  h.value(data->DisplaySize);
  h.value(data->FramebufferScale);
  for (int i = 0; i < data->CmdListsCount; ++i) {
    const ImDrawList* list = data->CmdLists[i];
    h.value(list->VtxBuffer.Size);
    h.bytes(list->VtxBuffer.Data, sizeof(ImDrawVert) * static_cast<std::size_t>(list->VtxBuffer.Size));
    h.bytes(list->IdxBuffer.Data, sizeof(ImDrawIdx) * static_cast<std::size_t>(list->IdxBuffer.Size));
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      h.value(cmd.ClipRect);
      h.value(cmd.TextureId);
      h.value(cmd.VtxOffset);
      h.value(cmd.IdxOffset);
      h.value(cmd.ElemCount);
    }
  }
  return h.h;
}

FrameStep run_frame_step(Context& ctx, RawInput input, const std::function<void(Context&)>& draw,
                         const std::function<void()>& before_frame) {
  FrameStep step;
  // Has to be built before input is moved into the first frame.
  const RawInput next = follow_up(input);
  auto one = [&](RawInput in) {
    if (before_frame) before_frame();
    keep(step.output, ctx.run(std::move(in), draw));
    ++step.frames;
    return draw_data_hash(ctx);
  };
  std::uint64_t last = one(std::move(input));
  int settling = 0;
  for (;;) {
    const bool queued = ctx.has_pending_input();
    if (!queued && settling == kMaxSettleFrames) break;
    const std::uint64_t now = one(next);
    // A frame that began with input queued only gives a new drawing to compare with; it can't end
    // the step.
    if (queued) {
      last = now;
      continue;
    }
    ++settling;
    // Input queued during the frame keeps the loop going even if the picture held still. With no
    // input queued at all, a steady picture takes two frames, and one that keeps changing takes
    // five and leaves settled false.
    if (now == last && !ctx.has_pending_input()) {
      step.settled = true;
      break;
    }
    last = now;
  }
  step.draw_hash = last;
  return step;
}

}  // namespace tk
