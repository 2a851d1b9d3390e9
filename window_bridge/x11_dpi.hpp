#pragma once

#include <optional>

namespace wb {

// The DPI of the X display: the resource Xft.dpi when the desktop set one, else the screen's
// pixels over its size in millimetres; nothing without a display. Kept apart so that Xlib's
// macros (None, Bool, ...) stay out of every other file.
std::optional<double> x11_dpi();

}  // namespace wb
