#pragma once
// Publishes the desktop's resources on the root window of $DISPLAY as a desktop session does
// (xrdb), with Xft.dpi when given; without one the resources are removed.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace quorb_test {

inline bool set_desktop_dpi(std::optional<int> dpi) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const Atom rm = XInternAtom(d, "RESOURCE_MANAGER", False);
  if (dpi) {
    const std::string text = "Xcursor.size:\t24\nXft.dpi:\t" + std::to_string(*dpi) + "\n";
    XChangeProperty(d, DefaultRootWindow(d), rm, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  } else {
    XDeleteProperty(d, DefaultRootWindow(d), rm);
  }
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

}  // namespace quorb_test
