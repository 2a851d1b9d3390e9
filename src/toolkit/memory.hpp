#pragma once

// What the toolkit remembers between frames: focus, area rectangles, per-widget state.

#include <any>
#include <optional>
#include <unordered_map>
#include <vector>

#include "toolkit/geometry.hpp"
#include "toolkit/ids.hpp"

namespace tk {

// What the toolkit remembers between frames: keyboard focus, area rectangles and per-widget
// state kept by id (a text field's cursor, a scroll offset).
class Memory {
 public:
  std::optional<Id> focused() const { return focused_; }
  bool has_focus(Id id) const { return focused_ == id; }
  // Focus changes take effect at once; gained/lost report them from the next frame.
  void request_focus(Id id) { focused_ = id; }
  void surrender_focus(Id id) {
    if (focused_ == id) focused_.reset();
  }
  void clear_focus() { focused_.reset(); }
  bool gained_focus(Id id) const { return focus_at_begin_ == id && focus_prev_frame_ != id; }
  bool lost_focus(Id id) const { return focus_prev_frame_ == id && focus_at_begin_ != id; }

  // The rectangle an area covered in the previous frame (absent on its first frame).
  std::optional<Rect> area_rect(Id area) const {
    auto it = area_rects_prev_.find(area);
    if (it == area_rects_prev_.end()) return std::nullopt;
    return it->second;
  }

  template <class T>
  T* data(Id id) {
    auto it = data_.find(id);
    return it == data_.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  template <class T>
  T& data_or_default(Id id) {
    auto& slot = data_[id];
    if (T* p = std::any_cast<T>(&slot)) return *p;
    slot = T{};
    return *std::any_cast<T>(&slot);
  }
  template <class T>
  void insert_data(Id id, T value) {
    data_[id] = std::move(value);
  }
  void remove_data(Id id) { data_.erase(id); }

 private:
  friend class Context;
  friend class Area;
  std::optional<Id> focused_;
  std::optional<Id> focus_at_begin_;
  std::optional<Id> focus_prev_frame_;
  std::unordered_map<Id, Rect> area_rects_prev_;
  std::unordered_map<Id, Rect> area_rects_;
  std::unordered_map<Id, std::any> data_;
};

}  // namespace tk
