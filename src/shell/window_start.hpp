#pragma once

// The window start: the toolkit-side UI host of the application object, the window icon and the run.

#include <memory>
#include <string>
#include <vector>

#include "app/app_hooks.hpp"
#include "toolkit/runner.hpp"

namespace app {

class UiHost;

// The application object's view of the window's toolkit context: fonts, theme, repaints, and
// the picture loaders' uploads through its texture manager.
std::shared_ptr<UiHost> make_toolkit_ui_host(tk::Context& ctx);

// The embedded window icon decoded to RGBA; none when it does not decode.
std::shared_ptr<const tk::IconData> window_icon();

// The toolkit context as the application object sees it (fonts, theme, repaints, and the
// picture loaders' texture uploads).
std::shared_ptr<UiHost> make_toolkit_ui_host(tk::Context& ctx);

// Title, size, smallest size and icon of the main window.
tk::NativeOptions window_options();

// Opens the main window and runs the application until the window closes for good.
// The error of the runner when no window could be made.
std::expected<void, std::string> run_main_window(std::vector<std::string> args);

}  // namespace app
