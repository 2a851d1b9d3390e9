#pragma once

// The interface's line icons, drawn at run time from fixed shapes on a 16 × 16 grid and scaled
// into whatever rectangle the caller gives, plus the tilted ring of the brand mark.

#include <array>
#include <cstdint>
#include <vector>

#include "toolkit/painter.hpp"

namespace ui {

enum class Icon : std::uint8_t {
  Bubble,
  Hash,
  Speaker,
  Plus,
  Send,
  ArrowRight,
  People,
  Sun,
  Moon,
  ChevronDown,
  Document,
  Close,
  Copy,
  Smiley,
  Reply,
  Pencil,
  Trash,
  Gear,
  Crown,
  Link,
  SignOut,
  Download,
  Phone,
  Person,
  Globe,
  Check,
  Mic,
  MicOff,
  Headphones,
  HeadphonesOff,
};

inline constexpr int kIconCount = 30;

// One stroke of an icon in grid units: a path (open or closed), a circle outline, or a filled dot.
struct IconPrimitive {
  enum class Kind : std::uint8_t { Path, Circle, Dot };
  Kind kind = Kind::Path;
  std::vector<tk::Vec2> points;  // Path
  bool closed = false;           // Path
  tk::Vec2 center;               // Circle, Dot
  float radius = 0.0f;           // Circle, Dot

  bool operator==(const IconPrimitive&) const = default;
};

// The icon's shapes in grid units, in painting order.
const std::vector<IconPrimitive>& icon_primitives(Icon icon);

// The grid unit for a target rectangle: its shorter side / 16 (the width when the height is not
// a number); the grid is centred in the rectangle.
float icon_unit(const tk::Rect& rect);

void paint_icon(const tk::Painter& painter, Icon icon, const tk::Rect& rect, tk::Color32 color, float stroke);

// The brand ring's 48 points: an 11 × 7 ellipse turned by (cosine, sine), scaled and centred.
std::array<tk::Vec2, 48> logo_ring_points(tk::Vec2 center, float scale, float cosine, float sine);
// The ring at size / 32 scale, turned by −35°, as one closed unfilled path.
void paint_logo_ring(const tk::Painter& painter, float center_x, float center_y, float size,
                     tk::Color32 color);

}  // namespace ui
