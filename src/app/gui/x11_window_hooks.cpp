#include "app/window_hooks.hpp"
#include "platform/single_instance.hpp"

namespace app {

namespace {

class X11WindowHooks : public WindowHooks {
 public:
  bool main_window_hidden() override { return !platform::main_window_visible(kMainWindowTitle); }
  void hide_main_window() override { platform::hide_main_window(kMainWindowTitle); }
};

}  // namespace

std::shared_ptr<WindowHooks> make_x11_window_hooks() {
  return std::make_shared<X11WindowHooks>();
}

}  // namespace app
