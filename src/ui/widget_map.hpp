#pragma once

// The widgets and areas a frame drew, by key text, for the UI map that end-to-end tests read to
// know where to click. Collected only while switched on, so a normal run pays nothing for it.

#include <optional>
#include <string>
#include <vector>

#include "toolkit/context.hpp"
#include "toolkit/response.hpp"
#include "ui/widget_key.hpp"

namespace ui {

struct WidgetMapEntry {
  std::string key;
  tk::Rect rect;  // points
  bool enabled = true;
  bool hovered = false;

  bool operator==(const WidgetMapEntry&) const = default;
};

void set_widget_map_enabled(tk::Context& ctx, bool on);
bool widget_map_enabled(const tk::Context& ctx);

// Notes a widget (the last note of a key in a frame wins) or an area of this frame.
void note_widget(tk::Context& ctx, const WidgetKey& key, const tk::Response& response);
void note_area(tk::Context& ctx, const std::string& key, const tk::Rect& rect);

// What the last finished frame noted, in drawing order; empty while switched off.
std::vector<WidgetMapEntry> last_widget_map(const tk::Context& ctx);
// What the running frame has noted so far.
std::vector<WidgetMapEntry> frame_widget_map(const tk::Context& ctx);

// The map as the UI map file holds it: one JSON object per line, the rectangle in window pixels.
std::string widget_map_lines(const std::vector<WidgetMapEntry>& entries, float pixels_per_point);

}  // namespace ui
