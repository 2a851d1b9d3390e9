#include "app/window_hooks.hpp"
#include "calls/ringing.hpp"
#include "platform/single_instance.hpp"

namespace app {

namespace {

class X11WindowHooks : public WindowHooks {
 public:
  bool main_window_hidden() override { return !platform::main_window_visible(kMainWindowTitle); }
  void hide_main_window() override { platform::hide_main_window(kMainWindowTitle); }
  void show_main_window() override { platform::show_main_window(kMainWindowTitle); }
  void start_ringtone() override { ringtone_.start(); }
  void stop_sound() override { ringtone_.stop(); }

 private:
  calls::Ringtone ringtone_;
};

}  // namespace

std::shared_ptr<WindowHooks> make_x11_window_hooks() {
  return std::make_shared<X11WindowHooks>();
}

}  // namespace app
