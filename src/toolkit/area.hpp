#pragma once

// Areas: free-floating regions in an order layer, and the alignment they are anchored by.

#include <functional>
#include <optional>

#include "toolkit/context.hpp"
#include "toolkit/response.hpp"
#include "toolkit/ui.hpp"

namespace tk {

// Where an area is anchored: 0 = left/top, 0.5 = centre, 1 = right/bottom.
struct Align2 {
  float x = 0.0f;
  float y = 0.0f;
  static constexpr Align2 left_top() { return {0.0f, 0.0f}; }
  static constexpr Align2 center_center() { return {0.5f, 0.5f}; }
  static constexpr Align2 center_bottom() { return {0.5f, 1.0f}; }
  static constexpr Align2 right_top() { return {1.0f, 0.0f}; }
  // The rectangle of this size placed at the anchor point.
  Rect anchor_rect(Vec2 anchor, Vec2 size) const {
    return Rect::from_min_size({anchor.x - x * size.x, anchor.y - y * size.y}, size);
  }
};

template <class R>
struct InnerResponse {
  R inner;
  Response response;
};

// A free-floating region above or below others, in an order layer. It draws no background of
// its own; its rectangle is what its contents allocated, remembered for the next frame.
class Area {
 public:
  explicit Area(Id id) : id_(id) {}

  Area& order(Order o) {
    order_ = o;
    return *this;
  }
  Area& fixed_pos(Vec2 p) {
    pos_ = p;
    return *this;
  }
  // Places the area's previous-frame size at the screen's anchor point plus offset.
  Area& anchor(Align2 align, Vec2 offset) {
    anchor_ = std::pair(align, offset);
    return *this;
  }
  // A size the contents get to fill (otherwise: up to the screen's edge).
  Area& fixed_size(Vec2 s) {
    size_ = s;
    return *this;
  }
  Area& default_size(Vec2 s) {
    default_size_ = s;
    return *this;
  }
  // A non-interactable area lets the pointer through to what lies below.
  Area& interactable(bool on) {
    interactable_ = on;
    return *this;
  }
  // The area's own response senses clicks on its background.
  Area& sense(Sense s) {
    sense_ = s;
    return *this;
  }

  Response show(Context& ctx, const std::function<void(Ui&)>& add_contents) const;

 private:
  Id id_;
  Order order_ = Order::Middle;
  std::optional<Vec2> pos_;
  std::optional<std::pair<Align2, Vec2>> anchor_;
  std::optional<Vec2> size_;
  std::optional<Vec2> default_size_;
  bool interactable_ = true;
  Sense sense_ = Sense::hover();
};

// The background panel over the whole screen, filled with the panel colour (or the given fill).
Response central_panel(Context& ctx, std::optional<Color32> fill, float margin,
                       const std::function<void(Ui&)>& add_contents);

// A tooltip beside the pointer, in the tooltip layer, at most `width` wide.
void show_tooltip_ui(Context& ctx, Id id, const std::function<void(Ui&)>& add_contents);

// A turning arc; asks for repaints while shown.
void spinner(Ui& ui, float size, Color32 color);

}  // namespace tk
