#pragma once

// The runner's window bridge over SDL.

#include "toolkit/runner.hpp"
#include "toolkit/viewport.hpp"

namespace wb {

// The runner's window bridge: SDL events through the native-event mapping into the toolkit's
// input, the frame's output and window commands back onto the SDL window. It opens the window
// from the description (open_sdl_window) and hands it to the runner.
tk::BridgeFactory sdl_bridge_factory(tk::ViewportBuilder builder);

}  // namespace wb
