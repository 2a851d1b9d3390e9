#pragma once

// The centre of the main window while it shows the call's place: a header with the call's title
// and "Leave call", and below it the body over which the call window program's window is placed.
// The body is handed to the frame as the call window's rectangle anew in every frame the view is
// drawn; a frame without it parks the call window.

#include "app/chat_app.hpp"
#include "theme/palette.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/ui.hpp"

namespace chat {

// The bottom margin below the body, inside the centre panel.
inline constexpr float kCallBodyBottom = 12.0f;

// The body of the call view for the centre column and the card's inner area.
tk::Rect call_view_body(const tk::Rect& centre, const tk::Rect& inner);

void call_view(tk::Ui& ui, const theme::Palette& palette, app::ChatApp& app, const tk::Rect& centre,
               const tk::Rect& inner);

}  // namespace chat
