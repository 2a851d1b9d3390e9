#pragma once

// The window events the bridge understands, in a form that does not depend on the windowing
// library: sdl_events.cpp fills them from SDL, tests build them directly.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "toolkit/viewport.hpp"

namespace wb {

struct PhysicalPos {
  double x = 0.0;
  double y = 0.0;
};

// A key's logical meaning in the current layout: a named key ("Enter", "Shift", "F5"), the
// characters it types, or nothing that can be identified.
struct LogicalKey {
  enum class Kind : std::uint8_t { Named, Character, Unidentified, Dead };
  Kind kind = Kind::Unidentified;
  std::string value;  // the key name for Named, the text for Character
};

enum class ElementState : std::uint8_t { Pressed, Released };

struct NativeKeyEvent {
  std::optional<std::string> code;  // the physical key's code value ("KeyC", "Digit1", ...)
  LogicalKey logical;
  std::optional<std::string> text;  // what the key types, if anything
  ElementState state = ElementState::Pressed;
  bool synthetic = false;  // a press made up by the system when the focus moved
};

struct NativeModifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
};

enum class NativeMouseButton : std::uint8_t { Left, Right, Middle, Back, Forward, Other };
enum class NativeTouchPhase : std::uint8_t { Started, Moved, Ended, Cancelled };

struct NativeForce {
  enum class Kind : std::uint8_t { Normalized, Calibrated };
  Kind kind = Kind::Normalized;
  double force = 0.0;
  double max_possible_force = 1.0;  // calibrated only
};

namespace ne {
struct ActivationTokenDone {};
struct Resized {};
struct Moved {};
struct CloseRequested {};
struct Destroyed {};
struct DroppedFile {
  std::string path;
};
struct HoveredFile {
  std::string path;
};
struct HoveredFileCancelled {};
struct Focused {
  bool focused = false;
};
struct KeyboardInput {
  NativeKeyEvent event;
};
struct ModifiersChanged {
  NativeModifiers modifiers;
};
struct Ime {
  enum class Kind : std::uint8_t { Enabled, Preedit, Commit, Disabled };
  using Cursor = std::optional<std::pair<std::size_t, std::size_t>>;
  Ime(Kind k = Kind::Enabled, std::string t = {}, Cursor c = std::nullopt)
      : kind(k), text(std::move(t)), cursor(c) {}
  Kind kind;
  std::string text;
  Cursor cursor;  // preedit only: the selection inside the preedit text
};
struct CursorMoved {
  PhysicalPos pos;
};
struct CursorEntered {};
struct CursorLeft {};
struct MouseWheel {
  bool pixels = false;  // false: a line delta
  double dx = 0.0;
  double dy = 0.0;
};
struct MouseInput {
  ElementState state = ElementState::Pressed;
  NativeMouseButton button = NativeMouseButton::Left;
};
struct PinchGesture {
  double delta = 0.0;
};
struct PanGesture {};
struct DoubleTapGesture {};
struct RotationGesture {};
struct TouchpadPressure {};
struct AxisMotion {};
struct Touch {
  std::uint64_t device_id = 0;
  std::uint64_t id = 0;
  NativeTouchPhase phase = NativeTouchPhase::Started;
  PhysicalPos pos;
  std::optional<NativeForce> force;
};
struct ScaleFactorChanged {
  double scale_factor = 1.0;
};
struct ThemeChanged {
  tk::Theme theme = tk::Theme::Light;
};
struct Occluded {
  bool occluded = false;
};
struct RedrawRequested {};
}  // namespace ne

using NativeWindowEvent =
    std::variant<ne::ActivationTokenDone, ne::Resized, ne::Moved, ne::CloseRequested, ne::Destroyed,
                 ne::DroppedFile, ne::HoveredFile, ne::HoveredFileCancelled, ne::Focused, ne::KeyboardInput,
                 ne::ModifiersChanged, ne::Ime, ne::CursorMoved, ne::CursorEntered, ne::CursorLeft,
                 ne::MouseWheel, ne::MouseInput, ne::PinchGesture, ne::PanGesture, ne::DoubleTapGesture,
                 ne::RotationGesture, ne::TouchpadPressure, ne::AxisMotion, ne::Touch, ne::ScaleFactorChanged,
                 ne::ThemeChanged, ne::Occluded, ne::RedrawRequested>;

// The verdict on one native event.
struct EventOutcome {
  bool consumed = false;
  bool repaint = false;
  bool operator==(const EventOutcome&) const = default;
};

}  // namespace wb
