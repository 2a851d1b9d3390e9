/*
 * Searches the frame's key events and removes the ones that the composer or its mention list acts
 * on, so that the text box running later does not react to them too. A call therefore has to come
 * before the text box, and a key taken by one call is gone for the next.
 */
#include "chat/composer_keys.hpp"

#include <algorithm>

namespace chat {

namespace {

// Removes the first Enter press the predicate accepts.
template <class Accept>
bool take_first_enter(tk::InputState& input, Accept accept) {
  auto& events = input.events();
  // Releases and other kinds of event are passed over; a second matching press stays in the list.
  const auto it = std::find_if(events.begin(), events.end(), [&](const tk::Event& e) {
    const auto* k = std::get_if<tk::ev::Key>(&e);
    return k && k->key == tk::Key::Enter && k->pressed && accept(k->modifiers);
  });
  if (it == events.end()) return false;
  events.erase(it);
  return true;
}

}  // namespace

bool consume_key_without_command(tk::InputState& input, tk::Key key) {
  // Alt and Shift are named as modifiers to ignore, while Ctrl or the command modifier prevents
  // the match.
  return input.consume_key({}, key, {.alt = true, .shift = true});
}

bool take_plain_enter(tk::InputState& input) {
  return take_first_enter(input, [](const tk::Modifiers& m) { return !m.shift && !m.ctrl && !m.alt; });
}

MentionKeys mention_keys(tk::InputState& input) {
  MentionKeys out;
  out.up = consume_key_without_command(input, tk::Key::ArrowUp);
  out.down = consume_key_without_command(input, tk::Key::ArrowDown);
  const bool enter = consume_key_without_command(input, tk::Key::Enter);
  // After an Enter, Tab is not consumed here and stays in the input for the caller to deal with.
  const bool tab = !enter && consume_key_without_command(input, tk::Key::Tab);
  out.accept = enter || tab;
  out.escape = consume_key_without_command(input, tk::Key::Escape);
  return out;
}

bool consume_arrow_up(tk::InputState& input) {
  return consume_key_without_command(input, tk::Key::ArrowUp);
}

bool consume_escape(tk::InputState& input) {
  return consume_key_without_command(input, tk::Key::Escape);
}

}  // namespace chat
