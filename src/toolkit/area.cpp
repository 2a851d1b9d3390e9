/*
 * Runs free-floating regions as undecorated ImGui windows, and builds the background panel and the
 * tooltip on them; a spinner is drawn here too. An area's size is known only after its contents
 * have run, so show() places and hit-tests it with the rectangle remembered from the previous
 * frame, then stores the new one under the area's id. Ids must therefore stay the same from frame
 * to frame.
 */
#include "toolkit/area.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "toolkit/context_impl.hpp"

namespace tk {

Response Area::show(Context& ctx, const std::function<void(Ui&)>& add_contents) const {
  Context::Impl& impl = ctx.impl();
  impl.make_current();
  const Rect screen = ctx.screen_rect();
  const std::optional<Rect> prev = ctx.memory().area_rect(id_);
  // A fixed size wins, then last frame's, then the default, then zero. An area centred on an
  // 800-wide screen with no size yet starts at x = 400; once it is known to be 200 wide, it moves
  // to 400 - 0.5 * 200 = 300.
  const Vec2 size = size_ ? *size_ : prev ? prev->size() : default_size_.value_or(Vec2{});
  Vec2 pos = screen.min;
  if (pos_) {
    pos = *pos_;
  } else if (anchor_) {
    const auto& [align, offset] = *anchor_;
    const Vec2 point{screen.min.x + screen.width() * align.x + offset.x,
                     screen.min.y + screen.height() * align.y + offset.y};
    pos = align.anchor_rect(point, size).min;
  }

  // ImGui identifies a window by its name, so the id makes the name stable and distinct. Prefix,
  // 16 hex digits and terminator take 21 of the 32 bytes.
  char name[32];
  std::snprintf(name, sizeof name, "##tk%016llx", static_cast<unsigned long long>(id_.value()));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                           ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse;
  // An area that takes no input never takes focus either: a tooltip appearing in the frame of
  // a press would otherwise end the press and lose the click.
  if (!interactable_) flags |= ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoFocusOnAppearing;
  // The window's rectangle is what ImGui hit-tests, so it is last frame's extent of the area.
  ImGui::SetNextWindowPos(to_im(pos));
  // ImGui takes a size of 0 as a request to auto-fit that axis, hence the minimum of 1.
  ImGui::SetNextWindowSize(ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
  ImGui::Begin(name, nullptr, flags);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  LayerState& layer = impl.add_layer(ctx, id_, order_, window);

  // Without a fixed size the contents may reach the screen's far edges. Taking the larger of
  // position and edge keeps the rectangle from inverting when the area starts beyond them.
  const Rect max_rect = size_ ? Rect::from_min_size(pos, *size_)
                              : Rect(pos, {std::max(pos.x, screen.max.x), std::max(pos.y, screen.max.y)});
  Ui ui(ctx, layer, id_, max_rect, screen);
  Response response = ui.interact(Rect::from_min_size(pos, size), id_, sense_);
  add_contents(ui);
  const Rect used = size_ ? max_rect : ui.min_rect();
  ImGui::End();
  ctx.memory().area_rects_[id_] = used;
  // The interaction was judged on the earlier size; the caller gets the extent the contents took
  // in this frame.
  response.rect = used;
  return response;
}

Response central_panel(Context& ctx, std::optional<Color32> fill, float margin,
                       const std::function<void(Ui&)>& add_contents) {
  const Rect screen = ctx.screen_rect();
  const Color32 color = fill.value_or(ctx.style().visuals.panel_fill);
  return Area(Id("central_panel"))
      .order(Order::Background)
      .fixed_pos(screen.min)
      .fixed_size(screen.size())
      .show(ctx, [&](Ui& ui) {
        // Painted before the contents so that it lies beneath them, and over the whole screen: the
        // margin insets only the contents.
        ui.painter().rect_filled(screen, 0.0f, color);
        Ui inner = ui.child_ui(screen.shrink(margin), Direction::TopDown);
        add_contents(inner);
      });
}

void show_tooltip_ui(Context& ctx, Id id, const std::function<void(Ui&)>& add_contents) {
  const auto& pos = ctx.input().pointer().pos;
  if (!pos) return;
  const Rect screen = ctx.screen_rect();
  const float width = ctx.style().spacing.tooltip_width;
  const Vec2 size = ctx.memory().area_rect(id).value_or(Rect()).size();
  // Below and right of the pointer, flipped to stay on screen.
  Vec2 at = *pos + Vec2{16.0f, 16.0f};
  // With the pointer at x = 780, a width of 100 and a screen ending at 800, 796 + 100 is too far,
  // so the tooltip goes to 780 - 8 - 100 = 672. The max keeps its left edge on screen when neither
  // side has room.
  if (at.x + size.x > screen.max.x) at.x = std::max(screen.min.x, pos->x - 8.0f - size.x);
  if (at.y + size.y > screen.max.y) at.y = std::max(screen.min.y, pos->y - 8.0f - size.y);
  Area(id).order(Order::Tooltip).interactable(false).fixed_pos(at).show(ctx, [&](Ui& ui) {
        const Visuals& v = ctx.style().visuals;
        // The box has last frame's size but this frame's place: a tooltip flipped at the screen's
        // edge keeps its text inside it.
        const Rect prev = Rect::from_min_size(at, size);
        ui.painter().shadow(prev.translate(v.popup_shadow.offset), v.menu_rounding, v.popup_shadow.color,
                            v.popup_shadow.blur);
        ui.painter().rect(prev, v.menu_rounding, v.window_fill, v.window_stroke);
        const float pad = 6.0f;
        // Width is limited but height practically is not, so long text can wrap downwards freely.
        Ui inner = ui.child_ui(Rect::from_min_size(at + Vec2{pad, pad}, {width, 1e4f}), Direction::TopDown);
        add_contents(inner);
        const Rect content = inner.min_rect();
        // Reports the padded content to the outer Ui, whose min_rect() show() stores; that becomes
        // the box size of the next frame.
        ui.advance_past(Rect(at, content.max + Vec2{pad, pad}));
      });
}

void spinner(Ui& ui, float size, Color32 color) {
  const Rect r = ui.allocate_space({size, size});
  ui.ctx().request_repaint();
  const float t = static_cast<float>(ui.input().time());
  const float start = t * 5.0f;
  // The sine moves the arc's length between 0.6 and 1.8 times pi, so it neither vanishes nor
  // closes into a circle.
  const float sweep = std::numbers::pi_v<float> * (1.2f + 0.6f * std::sin(t * 2.0f));
  // The 2 points leave room for half the stroke: at size 24 the radius is 10 and the stroke 3, so
  // the arc ends at 11.5 of 12.
  const float radius = size * 0.5f - 2.0f;
  std::vector<Vec2> points;
  constexpr int kSteps = 24;
  // The bound is inclusive: 24 segments need 25 points, the last one at the full sweep.
  for (int i = 0; i <= kSteps; ++i) {
    const float a = start + sweep * static_cast<float>(i) / kSteps;
    points.push_back(r.center() + Vec2{std::cos(a), std::sin(a)} * radius);
  }
  ui.painter().path(points, false, Color32::kTransparent, Stroke{std::max(size / 8.0f, 1.5f), color});
}

}  // namespace tk
