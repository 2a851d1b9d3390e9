#include <mutex>

#include "app/window_hooks.hpp"
#include "calls/ringing.hpp"
#include "platform/linux/x11_windows.hpp"
#include "platform/single_instance.hpp"

// Last: Xlib's macros (None, Status, ...) would clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace app {

namespace {

// The ICCCM value a window manager keeps in WM_STATE for a minimised window.
constexpr long kIconicState = 3;

// Whether the window is withdrawn: unmapped and not minimised. A minimised window is unmapped
// as well, but the window manager marks it Iconic in WM_STATE. Without a window manager there
// is no WM_STATE and an unmapped window is withdrawn. Nothing when the window is gone.
std::optional<bool> withdrawn(Display* d, Window w) {
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(d, w, &attrs)) return std::nullopt;
  if (attrs.map_state != IsUnmapped) return false;
  const Atom wm_state = XInternAtom(d, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  bool iconic = false;
  if (XGetWindowProperty(d, w, wm_state, 0, 2, False, wm_state, &type, &format, &count, &after, &data) ==
          Success &&
      data && type == wm_state && format == 32 && count >= 1) {
    iconic = reinterpret_cast<const long*>(data)[0] == kIconicState;
  }
  if (data) XFree(data);
  return !iconic;
}

// Asked every frame: one connection for the process and the window remembered, searched again
// only when it has gone. Never closed: at exit the X server may already be gone.
bool main_window_withdrawn(const std::string& title) {
  static std::mutex mutex;
  static platform::x11::Connection* connection = nullptr;
  static unsigned long cached_window = 0;
  std::lock_guard lock(mutex);
  if (!connection) connection = new platform::x11::Connection;
  if (!connection->ok()) return false;
  auto* d = static_cast<Display*>(connection->display());
  if (cached_window) {
    if (const auto state = withdrawn(d, cached_window)) return *state;
    cached_window = 0;
  }
  const auto found = platform::x11::find_by_title(*connection, title);
  if (!found) return false;
  cached_window = found->id;
  return withdrawn(d, found->id).value_or(false);
}

class X11WindowHooks : public WindowHooks {
 public:
  bool main_window_hidden() override { return main_window_withdrawn(kMainWindowTitle); }
  void hide_main_window() override { platform::hide_main_window(kMainWindowTitle); }

  // The call window's calls come from the UI thread only; one connection serves them all.
  std::optional<unsigned long> main_window_id() override {
    if (main_window_ && connection().ok() && platform::x11::is_mapped(connection(), main_window_))
      return main_window_;
    const auto found = platform::x11::find_by_title(connection(), kMainWindowTitle);
    main_window_ = found ? found->id : 0;
    return found ? std::optional(found->id) : std::nullopt;
  }
  std::optional<unsigned long> find_call_window(const std::string& window_class, pid_t pid) override {
    const auto parent = main_window_id();
    if (!parent) return std::nullopt;
    const auto found = platform::x11::find_child(connection(), *parent, window_class, pid);
    return found ? std::optional(found->id) : std::nullopt;
  }
  void place_window(unsigned long window, int x, int y, int width, int height) override {
    platform::x11::move_resize(connection(), window, x, y, width, height);
  }
  bool main_window_has_focus() override {
    const auto focus = platform::x11::input_focus(connection());
    const auto main = main_window_id();
    return !focus || !main || *focus == *main;
  }
  void focus_main_window() override {
    if (const auto main = main_window_id()) platform::x11::set_input_focus(connection(), *main);
  }

  void show_main_window() override { platform::show_main_window(kMainWindowTitle); }
  void start_ringtone() override { ringtone_.start(); }
  void stop_sound() override { ringtone_.stop(); }

 private:
  calls::Ringtone ringtone_;
  platform::x11::Connection& connection() {
    if (!connection_) connection_ = std::make_unique<platform::x11::Connection>();
    return *connection_;
  }
  std::unique_ptr<platform::x11::Connection> connection_;
  unsigned long main_window_ = 0;
};

}  // namespace

std::shared_ptr<WindowHooks> make_x11_window_hooks() {
  return std::make_shared<X11WindowHooks>();
}

}  // namespace app
