#pragma once

// The channel forms: "Create channel" in a group, and "Rename channel" and "Channel topic",
// which share one body. Each sends what was typed and closes when the service agrees; a refusal
// stays on the form's error line.

#include "app/chat_app.hpp"
#include "theme/palette.hpp"
#include "toolkit/ui.hpp"

namespace dialogs {

void create_channel_dialog(app::ChatApp& app, tk::Ui& ui, const theme::Palette& palette);
// The body of both RenameChannel and ChannelTopic.
void channel_text_dialog(app::ChatApp& app, tk::Ui& ui, const theme::Palette& palette);

}  // namespace dialogs
