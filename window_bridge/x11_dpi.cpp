/*
 * Works out the desktop's scale factor from the X resource Xft.dpi, or from environment variables
 * when that gives no usable number. A private X connection watches the root window for changes to
 * the resource text. Each query first drains that connection's events and rereads the settings
 * only if something changed or another display is asked about.
 */
#include "window_bridge/x11_dpi.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>

namespace wb {
namespace {

// Copies the text because strtod needs a terminating zero, which a string_view does not promise.
// Trailing characters are ignored, so "96dpi" gives 96, while "inf", "nan", 0 and negatives give
// nothing.
std::optional<double> positive_number(std::string_view text) {
  const std::string copy(text);
  char* end = nullptr;
  const double v = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str() || !std::isfinite(v) || v <= 0.0) return std::nullopt;
  return v;
}

}  // namespace

// The first usable value wins. An Xft.dpi of 144 gives 1.5 whatever the variables say; they are
// already factors and are not divided by 96.
double scale_from_settings(std::optional<std::string_view> xft_dpi, const char* gdk_scale,
                           const char* qt_scale_factor) {
  if (xft_dpi) {
    if (auto dpi = positive_number(*xft_dpi)) return *dpi / 96.0;
  }
  for (const char* env : {gdk_scale, qt_scale_factor}) {
    if (!env) continue;
    if (auto v = positive_number(env)) return *v;
  }
  return 1.0;
}

std::optional<std::string> xft_dpi_resource(std::string_view resources) {
  static std::once_flag init;
  std::call_once(init, [] { XrmInitialize(); });
  const std::string text(resources);
  XrmDatabase db = XrmGetStringDatabase(text.c_str());
  if (!db) return std::nullopt;
  std::optional<std::string> out;
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
    // The value points into the database, so it is copied before the database is destroyed.
    out = std::string(value.addr);
  }
  XrmDestroyDatabase(db);
  return out;
}

struct DesktopScale::Impl {
  Display* display = nullptr;
  Atom resource_manager = 0;

  Impl() {
    display = XOpenDisplay(nullptr);
    if (!display) return;
    resource_manager = XInternAtom(display, "RESOURCE_MANAGER", False);
    XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
    // resources_changed reads events without flushing requests, so the event selection has to be
    // sent here.
    XFlush(display);
  }
  ~Impl() {
    if (display) XCloseDisplay(display);
  }

  // Whether RESOURCE_MANAGER changed since the last look; takes every queued event.
  bool resources_changed() {
    if (!display) return false;
    bool changed = false;
    // Counting queued events first keeps XNextEvent from blocking, and draining them all turns a
    // burst of changes into one reread.
    while (XEventsQueued(display, QueuedAfterReading) > 0) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == PropertyNotify && e.xproperty.atom == resource_manager) changed = true;
    }
    return changed;
  }

  // The root window's RESOURCE_MANAGER read fresh from the server (XResourceManagerString
  // keeps the text from the time the connection was opened).
  std::optional<std::string> resources() {
    if (!display) return std::nullopt;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so up to 4 MiB of text is read.
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), resource_manager, 0, 1 << 20,
                                          False, XA_STRING, &type, &format, &items, &after, &data);
    std::optional<std::string> out;
    if (status == Success && data && format == 8) out = std::string(reinterpret_cast<char*>(data), items);
    if (data) XFree(data);
    return out;
  }
};

DesktopScale::DesktopScale() : impl_(std::make_unique<Impl>()) {}
DesktopScale::~DesktopScale() = default;

// The display index only decides whether the cached value still applies; the settings read are the
// same for every display. Environment variables are looked at again only on a reread.
double DesktopScale::get(int display_index) {
  const bool changed = impl_->resources_changed();
  if (cached_ && !changed && display_index == cached_display_) return *cached_;
  ++reads_;
  std::optional<std::string> dpi;
  if (auto text = impl_->resources()) dpi = xft_dpi_resource(*text);
  cached_ = scale_from_settings(dpi ? std::optional<std::string_view>(*dpi) : std::nullopt,
                                std::getenv("GDK_SCALE"), std::getenv("QT_SCALE_FACTOR"));
  cached_display_ = display_index;
  return *cached_;
}

}  // namespace wb
