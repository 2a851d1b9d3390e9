#pragma once

// The three buttons of the signed-out top bar, shared with the main window's top bar: the
// theme switch, the language button that opens the language menu, and the web-site link.

#include "app/chat_app.hpp"
#include "theme/palette.hpp"
#include "toolkit/ui.hpp"

namespace welcome {

inline constexpr float kTopButtonHeight = 40.0f;
inline constexpr const char* kWebsiteLabel = "quorb.chat";
inline constexpr const char* kWebsiteUrl = "https://quorb.chat";

// The rounded, outlined body of a top-bar button, lighter while hovered.
void top_button_body(tk::Ui& ui, const tk::Rect& rect, bool hovered, const theme::Palette& p);
// A square button with the sun (light theme) or the moon (dark); a click switches the theme.
void theme_toggle_button(app::ChatApp& app, tk::Ui& ui, const tk::Rect& rect, const theme::Palette& p);
// "EN" or "עב" with a globe; a click opens the language menu under it. Returns its rectangle.
tk::Rect language_toggle_button(app::ChatApp& app, tk::Ui& ui, float right, float middle,
                                const theme::Palette& p);
// The web site's name; a click opens it in the browser. Returns the button's left edge.
float website_link_button(tk::Ui& ui, float right, float middle, const theme::Palette& p);

}  // namespace welcome
