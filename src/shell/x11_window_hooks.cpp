/*
 * Answers questions about the program's own windows on X11 and moves or focuses them. Hiding and
 * showing go to the platform functions by window title, while the call-window methods share one
 * connection and find the main window first through main_window_id(), which remembers the id
 * between calls.
 */
#include <memory>

#include "app/window_hooks.hpp"
#include "calls/ringing.hpp"
#include "platform/linux/x11_windows.hpp"
#include "platform/single_instance.hpp"

namespace app {

namespace {

class X11WindowHooks : public WindowHooks {
 public:
  bool main_window_hidden() override { return platform::main_window_hidden(kMainWindowTitle); }
  void hide_main_window() override { platform::hide_main_window(kMainWindowTitle); }

  // The call window's calls come from the UI thread only; one connection serves them all.
  std::optional<unsigned long> main_window_id() override {
    // The remembered id is reused only while its window is still mapped; otherwise the title
    // search runs again, and a miss resets the id to 0, which stands for none.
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
    // False needs both ids known and different: when either cannot be read, the main window counts
    // as focused.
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
    // Opened on first use and without a lock, so the callers have to stay on one thread.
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
