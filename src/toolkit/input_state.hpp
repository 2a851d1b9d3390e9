#pragma once

// This frame's input as widgets query it, events they may consume included.

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "toolkit/input.hpp"

namespace tk {

// The pointer as the widgets see it this frame.
struct PointerState {
  std::optional<Vec2> pos;  // absent while the pointer is outside the window
  std::array<bool, kPointerButtonCount> down{};
  std::array<bool, kPointerButtonCount> pressed{};   // went down this frame
  std::array<bool, kPointerButtonCount> released{};  // went up this frame
  std::array<bool, kPointerButtonCount> clicked{};   // went up as a completed click
  std::array<bool, kPointerButtonCount> double_clicked{};
  Vec2 delta;
};

// This frame's input with the queries widgets ask. Widgets may take events out of it, so that
// later widgets do not see them.
class InputState {
 public:
  const RawInput& raw() const { return raw_; }
  // The system theme the window bridge was created with, for what runs before the first frame.
  void set_system_theme(std::optional<Theme> theme) { raw_.system_theme = theme; }
  std::vector<Event>& events() { return raw_.events; }
  const std::vector<Event>& events() const { return raw_.events; }

  double time() const { return time_; }
  float unstable_dt() const { return dt_; }
  float pixels_per_point() const { return pixels_per_point_; }
  Rect screen_rect() const { return screen_rect_; }
  const Modifiers& modifiers() const { return raw_.modifiers; }
  bool focused() const { return raw_.focused; }

  // A key-down event of the key this frame (auto-repeats count).
  bool key_pressed(Key key) const;
  bool key_released(Key key) const;
  bool key_down(Key key) const { return keys_down_[static_cast<int>(key)]; }
  // Takes out every key-down event of the key whose modifiers match exactly; true if any.
  bool consume_key(Modifiers modifiers, Key key);
  // The same, but the modifiers set in `ignored` may be held or not: consume_key({}, k,
  // {.alt = true, .shift = true}) takes every press of k made without Ctrl or the command key.
  bool consume_key(Modifiers modifiers, Key key, Modifiers ignored);
  // Takes out every event the predicate accepts; returns how many.
  std::size_t consume_events(const std::function<bool(const Event&)>& take);

  const PointerState& pointer() const { return pointer_; }
  bool pointer_clicked(PointerButton b) const { return pointer_.clicked[static_cast<int>(b)]; }
  bool pointer_any_pressed() const;
  bool pointer_any_released() const;

  // Where a finger held still became a long touch, on that frame only.
  std::optional<Vec2> long_touch() const { return long_touch_; }

  const std::vector<HoveredFile>& hovered_files() const { return raw_.hovered_files; }
  const std::vector<DroppedFile>& dropped_files() const { return raw_.dropped_files; }

 private:
  friend class Context;
  RawInput raw_;
  double time_ = 0.0;
  float dt_ = 1.0f / 60.0f;
  float pixels_per_point_ = 1.0f;
  Rect screen_rect_;
  std::array<bool, kKeyCount> keys_down_{};
  PointerState pointer_;
  std::optional<Vec2> long_touch_;
};

}  // namespace tk
