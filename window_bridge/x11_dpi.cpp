#include "window_bridge/x11_dpi.hpp"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdlib>

namespace wb {

std::optional<double> x11_dpi() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  std::optional<double> dpi;
  if (const char* resources = XResourceManagerString(display)) {
    XrmInitialize();
    if (XrmDatabase db = XrmGetStringDatabase(resources)) {
      char* type = nullptr;
      XrmValue value{};
      if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        const double v = std::strtod(value.addr, nullptr);
        if (v > 0.0) dpi = v;
      }
      XrmDestroyDatabase(db);
    }
  }
  if (!dpi) {
    // The core protocol's screen size: what the server was told (Xvfb -dpi, Xorg's DisplaySize).
    const int screen = DefaultScreen(display);
    const int mm = DisplayWidthMM(display, screen);
    // Millimetres are whole numbers, so the quotient is only near the DPI that was meant.
    if (mm > 0) dpi = std::round(DisplayWidth(display, screen) * 25.4 / mm);
  }
  XCloseDisplay(display);
  return dpi;
}

}  // namespace wb
