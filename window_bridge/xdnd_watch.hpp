#pragma once
// Files dragged over the window before they are dropped. SDL answers the X drag-and-drop
// protocol and takes the drop itself, but reports only the drop; it lets the protocol's messages
// through as window-manager events, and XdndWatch reads them (enter, position, leave, drop) to
// tell the bridge which files hover over the window. The sdl_events translator feeds it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "window_bridge/native_event.hpp"

struct SDL_Window;
union SDL_Event;

namespace wb {

// The local file paths of a text/uri-list (RFC 2483): one URI a line, "#" lines are comments;
// only file URIs of this machine (no host, or "localhost") count, percent escapes decoded. A
// line that decodes to a path with a NUL byte or no leading "/" is skipped.
std::vector<std::string> paths_from_uri_list(std::string_view list);

class XdndWatch {
 public:
  // Starts watching the window's drag-and-drop messages; nothing when the window is not an X11
  // window or the watch cannot be set up.
  static std::unique_ptr<XdndWatch> attach(SDL_Window* window);
  virtual ~XdndWatch() = default;

  // The bridge's events for one SDL event (only window-manager events of this window count).
  virtual std::vector<NativeWindowEvent> on_sdl_event(const SDL_Event& event) = 0;
};

}  // namespace wb
