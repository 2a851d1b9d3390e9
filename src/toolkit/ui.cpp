/*
 * Places widgets one after another along a direction and works out how the pointer and keyboard
 * act on them. Allocating takes a rectangle, moves the cursor past it and grows the used area;
 * interact then runs ImGui's button logic for that rectangle against the layer's window and adds
 * keyboard focus. Rows and columns are child Uis laid in the parent's remaining space, and the
 * parent's cursor moves only after their contents have run.
 */
#include "toolkit/ui.hpp"

#include "toolkit/context_impl.hpp"

namespace tk {

Ui::Ui(Context& ctx, LayerState& layer, Id id, const Rect& max_rect, const Rect& clip_rect, Direction dir)
    : ctx_(&ctx),
      layer_(&layer),
      id_(id),
      max_rect_(max_rect),
      min_rect_(Rect::nothing()),
      cursor_(max_rect.min),
      dir_(dir),
      painter_(*layer.sink, clip_rect) {}

Rect Ui::available_rect() const {
  if (dir_ == Direction::TopDown) return Rect({max_rect_.min.x, cursor_.y}, max_rect_.max);
  return Rect({cursor_.x, max_rect_.min.y}, max_rect_.max);
}

void Ui::mark_used(const Rect& r) {
  min_rect_ = used_ ? min_rect_.union_with(r) : r;
  used_ = true;
}

// With the cursor at y 10, a height of 20 and a gap of 4, the next widget starts at 34. The
// trailing gap is not part of the used area, and nothing is clamped to max_rect_.
Rect Ui::allocate_space(Vec2 size) {
  const Rect r = Rect::from_min_size(cursor_, size);
  const Vec2 gap = style().spacing.item_spacing;
  if (dir_ == Direction::TopDown) {
    cursor_.y = r.max.y + gap.y;
  } else {
    cursor_.x = r.max.x + gap.x;
  }
  mark_used(r);
  return r;
}

Response Ui::allocate_response(Vec2 size, Sense sense) {
  return interact(allocate_space(size), next_auto_id(), sense);
}

// The maximum keeps the cursor from moving back when the rectangle ends before it.
void Ui::advance_past(const Rect& rect) {
  mark_used(rect);
  if (dir_ == Direction::TopDown) {
    cursor_.y = std::max(cursor_.y, rect.max.y + style().spacing.item_spacing.y);
  } else {
    cursor_.x = std::max(cursor_.x, rect.max.x + style().spacing.item_spacing.x);
  }
}

Response Ui::allocate_rect(const Rect& rect, Sense sense) {
  advance_past(rect);
  return interact(rect, next_auto_id(), sense);
}

void Ui::add_space(float amount) {
  if (dir_ == Direction::TopDown) {
    cursor_.y += amount;
  } else {
    cursor_.x += amount;
  }
}

// Ids follow the order of calls, so a widget that appears only in some frames shifts the ids, and
// with them the focus and press state, of those after it in the same Ui.
Id Ui::next_auto_id() {
  return id_.with(auto_id_++);
}

bool Ui::rect_contains_pointer(const Rect& rect) const {
  const auto& pos = ctx_->input().pointer().pos;
  return pos && rect.intersect(clip_rect()).contains(*pos);
}

Response Ui::interact(const Rect& rect, Id id, Sense sense) {
  Context& ctx = *ctx_;
  // Must come before GImGui is read, because that global names the ImGui context in use.
  ctx.impl().make_current();
  ImGuiContext& g = *GImGui;
  Response r;
  r.ctx = ctx_;
  r.id = id;
  r.rect = rect;
  r.sense = sense;
  r.enabled = enabled_;
  // Over the rectangle, and no other area lies on top there (widgets of its own area may).
  r.contains_pointer = rect_contains_pointer(rect) && g.HoveredWindow && layer_->window &&
                       g.HoveredWindow->RootWindow == layer_->window->RootWindow;

  // ImGui's hover and press bookkeeping runs against the layer's window.
  ImGuiWindow* saved = g.CurrentWindow;
  // ItemAdd and ButtonBehavior work on CurrentWindow. It is put back after the block, so there
  // must be no return in between.
  g.CurrentWindow = layer_->window;
  const Rect visible = rect.intersect(clip_rect());
  const ImGuiID iid = id.fold32();
  const ImRect bb(to_im(visible.min), to_im(visible.max));
  const InputState& in = ctx.input();
  // A press held on this widget stays its own while the widget is drawn, even scrolled away.
  ImGui::KeepAliveID(iid);
  if (visible.is_positive() && ImGui::ItemAdd(bb, iid)) {
    if (!sense.interactive() || !enabled_) {
      r.hovered = ImGui::ItemHoverable(bb, iid);
      // Hover-only widgets never block what is drawn over them.
      ImGui::SetItemAllowOverlap();
    } else {
      bool hovered = false, held = false;
      const bool was_active = g.ActiveIdPreviousFrame == iid;
      const ImGuiButtonFlags flags = ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                                     ImGuiButtonFlags_MouseButtonMiddle | ImGuiButtonFlags_AllowItemOverlap;
      const bool released_on = ImGui::ButtonBehavior(bb, iid, &hovered, &held, flags);
      // A later widget drawn over this one takes the pointer from the next frame on.
      ImGui::SetItemAllowOverlap();
      r.hovered = hovered;
      r.is_pointer_button_down_on = held;
      // True only in the frame the press begins, which splits a drag: drag_started then, dragged
      // in later frames while held, drag_stopped in the first frame without the hold.
      const bool just_pressed = held && g.ActiveId == iid && g.ActiveIdIsJustActivated;
      if (released_on && sense.click) {
        for (int b = 0; b < 3; ++b) {
          if (in.pointer().released[b] && in.pointer().clicked[b]) r.clicked_by[b] = true;
        }
        r.double_clicked = false;
      }
      if (sense.click && hovered && in.pointer().double_clicked[0]) r.double_clicked = true;
      if (sense.drag) {
        r.drag_started = just_pressed;
        r.dragged = held && !just_pressed;
        r.drag_stopped = was_active && !held;
        if (held) r.drag_delta = in.pointer().delta;
      }
      if (sense.focusable && just_pressed) {
        if (!sense.tab_focus_only) ctx.memory().request_focus(id);
        ctx.focus_taken_by_press_ = true;
      }
    }
  }
  g.CurrentWindow = saved;

  Memory& mem = ctx.memory();
  // Lies outside the visibility check, so a focused widget scrolled out of view still answers the
  // keys.
  if (sense.focusable && enabled_ && sense.click && !sense.drag && mem.has_focus(id)) {
    // The focused widget answers Enter and Space as a click (both are used up).
    const bool enter = ctx.input().consume_key({}, Key::Enter);
    // Consumed in a statement of its own: in a single || expression, Enter would leave Space
    // unconsumed.
    const bool space = ctx.input().consume_key({}, Key::Space);
    if (enter || space) r.clicked_by[0] = true;
  }
  // Comes before the focus fields are filled, so they are read after the surrender.
  if (!enabled_ && mem.has_focus(id)) mem.surrender_focus(id);
  r.has_focus = mem.has_focus(id);
  r.gained_focus = mem.gained_focus(id);
  r.lost_focus = mem.lost_focus(id);
  ctx.note_interaction(r);
  return r;
}

// The child uses up one of the parent's automatic ids and takes over its scroll request, so a
// scroll_to_rect in nested content reaches the same request.
Ui Ui::child_ui(const Rect& max_rect, Direction dir) {
  Ui child(*ctx_, *layer_, next_auto_id(), max_rect, clip_rect(), dir);
  child.enabled_ = enabled_;
  child.scroll_request_ = scroll_request_;
  return child;
}

void Ui::scroll_to_rect(const Rect& rect, float align_y) {
  if (scroll_request_) scroll_request_->rect = std::pair(rect, align_y);
}

void Ui::scroll_to_end() {
  if (scroll_request_) scroll_request_->to_end = true;
}

void Ui::horizontal(const std::function<void(Ui&)>& add_contents) {
  Ui child = child_ui(available_rect(), Direction::LeftToRight);
  add_contents(child);
  // With nothing added, the parent's cursor stays where it was and no gap is left.
  if (child.used_) advance_past(child.min_rect());
}

void Ui::vertical(const std::function<void(Ui&)>& add_contents) {
  Ui child = child_ui(available_rect(), Direction::TopDown);
  add_contents(child);
  if (child.used_) advance_past(child.min_rect());
}

}  // namespace tk
