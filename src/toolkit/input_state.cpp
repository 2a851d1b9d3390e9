/*
 * Answers widgets by scanning the frame's event list, and lets a widget claim events by erasing
 * them. A claimed press is gone for later key_pressed() calls too, so the order in which widgets
 * ask decides who gets it. The held keys and the pointer state are kept apart from the list and do
 * not change.
 */
#include "toolkit/input_state.hpp"

#include <algorithm>

namespace tk {

bool InputState::key_pressed(Key key) const {
  return std::any_of(raw_.events.begin(), raw_.events.end(), [key](const Event& e) {
    const auto* k = std::get_if<ev::Key>(&e);
    return k && k->key == key && k->pressed;
  });
}

bool InputState::key_released(Key key) const {
  return std::any_of(raw_.events.begin(), raw_.events.end(), [key](const Event& e) {
    const auto* k = std::get_if<ev::Key>(&e);
    return k && k->key == key && !k->pressed;
  });
}

bool InputState::consume_key(Modifiers modifiers, Key key) {
  return consume_events([&](const Event& e) {
           const auto* k = std::get_if<ev::Key>(&e);
           return k && k->key == key && k->pressed && k->modifiers == modifiers;
         }) > 0;
}

bool InputState::consume_key(Modifiers modifiers, Key key, Modifiers ignored) {
  // Clears the ignored modifiers on both sides of the comparison. With shift ignored and none
  // wanted, Shift+K matches, while Alt+K keeps its alt and does not.
  const auto masked = [&](Modifiers m) {
    if (ignored.alt) m.alt = false;
    if (ignored.ctrl) m.ctrl = false;
    if (ignored.shift) m.shift = false;
    if (ignored.mac_cmd) m.mac_cmd = false;
    if (ignored.command) m.command = false;
    return m;
  };
  const Modifiers wanted = masked(modifiers);
  return consume_events([&](const Event& e) {
           const auto* k = std::get_if<ev::Key>(&e);
           return k && k->key == key && k->pressed && masked(k->modifiers) == wanted;
         }) > 0;
}

std::size_t InputState::consume_events(const std::function<bool(const Event&)>& take) {
  // The remaining events keep their order, but references into the list may no longer hold.
  return std::erase_if(raw_.events, take);
}

bool InputState::pointer_any_pressed() const {
  return std::any_of(pointer_.pressed.begin(), pointer_.pressed.end(), [](bool b) { return b; });
}

bool InputState::pointer_any_released() const {
  return std::any_of(pointer_.released.begin(), pointer_.released.end(), [](bool b) { return b; });
}

}  // namespace tk
