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

// Pixels per point of the window: its drawable size over its size in screen units.
float native_pixels_per_point(SDL_Window* window);

}  // namespace tk
