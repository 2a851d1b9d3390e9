#include "window_bridge/x11_dpi.hpp"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstdlib>

namespace wb {

std::optional<double> xft_dpi() {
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
  XCloseDisplay(display);
  return dpi;
}

}  // namespace wb
