/*
 * Wraps the icon bytes between two link-time symbols in a span, without copying them.
 */
#include "resources/embedded_icon.hpp"

extern "C" const std::uint8_t quorb_window_icon_begin[];
extern "C" const std::uint8_t quorb_window_icon_end[];

namespace resources {

std::span<const std::uint8_t> window_icon_png() {
  return {quorb_window_icon_begin, quorb_window_icon_end};
}

}  // namespace resources
