#pragma once

// The flash line: a short result or error in a pill near the bottom centre of the window, gone
// by itself 3.5 s after it was set. The frame shows it once per frame, after everything else.

#include <chrono>
#include <optional>

#include "theme/palette.hpp"
#include "toolkit/context.hpp"
#include "ui/overlays.hpp"

namespace ui {

// The key of its area, in the tooltip layer above dialogs and popups.
inline constexpr const char* kFlashAreaKey = "toast";
inline constexpr float kFlashBottomGap = 86.0f;
inline constexpr auto kFlashRepaint = std::chrono::milliseconds(300);

// Draws the flash for this frame, or drops it once it is older than 3.5 s.
void show_flash(tk::Context& ctx, const theme::Palette& palette, std::optional<Flash>& flash,
                std::chrono::steady_clock::time_point now);

}  // namespace ui
