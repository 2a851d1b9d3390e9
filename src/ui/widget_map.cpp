/*
 * Collects what each frame draws in a registry kept in the context's memory and turns it into JSON
 * lines. Notes go to the running frame's list; the first note of a new frame moves the previous
 * list aside, so readers can ask for the finished frame or the running one. Nothing marks a
 * frame's end: the readers compare the registry's frame number with the context's.
 */
#include "ui/widget_map.hpp"

#include <cmath>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace ui {

namespace {

struct Registry {
  bool on = false;
  std::uint64_t frame = 0;  // the frame `entries` belong to
  std::vector<WidgetMapEntry> entries;
  std::unordered_map<std::string, std::size_t> index;
  std::vector<WidgetMapEntry> last;  // the finished frame before `frame`
};

const tk::Id kRegistryId("ui-widget-map");

Registry& registry(tk::Context& ctx) {
  return ctx.memory().data_or_default<Registry>(kRegistryId);
}

// Called while a frame runs: starts a new list on the first note of a frame.
Registry& current(tk::Context& ctx) {
  Registry& r = registry(ctx);
  if (r.frame != ctx.frame_nr()) {
    // Only the directly preceding frame counts as the last one. With entries of frame 7, a first
    // note in frame 8 keeps them as `last`; a first note in frame 9 leaves `last` empty, since
    // frame 8 noted nothing.
    r.last = r.frame + 1 == ctx.frame_nr() ? std::move(r.entries) : std::vector<WidgetMapEntry>{};
    r.entries.clear();
    r.index.clear();
    r.frame = ctx.frame_nr();
  }
  return r;
}

void note(tk::Context& ctx, WidgetMapEntry entry) {
  Registry& r = current(ctx);
  if (!r.on) return;
  if (auto it = r.index.find(entry.key); it != r.index.end()) {
    // Overwritten in place, so a key noted twice keeps its first position in the order.
    r.entries[it->second] = std::move(entry);
    return;
  }
  // The size before the push is the new entry's index, and the key is copied before the entry is
  // moved from.
  r.index.emplace(entry.key, r.entries.size());
  r.entries.push_back(std::move(entry));
}

}  // namespace

void set_widget_map_enabled(tk::Context& ctx, bool on) {
  registry(ctx).on = on;
}

bool widget_map_enabled(const tk::Context& ctx) {
  // Memory has no const lookup; reading does not change it.
  auto& memory = const_cast<tk::Context&>(ctx).memory();
  const Registry* r = memory.data<Registry>(kRegistryId);
  return r && r->on;
}

void note_widget(tk::Context& ctx, const WidgetKey& key, const tk::Response& response) {
  // Checked before the key's text is built, so that work is skipped while collecting is off.
  if (!widget_map_enabled(ctx)) return;
  note(ctx, {key.text(), response.rect, response.enabled && response.sense.interactive(), response.hovered});
}

void note_area(tk::Context& ctx, const std::string& key, const tk::Rect& rect) {
  if (!widget_map_enabled(ctx)) return;
  note(ctx, {key, rect, true, false});
}

std::vector<WidgetMapEntry> last_widget_map(const tk::Context& ctx) {
  auto& memory = const_cast<tk::Context&>(ctx).memory();
  const Registry* r = memory.data<Registry>(kRegistryId);
  if (!r || !r->on) return {};
  // After a frame ends, the context's frame number has moved past the frame noted last.
  if (r->frame + 1 == ctx.frame_nr()) return r->entries;
  // The running frame has already noted something, so the finished one was moved to `last`.
  if (r->frame == ctx.frame_nr()) return r->last;
  return {};
}

std::vector<WidgetMapEntry> frame_widget_map(const tk::Context& ctx) {
  auto& memory = const_cast<tk::Context&>(ctx).memory();
  const Registry* r = memory.data<Registry>(kRegistryId);
  // Without the frame check, a frame that noted nothing would return an earlier frame's widgets.
  if (!r || !r->on || r->frame != ctx.frame_nr()) return {};
  return r->entries;
}

std::string widget_map_lines(const std::vector<WidgetMapEntry>& entries, float pixels_per_point) {
  std::string out;
  auto px = [pixels_per_point](float v) -> long {
    const double d = static_cast<double>(v) * pixels_per_point;
    // NaN, infinite or huge values become 0, because lround has no defined result for a value that
    // does not fit a long.
    return std::isfinite(d) && std::abs(d) < 1e9 ? std::lround(d) : 0L;
  };
  for (const auto& e : entries) {
    nlohmann::ordered_json line;
    line["key"] = e.key;
    const long x = px(e.rect.left()), y = px(e.rect.top());
    // The size is the difference of rounded edges, so neighbours that share an edge in points
    // share it in pixels. At scale 1, edges 10.25 and 20.5 become 10 and 21, giving width 11.
    line["rect"] = {x, y, px(e.rect.right()) - x, px(e.rect.bottom()) - y};
    line["enabled"] = e.enabled;
    line["hovered"] = e.hovered;
    // Invalid UTF-8 in a key is replaced instead of making dump throw; indent -1 keeps the object
    // on one line.
    out += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += '\n';
  }
  return out;
}

}  // namespace ui
