#pragma once

// The frame's raw input: the ordered event list and what the window tells about itself.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <memory>

#include "toolkit/geometry.hpp"
#include "toolkit/image.hpp"
#include "toolkit/keys.hpp"
#include "toolkit/viewport.hpp"

namespace tk {

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle, Extra1, Extra2 };
inline constexpr int kPointerButtonCount = 5;

enum class WheelUnit : std::uint8_t { Point, Line, Page };
enum class TouchPhase : std::uint8_t { Start, Move, End, Cancel };

// The frame's input events, in the order they arrived. Positions are in points.
namespace ev {
struct PointerMoved {
  Vec2 pos;
};
struct RawMouseMoved {
  Vec2 delta;
};  // device units, unscaled
struct PointerButton {
  Vec2 pos;
  tk::PointerButton button = tk::PointerButton::Primary;
  bool pressed = false;
  Modifiers modifiers;
};
struct PointerGone {};
struct MouseWheel {
  WheelUnit unit = WheelUnit::Point;
  Vec2 delta;
  Modifiers modifiers;
};
struct Zoom {
  float factor = 1.0f;
};
struct Key {
  tk::Key key = tk::Key::A;
  std::optional<tk::Key> physical_key;
  bool pressed = false;
  bool repeat = false;
  Modifiers modifiers;
};
struct Text {
  std::string text;
};
struct Cut {};
struct Copy {};
struct Paste {
  std::string text;
};
struct Ime {
  enum class Kind : std::uint8_t { Enabled, Preedit, Commit, Disabled };
  Kind kind = Kind::Enabled;
  std::string text;  // the preedit or committed text
};
struct Touch {
  std::uint64_t device_id = 0;
  std::uint64_t id = 0;
  TouchPhase phase = TouchPhase::Start;
  Vec2 pos;
  std::optional<float> force;
};
struct WindowFocused {
  bool focused = false;
};
// The window's pixels, answering a screenshot command of an earlier frame.
struct Screenshot {
  std::shared_ptr<const ColorImage> image;
};
}  // namespace ev

using Event = std::variant<ev::PointerMoved, ev::RawMouseMoved, ev::PointerButton, ev::PointerGone,
                           ev::MouseWheel, ev::Zoom, ev::Key, ev::Text, ev::Cut, ev::Copy, ev::Paste, ev::Ime,
                           ev::Touch, ev::WindowFocused, ev::Screenshot>;

struct HoveredFile {
  std::string path;
  std::string mime;
};

struct DroppedFile {
  std::string path;  // empty for an item that has no path (a dragged browser item)
  std::string name;
  std::string mime;
};

// Everything the window gathered for one frame. The window bridge fills it; tests script it.
struct RawInput {
  ViewportId viewport_id = kRootViewport;
  std::map<ViewportId, ViewportInfo> viewports;
  std::optional<Rect> screen_rect;  // absent for a minimised window
  std::optional<int> max_texture_side;
  std::optional<double> time;  // seconds since the window opened
  Modifiers modifiers;
  std::vector<Event> events;
  std::vector<HoveredFile> hovered_files;
  std::vector<DroppedFile> dropped_files;
  bool focused = true;
  std::optional<Theme> system_theme;

  // The native pixels per point of the window the input belongs to (1 when unknown).
  float native_pixels_per_point() const {
    auto it = viewports.find(viewport_id);
    if (it == viewports.end() || !it->second.native_pixels_per_point) return 1.0f;
    return *it->second.native_pixels_per_point;
  }
};

}  // namespace tk
