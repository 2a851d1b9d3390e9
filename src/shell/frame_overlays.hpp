#pragma once

// What the frame draws itself above the screens: the update banner and the incoming-call card.

#include <optional>
#include <string_view>

#include "service/records.hpp"
#include "theme/palette.hpp"
#include "toolkit/context.hpp"
#include "ui/overlays.hpp"

namespace app {

inline constexpr tk::Vec2 kCallCardSize{340.0f, 132.0f};
inline constexpr float kCallCardMargin = 20.0f;

// True when its Restart button was clicked.
bool draw_update_banner(tk::Context& ctx, const theme::Palette& palette);
// 0 nothing, 1 Decline, 2 Join (Join wins when both were clicked in one frame).
int draw_incoming_call_card(tk::Context& ctx, const theme::Palette& palette, const svc::User& caller);

}  // namespace app
