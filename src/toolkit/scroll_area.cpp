/*
 * Runs a vertically scrolling region as an ImGui child window, with state kept by id between
 * frames. The offset is settled first, against the content height measured last frame; the
 * contents are then laid out shifted up by it, and their true height is known only afterwards. The
 * bar, requests made by the contents and following the end then change the stored offset, which
 * shows from the next frame.
 */
#include "toolkit/scroll_area.hpp"

#include <algorithm>

#include "toolkit/context_impl.hpp"

namespace tk {
namespace {

constexpr float kPointsPerLine = 40.0f;

// On entry to show these values describe the previous frame. at_bottom starts true, so a region
// that sticks to the bottom follows its content from the start.
struct ScrollState {
  float offset = 0.0f;
  float content_height = 0.0f;
  bool at_bottom = true;
  bool bar_dragging = false;
};

}  // namespace

ScrollOutput ScrollArea::show(Ui& ui, const std::function<void(Ui&)>& add_contents) const {
  Context& ctx = ui.ctx();
  Context::Impl& impl = ctx.impl();
  impl.make_current();
  ScrollState& st = ctx.memory().data_or_default<ScrollState>(id_);
  const ScrollStyle& bars = ctx.style().spacing.scroll;

  const Rect avail = ui.available_rect();
  float height = std::min(max_height_, std::max(avail.height(), 0.0f));
  // A stored height of 0 means nothing has been measured yet, so the first frame takes the full
  // height allowed.
  if (auto_shrink_ && st.content_height > 0.0f) height = std::min(height, st.content_height);
  const Rect outer = Rect::from_min_size(avail.min, {std::max(avail.width(), 0.0f), height});

  // A child window gives the region its own hover and clipping.
  ImGuiContext& g = *GImGui;
  ImGuiWindow* saved = g.CurrentWindow;
  // BeginChild nests in whatever window is current, so the layer's own window is put there first
  // and the former one restored after EndChild.
  g.CurrentWindow = ui.layer().window;
  ImGui::SetCursorScreenPos(to_im(outer.min));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                 ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
  // ImGui reads a child size of 0 as "fill what is left", hence the minimum of 1.
  ImGui::BeginChild(id_.fold32(), ImVec2(std::max(outer.width(), 1.0f), std::max(outer.height(), 1.0f)),
                    false, flags);
  ImGuiWindow* child = ImGui::GetCurrentWindow();
  LayerState& layer = impl.add_layer(ctx, id_, ui.layer().order, child);

  // Comes from last frame's height, so it is 0 until the contents have been laid out once.
  const float max_offset_before = std::max(0.0f, st.content_height - outer.height());
  bool user_scrolled = false;
  if (g.HoveredWindow == child) {
    float dy = 0.0f;
    ctx.input().consume_events([&](const Event& e) {
      const auto* w = std::get_if<ev::MouseWheel>(&e);
      if (!w) return false;
      const float unit = w->unit == WheelUnit::Line   ? kPointsPerLine
                         : w->unit == WheelUnit::Page ? outer.height()
                                                      : 1.0f;
      dy += w->delta.y * unit;
      return true;
    });
    if (dy != 0.0f) {
      // Wheel up is positive and moves towards the top: one line at offset 100 gives 60.
      st.offset -= dy;
      user_scrolled = true;
    }
  }
  // Later rules override earlier ones: a fixed offset replaces the wheel's result, and scroll_to_
  // comes last before the clamp.
  if (set_offset_) st.offset = *set_offset_;
  if (stick_to_bottom_ && st.at_bottom && !user_scrolled && !st.bar_dragging && !set_offset_) {
    st.offset = max_offset_before;
  }
  if (scroll_to_) {
    const auto& [target, align] = *scroll_to_;
    // A target already in view leaves the offset alone. Otherwise align places it, 0 at the top
    // and 1 at the bottom: a target from 300 to 320 in a 100 high view with 0.5 gives 300 - 80 *
    // 0.5 = 260.
    if (target.min.y < st.offset || target.max.y > st.offset + outer.height()) {
      st.offset = target.min.y - (outer.height() - target.height()) * align;
    }
  }
  st.offset = std::clamp(st.offset, 0.0f, max_offset_before);

  const Rect clip = outer.intersect(ui.clip_rect());
  // The huge height lets the contents grow freely, while clip limits what shows.
  const Rect content_max = Rect::from_min_size({outer.min.x, outer.min.y - st.offset}, {outer.width(), 1e7f});
  Ui content(ctx, layer, id_, content_max, clip);
  Ui::ScrollRequest request;
  content.set_scroll_request(&request);
  add_contents(content);
  const Rect used = content.min_rect();
  const float content_height = std::max(0.0f, used.max.y - content_max.min.y);
  const float content_width = std::max(0.0f, used.max.x - content_max.min.x);

  // The floating bar, over the content at the right edge.
  const float max_offset = std::max(0.0f, content_height - outer.height());
  if (max_offset > 0.0f && scroll_bar_) {
    const float x1 = outer.max.x - bars.bar_outer_margin;
    // The sensitive strip keeps the full bar width even while a thinner bar is drawn.
    const Rect hot = Rect({x1 - bars.bar_width - bars.bar_inner_margin, outer.min.y}, {x1, outer.max.y});
    Ui bar_ui(ctx, layer, id_.with("bar"), hot, clip);
    const Response bar = bar_ui.interact(hot, id_.with("scrollbar"), Sense::drag_only());
    const float track = outer.height();
    const float handle_len = std::clamp(track * track / content_height, bars.handle_min_length, track);
    if (bar.dragged || bar.drag_started) {
      // Scales pointer travel to content travel: with track 200, content 800 and handle 50, a drag
      // of 15 scrolls 15 * 600 / 150 = 60.
      st.offset += bar.drag_delta.y * (content_height - track) / std::max(track - handle_len, 1.0f);
      st.offset = std::clamp(st.offset, 0.0f, max_offset);
    }
    st.bar_dragging = bar.is_pointer_button_down_on;
    const bool interacting = bar.hovered || bar.is_pointer_button_down_on;
    const bool active = g.HoveredWindow == child || interacting;
    const float width = interacting || !bars.floating ? bars.bar_width : bars.floating_width;
    const Rect bar_rect({x1 - bars.bar_inner_margin - width, outer.min.y},
                        {x1 - bars.bar_inner_margin, outer.max.y});
    const float top = outer.min.y + (track - handle_len) * (st.offset / max_offset);
    const Rect handle({bar_rect.min.x, top}, {bar_rect.max.x, top + handle_len});
    const Visuals& v = ctx.style().visuals;
    const Color32 fg =
        bars.foreground_color ? v.widgets.inactive.fg_stroke.color : v.widgets.inactive.bg_fill;
    const Color32 bg = v.extreme_bg_color;
    const float bg_opacity = interacting ? bars.interact_background_opacity
                             : active    ? bars.active_background_opacity
                                         : bars.dormant_background_opacity;
    const float fg_opacity = interacting ? bars.interact_handle_opacity
                             : active    ? bars.active_handle_opacity
                                         : bars.dormant_handle_opacity;
    const float rounding = width / 2.0f;
    if (bg_opacity > 0.0f) bar_ui.painter().rect_filled(bar_rect, rounding, bg.multiply(bg_opacity));
    if (fg_opacity > 0.0f) bar_ui.painter().rect_filled(handle, rounding, fg.multiply(fg_opacity));
  } else {
    st.bar_dragging = false;
  }

  ImGui::EndChild();
  g.CurrentWindow = saved;

  st.content_height = content_height;
  const bool requested = request.rect || request.to_end;
  if (request.rect) {
    const auto& [target, align] = *request.rect;
    // The contents give the target in screen coordinates, so the shifted origin is taken off to
    // get a content position.
    const float top = target.min.y - content_max.min.y;
    st.offset = top - (outer.height() - target.height()) * align;
  }
  if (request.to_end) st.offset = max_offset;
  // Following the end: content that grew this frame is shown from the next.
  if (stick_to_bottom_ && st.at_bottom && !user_scrolled && !st.bar_dragging && !set_offset_ && !scroll_to_ &&
      !requested) {
    // at_bottom still holds last frame's verdict here, so growth from 500 to 520 in a 200 high
    // view moves the offset from 300 to 320. Updating at_bottom first would break the following.
    st.offset = max_offset;
  }
  st.offset = std::clamp(st.offset, 0.0f, max_offset);
  // One point of slack absorbs rounding; content that fits also counts as being at the bottom.
  st.at_bottom = st.offset >= max_offset - 1.0f;
  ui.advance_past(outer);
  return ScrollOutput{{0.0f, st.offset}, {content_width, content_height}, outer};
}

}  // namespace tk
