#pragma once

// What a frame gives back: shapes by layer, cursor, addresses to open, input-method area, repaint time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/color.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/viewport.hpp"

namespace tk {

// Pointer shapes, named after the CSS cursor values they map to.
enum class CursorIcon : std::uint8_t {
  Default,
  None,
  ContextMenu,
  Help,
  PointingHand,
  Progress,
  Wait,
  Cell,
  Crosshair,
  Text,
  VerticalText,
  Alias,
  Copy,
  Move,
  NoDrop,
  NotAllowed,
  Grab,
  Grabbing,
  AllScroll,
  ResizeHorizontal,
  ResizeNeSw,
  ResizeNwSe,
  ResizeVertical,
  ResizeEast,
  ResizeSouthEast,
  ResizeSouth,
  ResizeSouthWest,
  ResizeWest,
  ResizeNorthWest,
  ResizeNorth,
  ResizeNorthEast,
  ResizeColumn,
  ResizeRow,
  ZoomIn,
  ZoomOut,
};

struct OpenUrl {
  std::string url;
  bool new_tab = false;
};

// Present while a text field that takes input-method text has the focus.
struct ImeOutput {
  Rect rect;         // the whole field
  Rect cursor_rect;  // where the input method's window belongs
};

// What the frame asks of the platform, applied by the window bridge after the frame.
struct PlatformOutput {
  CursorIcon cursor_icon = CursorIcon::Default;
  std::optional<OpenUrl> open_url;
  std::string copied_text;  // empty: nothing copied
  std::optional<ImeOutput> ime;
};

// The whole result of one frame, apart from the drawing itself.
struct FrameOutput {
  PlatformOutput platform_output;
  // Seconds from the end of this frame until the next one must run: 0 = at once, absent = only on input.
  std::optional<double> repaint_after;
  std::vector<ViewportCommand> viewport_commands;
  // What the window is cleared to before the paint; absent: the style's panel fill.
  std::optional<Color32> clear_color;
};

}  // namespace tk
