#pragma once

// What the frame draws itself above the screens: the stand-in for a screen, the dialog
// backdrop, the update banner and the incoming-call card.

#include <optional>
#include <string_view>

#include "service/records.hpp"
#include "theme/palette.hpp"
#include "toolkit/context.hpp"
#include "ui/dialog.hpp"
#include "ui/overlays.hpp"

namespace app {

inline constexpr tk::Vec2 kCallCardSize{340.0f, 132.0f};
inline constexpr float kCallCardMargin = 20.0f;

// Fills the central panel and names the screen in its middle.
void draw_screen_placeholder(tk::Context& ctx, const theme::Palette& palette, std::string_view screen);
// A dark layer over the whole screen; true when it was clicked.
bool draw_dialog_backdrop(tk::Context& ctx, const tk::Rect& screen, const theme::Palette& palette);
// The dialog's width in points on a screen of the given width.
float dialog_width(const ui::Dialog& dialog, float screen_width);
// The dialog's top-left corner: centred on the screen by the size its area had in the previous
// frame (none: the chosen width and a height of 300), kept 8 points from the left and 40 from
// the top.
tk::Vec2 dialog_position(const tk::Rect& screen, float width, const std::optional<tk::Rect>& previous);
// The dialog's window at that place; its rectangle this frame. The dialogs' own contents come
// with the screens; until then the window names the dialog.
tk::Rect draw_dialog_frame(tk::Context& ctx, const theme::Palette& palette, tk::Vec2 pos, float width,
                           const ui::Dialog& dialog);
// True when its Restart button was clicked.
bool draw_update_banner(tk::Context& ctx, const theme::Palette& palette);
// 0 nothing, 1 Decline, 2 Join (Join wins when both were clicked in one frame).
int draw_incoming_call_card(tk::Context& ctx, const theme::Palette& palette, const svc::User& caller);

}  // namespace app
