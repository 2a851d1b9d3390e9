#pragma once

// The toolkit's visuals made from a palette, and installing them.

#include "theme/palette.hpp"
#include "toolkit/context.hpp"

namespace theme {

// The selection fill: the link colour's red, green and blue times 0.35, alpha 0x59.
tk::Color32 selection_fill(tk::Color32 link);

// The toolkit's visuals derived from a palette (starting from the toolkit's defaults of its theme).
tk::Visuals visuals_for(const Palette& palette);

// Installs the palette's visuals as both of the toolkit's themes, fixes the theme preference to
// the palette's, then applies the style tweaks.
void apply_visuals(const Palette& palette, tk::Context& ctx);

// Floating scroll bars, no spacing between widgets, labels not selectable; in both styles.
void apply_style_tweaks(tk::Context& ctx);

}  // namespace theme
