#pragma once

// SDL's events turned into the bridge's native events.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "window_bridge/native_event.hpp"
#include "window_bridge/xdnd_watch.hpp"

union SDL_Event;

namespace wb {

// The W3C code value of an SDL scancode ("KeyA", "Numpad7", "Enter"), for the keys the bridge
// maps; others give nothing.
std::optional<std::string_view> code_from_scancode(int scancode);

// The logical key of an SDL keycode in the current layout.
LogicalKey logical_from_keycode(int keycode);

// Turns SDL's events for one window into the bridge's native events. SDL reports a typed
// character apart from its key press, and input-method text as editing and text events, so the
// translator remembers whether a composition is under way.
class SdlEventTranslator {
 public:
  // `inner_px` is the window's drawable size, for touch positions SDL gives as fractions.
  std::vector<NativeWindowEvent> translate(const SDL_Event& event, double inner_width_px,
                                           double inner_height_px, double scale_factor);
  // Files dragged over the window come from its window-manager events through this watch.
  void watch_drags(std::shared_ptr<XdndWatch> watch) { drags_ = std::move(watch); }

 private:
  bool composing_ = false;
  NativeModifiers modifiers_;
  std::optional<std::pair<int, int>> pointer_px_;  // the last position SDL reported, in pixels
  std::shared_ptr<XdndWatch> drags_;
};

}  // namespace wb
