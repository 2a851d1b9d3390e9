#pragma once

// The bottom strip of the sidebar, drawn by main_layout every frame: the signed-in user's own
// avatar and name (which open the settings), the microphone and headphones toggles with their
// device menu openers, and a settings gear. The toggles change the voice preferences, save them
// at once and tell a running call; without one the commands are lost and the preferences reach
// the next call through its page address.

#include <string_view>

#include "app/chat_app.hpp"
#include "theme/palette.hpp"
#include "toolkit/color.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/response.hpp"
#include "toolkit/ui.hpp"

namespace chat {

// The controls from the sidebar's right edge Rs, all 34 high around the bar's centre line.
inline constexpr float kUserBarButtonHalf = 17.0f;
inline constexpr float kGearLeft = 42.0f, kGearRight = 8.0f;
inline constexpr float kDeafDevLeft = 60.0f, kDeafDevRight = 44.0f;
inline constexpr float kDeafLeft = 92.0f, kDeafRight = 60.0f;
inline constexpr float kMicDevLeft = 112.0f, kMicDevRight = 96.0f;
inline constexpr float kMicLeft = 144.0f, kMicRight = 112.0f;
inline constexpr float kMeButtonRight = 148.0f;
// The device menus hang 6 points above the toggles.
inline constexpr float kDeviceMenuLift = 23.0f;
// The red fill behind a toggle that is on, and behind the voice bar's leave button.
inline constexpr float kOnTint = 0.14f;
inline constexpr float kOnTintHovered = 0.24f;

// A small button with an upward chevron; the rectangle filled while hovered.
tk::Response chevron_button(tk::Ui& ui, const tk::Rect& rect, std::string_view id,
                            const theme::Palette& palette);

// The microphone toggle: unmuting also undeafens. Saves, then sends "deaf" and "mute".
void toggle_mute(app::ChatApp& app);
// The headphones toggle: deafening mutes, undeafening unmutes. Saves, then sends "deaf" only.
void toggle_deaf(app::ChatApp& app);

// The user bar along the bottom of the sidebar's rectangle.
void user_bar(tk::Ui& ui, const theme::Palette& palette, app::ChatApp& app, const tk::Rect& sidebar);

}  // namespace chat
