#pragma once

// The emoji picker popup: a grid of 90 emoji that either puts the chosen one into the composer at
// its cursor or toggles my reaction on a message. The popup host draws it; a pick closes it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/chat_app.hpp"
#include "toolkit/ui.hpp"

namespace dialogs {

inline constexpr float kEmojiCell = 38.0f;
inline constexpr int kEmojiPerRow = 8;
inline constexpr float kEmojiSize = 21.0f;

// The emoji in the order the grid shows them.
const std::vector<std::string>& emoji_list();

// The picker's contents; no message id: the composer is the target.
void emoji_picker(app::ChatApp& app, tk::Ui& ui, std::optional<std::int64_t> message_id);

// Puts `piece` into `text` before the character at `at` (the end when `at` lies past it) and
// returns the character index right after it. Characters are code points, as the editor counts.
std::size_t insert_at_char(std::string& text, std::size_t at, std::string_view piece);

// Whether picking `emoji` on the message adds my reaction (false: removes it). A message that is
// not loaded, or a reaction that is not mine, is added.
bool reaction_would_add(const app::ChatApp& app, std::int64_t message_id, std::string_view emoji);

}  // namespace dialogs
