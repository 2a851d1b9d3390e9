#pragma once

// Ui: a region of an area that widgets are laid out in.

#include <optional>
#include <utility>

#include <functional>

#include "toolkit/context.hpp"
#include "toolkit/painter.hpp"
#include "toolkit/response.hpp"

namespace tk {

struct LayerState;  // one area's ImGui window and paint sink (inside the toolkit)

enum class Direction : std::uint8_t { TopDown, LeftToRight };

// A region of an area to lay widgets out in. Allocation moves a cursor from the top (or the
// left); widgets may also interact with any rectangle directly.
class Ui {
 public:
  Ui(Context& ctx, LayerState& layer, Id id, const Rect& max_rect, const Rect& clip_rect,
     Direction dir = Direction::TopDown);

  Context& ctx() const { return *ctx_; }
  InputState& input() const { return ctx_->input(); }
  Memory& memory() const { return ctx_->memory(); }
  const Style& style() const { return ctx_->style(); }
  const Visuals& visuals() const { return ctx_->style().visuals; }
  Id id() const { return id_; }
  const Painter& painter() const { return painter_; }
  Painter painter_at(const Rect& r) const { return painter_.with_clip_rect(r); }
  const Rect& clip_rect() const { return painter_.clip_rect(); }
  void set_clip_rect(const Rect& r) { painter_ = painter_.with_clip_rect(r); }

  const Rect& max_rect() const { return max_rect_; }
  // The part of the region from the cursor on.
  Rect available_rect() const;
  Vec2 available_size() const { return available_rect().size(); }
  float available_width() const { return available_rect().width(); }
  // The union of what has been allocated so far.
  Rect min_rect() const { return used_ ? min_rect_ : Rect(max_rect_.min, max_rect_.min); }
  Vec2 cursor() const { return cursor_; }

  bool is_enabled() const { return enabled_; }
  void set_enabled(bool on) { enabled_ = enabled_ && on; }

  // Takes the next slot of this size (the cross axis keeps the size asked for).
  Rect allocate_space(Vec2 size);
  Response allocate_response(Vec2 size, Sense sense);
  // Marks a rectangle as used (growing min_rect) and senses it under an automatic id.
  Response allocate_rect(const Rect& rect, Sense sense);
  // Marks a rectangle as used and moves the cursor past it, sensing nothing.
  void advance_past(const Rect& rect);
  void add_space(float amount);
  // Senses a rectangle under a widget id; paints nothing.
  Response interact(const Rect& rect, Id id, Sense sense);
  bool rect_contains_pointer(const Rect& rect) const;

  // A child region inside this one; what it allocates is allocated here too.
  Ui child_ui(const Rect& max_rect, Direction dir);
  void horizontal(const std::function<void(Ui&)>& add_contents);
  void vertical(const std::function<void(Ui&)>& add_contents);

  // The next automatic id (for widgets without a key of their own).
  Id next_auto_id();

  LayerState& layer() const { return *layer_; }

  // Asks the scroll area this region lies in (if any) to bring a rectangle, in screen
  // coordinates of this frame, into view at align_y (0 top, 0.5 centre, 1 bottom); or to show
  // the end of its content. Applied when the area has drawn its contents.
  void scroll_to_rect(const Rect& rect, float align_y);
  void scroll_to_end();
  struct ScrollRequest {
    std::optional<std::pair<Rect, float>> rect;
    bool to_end = false;
  };
  void set_scroll_request(ScrollRequest* request) { scroll_request_ = request; }

 private:
  void mark_used(const Rect& r);

  Context* ctx_;
  LayerState* layer_;
  Id id_;
  Rect max_rect_;
  Rect min_rect_;
  Vec2 cursor_;
  Direction dir_;
  Painter painter_;
  bool enabled_ = true;
  bool used_ = false;
  std::uint64_t auto_id_ = 0;
  ScrollRequest* scroll_request_ = nullptr;
};

}  // namespace tk
