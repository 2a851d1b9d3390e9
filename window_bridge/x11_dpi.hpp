#pragma once

// The desktop's scale on X11, from Xft.dpi or the scale variables.

#include <memory>
#include <optional>
#include <string_view>

namespace wb {

// The desktop's scale from what it publishes, never from the screen's physical size: the
// resource Xft.dpi over 96 when set (the desktops' own setting), else GDK_SCALE, else
// QT_SCALE_FACTOR, else 1. Values that are not positive numbers count as unset.
double scale_from_settings(std::optional<std::string_view> xft_dpi, const char* gdk_scale,
                           const char* qt_scale_factor);

// The value of Xft.dpi in a resource-manager text (the root window's RESOURCE_MANAGER), if any.
std::optional<std::string> xft_dpi_resource(std::string_view resources);

// The desktop scale of the X display, read once and again only when the desktop's resources
// change (a property change of RESOURCE_MANAGER on the root window) or another display is
// asked for. Keeps one X connection of its own for that, so each query costs a check of its
// event queue and no round trip. Kept apart so that Xlib's macros (None, Bool, ...) stay out
// of every other file. Not thread-safe; one per UI thread.
class DesktopScale {
 public:
  DesktopScale();
  ~DesktopScale();
  DesktopScale(const DesktopScale&) = delete;
  DesktopScale& operator=(const DesktopScale&) = delete;

  double get(int display_index);
  // How often the settings were actually read.
  int reads() const { return reads_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::optional<double> cached_;
  int cached_display_ = -1;
  int reads_ = 0;
};

}  // namespace wb
