#pragma once
// Inside the toolkit only: the ImGui side of the context. Nothing outside src/toolkit/ and
// window_bridge/ may include this header.

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <deque>
#include <unordered_map>
#include <vector>

#include "toolkit/context.hpp"
#include "toolkit/painter.hpp"

namespace tk {

inline ImVec2 to_im(Vec2 v) {
  return {v.x, v.y};
}
inline Vec2 from_im(ImVec2 v) {
  return {v.x, v.y};
}
// The renderer blends straight alpha.
inline ImU32 to_im(Color32 c) {
  const auto s = c.to_straight();
  return IM_COL32(s[0], s[1], s[2], s[3]);
}
inline ImTextureID to_im(TextureId t) {
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(t.value));
}

// Paints shapes into one ImGui draw list.
class DrawListSink : public PaintSink {
 public:
  DrawListSink(ImDrawList* list, float pixels_per_point, PaintSink* recorder, Fonts* fonts, TextureId atlas)
      : list_(list), pixels_per_point_(pixels_per_point), recorder_(recorder), fonts_(fonts), atlas_(atlas) {}
  void paint(const Shape& shape, const Rect& clip) override;

 private:
  void rounded_rect_path(const Rect& r, float rounding);
  void shadow(const RectShape& s);
  void fill_around(const std::vector<ImVec2>& polygon, ImU32 color, const std::vector<Rect>& covered);
  void shade_around(ImVec2 a, ImU32 ca, ImVec2 b, ImU32 cb, ImVec2 c, ImU32 cc, const std::vector<Rect>& covered);
  void fill_convex(const std::vector<ImVec2>& points, ImU32 color, const std::vector<Rect>& covered);
  void galley(const GalleyShape& g);

  ImDrawList* list_;
  float pixels_per_point_;
  PaintSink* recorder_;
  Fonts* fonts_;
  TextureId atlas_;
};

// One area's ImGui window this frame.
struct LayerState {
  Id id;
  Order order = Order::Middle;
  ImGuiWindow* window = nullptr;
  std::unique_ptr<DrawListSink> sink;
};

struct Context::Impl {
  ImGuiContext* imgui = nullptr;
  std::deque<LayerState> layers;  // this frame's, stable addresses
  std::unordered_map<ImGuiID, Order> window_orders;
  // Input not handed to a frame yet: each frame takes one step of it (see frame_share).
  std::vector<Event> pending_events;
  std::optional<Vec2> pointer_pos;
  // When each button last went down, in frame time: a hold is timed to its release even when no
  // frame ran in between.
  std::array<double, kPointerButtonCount> pressed_at{};
  std::optional<double> last_time;
  Rect last_screen{{0, 0}, {1280, 720}};

  void make_current() const { ImGui::SetCurrentContext(imgui); }
  LayerState& add_layer(Context& ctx, Id id, Order order, ImGuiWindow* window);
  void reorder_windows();
};

// The draw data of the last finished frame (valid until the next begin_frame).
ImDrawData* frame_draw_data(Context& ctx);

}  // namespace tk
