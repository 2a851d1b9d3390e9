#pragma once

// Vertically scrolling regions with floating bars.

#include <functional>
#include <optional>

#include "toolkit/ui.hpp"

namespace tk {

struct ScrollOutput {
  Vec2 offset;        // how far the content is scrolled
  Vec2 content_size;  // what the contents allocated
  Rect inner_rect;    // the visible region
};

// A vertically scrolling region with floating bars. Its offset is kept by id.
class ScrollArea {
 public:
  explicit ScrollArea(Id id) : id_(id) {}

  ScrollArea& max_height(float h) {
    max_height_ = h;
    return *this;
  }
  // While scrolled to the end, stays at the end as the content grows.
  // Shrinks to the content's height when that is smaller (the default).
  ScrollArea& auto_shrink(bool on) {
    auto_shrink_ = on;
    return *this;
  }
  ScrollArea& stick_to_bottom(bool on) {
    stick_to_bottom_ = on;
    return *this;
  }
  ScrollArea& vertical_scroll_offset(float y) {
    set_offset_ = y;
    return *this;
  }
  // Without a bar the region still scrolls by the wheel, and nothing covers its right edge.
  ScrollArea& scroll_bar(bool visible) {
    scroll_bar_ = visible;
    return *this;
  }
  // Scrolls so that this rectangle (in content coordinates, top 0) is visible.
  ScrollArea& scroll_to_rect(Rect r, float align_y) {
    scroll_to_ = std::pair(r, align_y);
    return *this;
  }

  ScrollOutput show(Ui& ui, const std::function<void(Ui&)>& add_contents) const;

 private:
  Id id_;
  float max_height_ = 1e30f;
  bool auto_shrink_ = true;
  bool stick_to_bottom_ = false;
  bool scroll_bar_ = true;
  std::optional<float> set_offset_;
  std::optional<std::pair<Rect, float>> scroll_to_;
};

}  // namespace tk
