#pragma once

// The e-mail check: the six-digit code form, drawn full-window while a signed-in account waits
// to confirm its address, and inside the "Check your email" dialog (without "Change email").

#include <string>

#include "app/chat_app.hpp"
#include "theme/palette.hpp"
#include "toolkit/ui.hpp"

namespace welcome {

inline constexpr std::size_t kCodeLength = 6;
inline constexpr float kEmailCardHeight = 290.0f;  // whatever the form inside needs
inline constexpr float kEmailCardTop = 120.0f;
inline constexpr float kEmailCardMaxWidth = 440.0f;

void email_check_screen(tk::Ui& ui, const theme::Palette& palette, app::ChatApp& app);
// The form at the ui's full available width; applies this frame's input.
void email_check_form(app::ChatApp& app, tk::Ui& ui, bool with_change_email);
// The address the form names: the waiting user's, else the signed-in user's, else none.
std::string email_check_address(const app::ChatApp& app);
// Sends the code when it is six digits and no check runs; true when a request was started.
bool verify_code(app::ChatApp& app);

}  // namespace welcome
