#pragma once

// The desktop hooks of the shipped program: the update thread, the manual update check, the
// install and the start-up clean-up on top of the tray and autostart parts of DesktopHooks.

#include <memory>

#include "app/app_hooks.hpp"

namespace app {

std::shared_ptr<DesktopHooks> make_system_desktop_hooks();

}  // namespace app
