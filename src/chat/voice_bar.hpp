#pragma once

// The strip above the user bar while a call exists, starting or running: "Voice connected" and
// the call's title, a click target that brings the call's conversation back into view (so the
// centre shows the call view), and a leave button that ends the call.

#include "app/chat_app.hpp"
#include "theme/palette.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/ui.hpp"

namespace chat {

// The voice bar directly above the user bar of the sidebar's rectangle; nothing without a call.
void voice_bar(tk::Ui& ui, const theme::Palette& palette, app::ChatApp& app, const tk::Rect& sidebar);

}  // namespace chat
