#pragma once

// The top bar above the main window's card: the brand mark and "Chat", the group invite number
// box when the window is wide enough, and from the right edge inwards the theme button, the
// language button, the account chip and the web-site link.

#include <string>

#include "app/chat_app.hpp"
#include "theme/palette.hpp"
#include "toolkit/ui.hpp"

namespace chat {

inline constexpr float kTopBarHeight = 60.0f;
inline constexpr float kChipNameMax = 140.0f;
inline constexpr const char* kPinFieldId = "pin-field";

void top_bar(tk::Ui& ui, const theme::Palette& palette, app::ChatApp& app, const tk::Rect& region);

// What a submit of the number box does: six digits start the join and empty the box; anything
// else is the flash and the text stays.
void submit_group_number(app::ChatApp& app);

}  // namespace chat
