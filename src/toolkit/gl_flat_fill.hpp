#pragma once
// Flat fills without their texture. Most of a window's pixels are solid colour, drawn through
// the white texel; on a software renderer sampling it costs about a quarter of every frame. The
// draw commands whose every vertex uses that texel are drawn with a program that passes the
// vertex colour on, which gives the same pixels. Inside the toolkit only.

#include <imgui.h>

namespace tk {

// Rewrites the draw data for ImGui's renderer: before each run of flat commands, a callback
// that hands the draw to `flat_program` (called with `user_data` in the command); after the
// run, ImGui's reset-render-state callback, so its own program draws the rest. The state runs
// on across the draw lists, as the renderer's does. Returns the number of flat commands.
int mark_flat_fills(ImDrawData* data, ImVec2 white_uv, ImDrawCallback flat_program, void* user_data);

// The GL program for flat fills, made in the window's context on first use. If it cannot be
// made, flat fills are drawn as before, with the renderer's own program.
class GlFlatFill {
 public:
  GlFlatFill() = default;
  ~GlFlatFill();
  GlFlatFill(const GlFlatFill&) = delete;
  GlFlatFill& operator=(const GlFlatFill&) = delete;

  // Marks the flat commands of the frame to be drawn next; nothing once the program failed.
  void prepare(ImDrawData* data);

 private:
  static void use(const ImDrawList* list, const ImDrawCmd* cmd);
  bool build();  // with the renderer's program current, whose attribute places it takes

  unsigned program_ = 0;
  int projection_ = -1;
  bool projection_set_ = false;  // this frame's projection is in our program
  bool failed_ = false;
};

}  // namespace tk
