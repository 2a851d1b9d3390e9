#pragma once

// The popup host: places the open popup at its anchor with its kind's width, keeps it inside the
// window, draws its frame around the contents and closes it on Escape or a click outside it. A
// click outside only closes: an invisible area over the window catches it before any widget.

#include <functional>
#include <optional>

#include "theme/palette.hpp"
#include "toolkit/context.hpp"
#include "toolkit/ui.hpp"
#include "ui/overlays.hpp"

namespace ui {

inline constexpr float kPopupMargin = 6.0f;
inline constexpr float kPopupEdgeGap = 8.0f;
inline constexpr float kPopupFirstHeight = 200.0f;

// Draws the contents of a popup into a region as wide as its kind's width − 12.
using PopupContents = std::function<void(tk::Ui& ui, Popup& popup)>;

// Where the popup's area goes this frame, for a popup of size `size` in the window `screen`.
tk::Vec2 popup_position(const Popup& popup, tk::Vec2 size, const tk::Rect& screen);

// True when a primary or secondary click landed outside the popup this frame.
bool popup_outside_click_area(tk::Context& ctx, const tk::Rect& screen);

void popup_host(tk::Context& ctx, const theme::Palette& palette, std::optional<Popup>& popup,
                const PopupContents& contents);

}  // namespace ui
