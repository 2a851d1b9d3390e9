#pragma once

#include <optional>

namespace wb {

// The DPI the X server's resource database announces (Xft.dpi), if any. Kept apart so that
// Xlib's macros (None, Bool, ...) stay out of every other file.
std::optional<double> xft_dpi();

}  // namespace wb
