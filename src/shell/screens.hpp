#pragma once

// The frame's choice of screen and the dispatch of the open dialog to its kind's contents.

#include "app/chat_app.hpp"
#include "theme/palette.hpp"
#include "toolkit/context.hpp"
#include "toolkit/ui.hpp"

namespace app {

// The main window for a signed-in user, else the e-mail check while an account waits to
// confirm its address, else the welcome screen; over the whole window.
void draw_screen(ChatApp& app, tk::Context& ctx, const theme::Palette& palette);
// The open dialog's header and body, inside the dialog frame.
void show_dialogs(ChatApp& app, tk::Ui& ui);

}  // namespace app
