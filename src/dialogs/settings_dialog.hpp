#pragma once

// The settings dialog's body below its header: the Profile, Account and Notifications tabs.
// The form lives in the open dialog (`ui::SettingsForm`, made by `open_settings`); the save and
// the account sign-in run on workers started through ChatApp, and come back as events that
// clear the form's busy flag or close the dialog.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/chat_app.hpp"
#include "service/records.hpp"
#include "toolkit/ui.hpp"
#include "ui/dialog.hpp"

namespace dialogs {

inline constexpr float kSettingsTabsHeight = 42.0f;
inline constexpr float kSettingsButtonRow = 40.0f;
inline constexpr float kSettingsSaveMinWidth = 90.0f;

// Draws the body of the open Settings dialog and applies this frame's clicks. Signing out
// closes the dialog, so the caller must not touch the dialog afterwards.
void settings_dialog(app::ChatApp& app, tk::Ui& ui);

// The profile save's body: the name as typed, the colour, the username only when it differs
// from `me`'s once trimmed, and the picture change while one waits to be saved.
nlohmann::json profile_body(const ui::SettingsForm& form, const svc::User& me);

// Submits the Profile tab: starts the save unless one runs; true when a request was started.
bool submit_profile(app::ChatApp& app, ui::SettingsForm& form);
// Submits the Account tab of a guest: the sign-up or sign-in; true when a request was started.
bool submit_account(app::ChatApp& app, ui::SettingsForm& form);

}  // namespace dialogs
