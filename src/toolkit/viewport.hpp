/*
 * Plain data types that describe a window, report its state and ask it to change. Each request in
 * cmd is a small struct of its own, and ViewportCommand is the variant over them, so one ordered
 * list can hold requests of different kinds. Nothing here calls a window system: code that
 * receives a command has to find out which alternative it holds and act on that. A new command
 * therefore takes both a struct and an entry in the variant.
 */
#pragma once

// Viewports: how a window is described, the commands sent to it and what it reports.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/geometry.hpp"

namespace tk {

using ViewportId = std::uint64_t;
// Zero names the root viewport, so a value-initialised id refers to it and another viewport needs
// a nonzero id.
inline constexpr ViewportId kRootViewport = 0;

enum class Theme : std::uint8_t { Light, Dark };

// RGBA pixels, 8 bits a channel, rows from the top.
struct IconData {
  // Four bytes a pixel, so a 32 by 32 icon takes 4096. The type doesn't check this: whoever fills
  // it keeps the vector and the two sizes in step.
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class WindowLevel : std::uint8_t { Normal, AlwaysOnTop, AlwaysOnBottom };

// What a window should look like when it is created; every item is optional.
struct ViewportBuilder {
  std::optional<std::string> title;
  std::optional<Vec2> position;
  std::optional<Vec2> inner_size;
  std::optional<Vec2> min_inner_size;
  std::optional<Vec2> max_inner_size;
  // Unset differs from false here: leaving the item out asks for nothing, while false is a
  // request.
  std::optional<bool> fullscreen;
  std::optional<bool> maximized;
  std::optional<bool> resizable;
  std::optional<bool> transparent;
  std::optional<bool> decorations;
  // Shared and const, so copies of the builder point to the same pixels. Null plays the part of an
  // unset optional.
  std::shared_ptr<const IconData> icon;
  std::optional<bool> active;
  std::optional<bool> visible;
  std::optional<bool> drag_and_drop;
  std::optional<bool> taskbar;
  std::optional<bool> close_button;
  std::optional<bool> minimize_button;
  std::optional<bool> maximize_button;
  std::optional<WindowLevel> window_level;
  std::optional<bool> mouse_passthrough;
};

enum class ViewportEvent : std::uint8_t { Close };

// The window as the runner last saw it, handed to the toolkit with each frame's input.
struct ViewportInfo {
  std::optional<std::string> title;
  std::optional<float> native_pixels_per_point;
  std::optional<Vec2> monitor_size;
  std::optional<Rect> inner_rect;
  std::optional<Rect> outer_rect;
  // An unset state is not the same as false, so readers test for a value before using it.
  std::optional<bool> minimized;
  std::optional<bool> maximized;
  std::optional<bool> fullscreen;
  std::optional<bool> focused;
  std::vector<ViewportEvent> events;
};

enum class ResizeDirection : std::uint8_t {
  North,
  South,
  East,
  West,
  NorthEast,
  SouthEast,
  NorthWest,
  SouthWest
};
enum class ImePurpose : std::uint8_t { Normal, Password, Terminal };
enum class UserAttention : std::uint8_t { Critical, Informational, Reset };
enum class ThemePreference : std::uint8_t { Light, Dark, System };
enum class CursorGrab : std::uint8_t { None, Confined, Locked };

// What the application asks of its window during a frame; carried out after the frame, in order.
namespace cmd {
struct Close {};
struct CancelClose {};
struct Title {
  std::string title;
};
struct Transparent {
  bool on;
};
struct Visible {
  bool on;
};
struct StartDrag {};
struct OuterPosition {
  Vec2 pos;
};
struct InnerSize {
  Vec2 size;
};
struct MinInnerSize {
  Vec2 size;
};
struct MaxInnerSize {
  Vec2 size;
};
struct ResizeIncrements {
  // An unset size is still a command that was sent, so a handler has to deal with it.
  std::optional<Vec2> size;
};
struct BeginResize {
  ResizeDirection direction;
};
struct Resizable {
  bool on;
};
struct EnableButtons {
  // The three flags travel together: to change one button, the sender must also give the state
  // wanted for the other two.
  bool close;
  bool minimize;
  bool maximize;
};
struct Minimized {
  bool on;
};
struct Maximized {
  bool on;
};
struct Fullscreen {
  bool on;
};
struct Decorations {
  bool on;
};
struct Level {
  WindowLevel level;
};
struct Icon {
  // Shared ownership keeps the pixels alive while the command waits to be carried out.
  std::shared_ptr<const IconData> icon;
};
struct ImeRect {
  Rect rect;
};
struct ImeAllowed {
  bool on;
};
struct SetImePurpose {
  ImePurpose purpose;
};
struct Focus {};
struct RequestUserAttention {
  UserAttention kind;
};
struct SetTheme {
  ThemePreference theme;
};
struct ContentProtected {
  bool on;
};
struct CursorPosition {
  Vec2 pos;
};
struct SetCursorGrab {
  CursorGrab grab;
};
struct CursorVisible {
  bool on;
};
struct MousePassthrough {
  bool on;
};
struct Screenshot {};
struct RequestCut {};
struct RequestCopy {};
struct RequestPaste {};
}  // namespace cmd

using ViewportCommand =
    std::variant<cmd::Close, cmd::CancelClose, cmd::Title, cmd::Transparent, cmd::Visible, cmd::StartDrag,
                 cmd::OuterPosition, cmd::InnerSize, cmd::MinInnerSize, cmd::MaxInnerSize,
                 cmd::ResizeIncrements, cmd::BeginResize, cmd::Resizable, cmd::EnableButtons, cmd::Minimized,
                 cmd::Maximized, cmd::Fullscreen, cmd::Decorations, cmd::Level, cmd::Icon, cmd::ImeRect,
                 cmd::ImeAllowed, cmd::SetImePurpose, cmd::Focus, cmd::RequestUserAttention, cmd::SetTheme,
                 cmd::ContentProtected, cmd::CursorPosition, cmd::SetCursorGrab, cmd::CursorVisible,
                 cmd::MousePassthrough, cmd::Screenshot, cmd::RequestCut, cmd::RequestCopy,
                 cmd::RequestPaste>;

}  // namespace tk
