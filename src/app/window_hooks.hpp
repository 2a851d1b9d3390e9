#pragma once

// The native windows the frame looks at besides its own toolkit context: the main window found
// by its title, the call window laid over the voice bar, and the ringtone. The default form
// talks to the X display; tests record.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace app {

inline constexpr const char* kMainWindowTitle = "QUORB Chat";

class WindowHooks {
 public:
  virtual ~WindowHooks() = default;
  // Found by its title and withdrawn; a minimised window is not hidden. A window that is not
  // found is not hidden.
  virtual bool main_window_hidden() { return false; }
  virtual void hide_main_window() {}
  // The main window's native id, handed to the call window program as its parent.
  virtual std::optional<unsigned long> main_window_id() { return {}; }
  // The call window: the child of the main window of the given class that the call's
  // process made, once it exists.
  virtual std::optional<unsigned long> find_call_window(const std::string& /*window_class*/, pid_t /*pid*/) {
    return {};
  }
  // Lets the main window clip its children, so the call window is not painted over.
  virtual void clip_children() {}
  virtual void place_window(unsigned long /*window*/, int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
  virtual bool main_window_has_focus() { return true; }
  virtual void focus_main_window() {}
  // Shown, restored and brought to the front, from any thread.
  virtual void show_main_window() {}
  // The incoming-call sound, looped until stopped; a second start begins it again.
  virtual void start_ringtone() {}
  virtual void stop_sound() {}
};

// The X11 form: the main window by its title through the platform layer.
std::shared_ptr<WindowHooks> make_x11_window_hooks();

}  // namespace app
