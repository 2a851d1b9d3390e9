#pragma once
// The native window behind the runner's interface; for the toolkit and the window bridge only
// (it includes SDL).

#include <SDL2/SDL.h>

#include "toolkit/runner.hpp"
#include "toolkit/viewport.hpp"

namespace tk {

struct NativeWindow {
  SDL_Window* sdl = nullptr;
  ViewportInfo info;
};

struct NativeEvent {
  SDL_Event sdl;
};

}  // namespace tk
