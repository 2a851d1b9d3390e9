#pragma once

// The box that replaces a message's text while the user edits it: a multi-line, right-to-left
// aware field on the text of ChatApp::editing with a hint line under it. Enter (with or without
// Ctrl or Alt) saves, Shift+Enter starts a new line, Escape cancels; both become PaneRequests.
// One field id serves every message, since only one is edited at a time.

#include <cstddef>
#include <string_view>

#include "app/chat_app.hpp"
#include "toolkit/input_state.hpp"
#include "toolkit/ui.hpp"

namespace chat {

struct RowSlotArgs;  // chat/message_row.hpp

inline constexpr std::string_view kEditFieldId = "msg-edit";
inline constexpr std::size_t kEditCharLimit = 4000;
inline constexpr float kEditBoxPadX = 12.0f;
inline constexpr float kEditBoxPadY = 10.0f;
inline constexpr float kEditHintLine = 22.0f;  // below the box, inside the row's text height

struct EditKeys {
  bool enter = false;   // an Enter press was taken
  bool escape = false;  // Escape presses were taken
};
// Takes the first Enter press made without Shift (Ctrl and Alt do not matter) out of the
// frame's input, then every Escape press made without Ctrl or the command key.
EditKeys take_enter_without_shift(tk::InputState& input);

// Draws the edit box at the row's text column; the row has measured its text height.
void inline_edit_box(app::ChatApp& app, tk::Ui& ui, const RowSlotArgs& args);

}  // namespace chat
