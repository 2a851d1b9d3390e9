#pragma once

// Key presses that the composer, its mention list and the inline message editor take out of the
// frame's input before the text boxes see them. "Consuming" a key removes every press of it
// (auto-repeats too) made without Ctrl or the command modifier, whatever Shift and Alt do.

#include "toolkit/input_state.hpp"

namespace chat {

// The first Enter press with none of Shift, Ctrl and Alt held: the composer's send.
bool take_plain_enter(tk::InputState& input);

// The inline editor's save and cancel keys are taken by take_enter_without_shift (inline_edit.hpp).

struct MentionKeys {
  bool up = false;
  bool down = false;
  bool accept = false;  // Enter, or Tab when no Enter came
  bool escape = false;
};
// ArrowUp, ArrowDown, Enter (Tab only when no Enter was consumed), then Escape.
MentionKeys mention_keys(tk::InputState& input);

bool consume_arrow_up(tk::InputState& input);
bool consume_escape(tk::InputState& input);

// Removes every press of the key made without Ctrl or the command modifier.
bool consume_key_without_command(tk::InputState& input, tk::Key key);

}  // namespace chat
