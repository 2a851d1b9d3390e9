#pragma once

// What a widget senses and what the user did with it this frame.

#include <array>

#include "toolkit/geometry.hpp"
#include "toolkit/ids.hpp"
#include "toolkit/input.hpp"
#include "toolkit/output.hpp"

namespace tk {

class Context;

// What a widget wants to know about the pointer and keyboard.
struct Sense {
  bool click = false;
  bool drag = false;
  bool focusable = false;
  // Focus comes by Tab only: a pointer press leaves the keyboard focus where it was, so the
  // field being typed in keeps it and later Space or Enter presses do not click this widget.
  bool tab_focus_only = false;

  static constexpr Sense hover() { return {}; }
  static constexpr Sense click_only() { return {true, false, false}; }
  // Clicks and keyboard focus; Enter or Space on the focused widget counts as a click.
  static constexpr Sense click_focusable() { return {true, false, true}; }
  // The same, but reached by Tab only (see tab_focus_only).
  static constexpr Sense click_tab_focusable() { return {true, false, true, true}; }
  static constexpr Sense drag_only() { return {false, true, false}; }
  static constexpr Sense click_and_drag() { return {true, true, false}; }
  // A text field: pointer presses and drags, and keyboard focus, without Enter/Space clicks.
  static constexpr Sense text_field() { return {true, true, true}; }

  constexpr bool interactive() const { return click || drag; }
  constexpr bool operator==(const Sense&) const = default;
};

// What the user did with a widget this frame.
struct Response {
  Context* ctx = nullptr;
  Id id;
  Rect rect;
  Sense sense;
  bool enabled = true;
  bool contains_pointer = false;  // the pointer is over the rect and no other area covers it there
  bool hovered = false;           // ... and no later widget of its own area takes the pointer
  bool is_pointer_button_down_on = false;
  std::array<bool, kPointerButtonCount> clicked_by{};  // completed clicks, by button
  bool double_clicked = false;
  bool drag_started = false;
  bool dragged = false;
  bool drag_stopped = false;
  Vec2 drag_delta;
  bool has_focus = false;
  bool gained_focus = false;
  bool lost_focus = false;

  bool clicked() const { return clicked_by[0]; }
  bool secondary_clicked() const { return clicked_by[1]; }
  bool middle_clicked() const { return clicked_by[2]; }

  // Shows this cursor while hovered (this frame).
  const Response& on_hover_cursor(CursorIcon icon) const;
  void request_focus() const;
  void surrender_focus() const;

  // Either response: hovered or clicked if either is.
  Response operator|(const Response& other) const;
};

}  // namespace tk
