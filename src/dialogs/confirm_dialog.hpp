#pragma once

// The confirmation dialog: its text, "Cancel", and a red confirm button that, like Enter, closes
// the dialog and then runs the action it was opened with.

#include "app/chat_app.hpp"
#include "theme/palette.hpp"
#include "toolkit/ui.hpp"
#include "ui/dialog.hpp"

namespace dialogs {

inline constexpr float kCancelWidth = 96.0f;

// Starts the request of a confirmed action; the service's live events bring the change.
void run_confirm_action(app::ChatApp& app, const ui::ConfirmAction& action);

void confirm_dialog(app::ChatApp& app, tk::Ui& ui, const theme::Palette& palette);

}  // namespace dialogs
