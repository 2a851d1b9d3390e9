#pragma once

#include "toolkit/runner.hpp"
#include "toolkit/viewport.hpp"

namespace wb {

// The runner's window bridge: SDL events through the native-event mapping into the toolkit's
// input, the frame's output and window commands back onto the SDL window. The window
// description is applied once more at the new window's own scale.
tk::BridgeFactory sdl_bridge_factory(tk::ViewportBuilder builder);

}  // namespace wb
