/*
 * Runs the open popup for one frame: it first handles closing, then places the popup, paints its
 * frame and lets the caller draw the contents. Size travels between frames through the toolkit's
 * memory: the space claimed at the end of one frame is the size used to place and paint the popup
 * in the next. On the first frame no size is known, so a guessed height places it and no frame is
 * painted.
 */
#include "ui/popup_host.hpp"

#include <algorithm>

#include "toolkit/area.hpp"
#include "ui/input_queries.hpp"
#include "ui/widget_map.hpp"

namespace ui {

namespace {

constexpr float kPopupRounding = 14.0f;
constexpr float kEmojiAnchorInset = 40.0f;
constexpr float kEmojiAnchorGap = 6.0f;

}  // namespace

// An emoji picker sits above its anchor with its right edge 40 points past it: at anchor (600,
// 500), size 316 × 200 and an 800 × 600 window, it goes to (324, 294).
tk::Vec2 popup_position(const Popup& popup, tk::Vec2 size, const tk::Rect& screen) {
  const float w = size.x, h = size.y;
  float x0 = popup.anchor_x, y0 = popup.anchor_y;
  if (popup.as<Popup::EmojiPicker>()) {
    x0 = popup.anchor_x - (w - kEmojiAnchorInset);
    y0 = popup.anchor_y - (kEmojiAnchorGap + h);
  }
  // The inner max keeps the upper limit from falling below the lower one when the popup is wider
  // than a window starting at 0; std::clamp requires that order.
  const float x = std::clamp(x0, screen.left() + kPopupEdgeGap,
                             std::max(screen.right() - w - kPopupEdgeGap, kPopupEdgeGap));
  // A popup that would cross the bottom gap flips to end at its anchor: anchor 500 and height 200
  // in a 600-point window give 300. The next line favours the top edge when neither side has room.
  float y = screen.bottom() - kPopupEdgeGap < y0 + h ? popup.anchor_y - h : y0;
  y = std::max(y, kPopupEdgeGap);
  return {x, y};
}

bool popup_outside_click_area(tk::Context& ctx, const tk::Rect& screen) {
  const tk::Response r = tk::Area(tk::Id("pop-outside"))
                             .order(tk::Order::Foreground)
                             .fixed_pos(screen.min)
                             .fixed_size(screen.size())
                             .sense(tk::Sense::click_only())
                             .show(ctx, [](tk::Ui&) {});
  return r.clicked() || r.secondary_clicked();
}

void popup_host(tk::Context& ctx, const theme::Palette& p, std::optional<Popup>& popup,
                const PopupContents& contents) {
  if (!popup) return;
  const tk::Rect screen = ctx.screen_rect();
  // Closing returns before the contents run, so they are not drawn for a popup that was just
  // dismissed.
  if (popup_outside_click_area(ctx, screen) || escape_pressed(ctx)) {
    popup.reset();
    return;
  }
  const float width = popup_width(*popup);
  const std::optional<tk::Rect> previous = popup_area_rect(ctx);
  const tk::Vec2 size = previous ? previous->size() : tk::Vec2{width, kPopupFirstHeight};
  const tk::Vec2 pos = popup_position(*popup, size, screen);
  const tk::Response area =
      tk::Area(tk::Id(kPopupAreaKey)).order(tk::Order::Foreground).fixed_pos(pos).show(ctx, [&](tk::Ui& ui) {
        // The frame is painted before the contents, so it takes the size they had last frame.
        const tk::Rect frame = tk::Rect::from_min_size(pos, previous ? previous->size() : tk::Vec2{width, 0});
        if (previous) {
          ui.painter().shadow(frame.translate({0, 10}), kPopupRounding, p.shadow, 28);
          ui.painter().rect(frame, kPopupRounding, p.raised, {1.0f, p.border});
        }
        // The child region is as tall as the window, not as last frame's popup, so contents that
        // grew can take their full height and be measured below.
        tk::Ui inner = ui.child_ui(tk::Rect::from_min_size(pos + tk::Vec2{kPopupMargin, kPopupMargin},
                                                           {width - 2 * kPopupMargin, screen.height()}),
                                   tk::Direction::TopDown);
        contents(inner, *popup);
        const float bottom = inner.min_rect().bottom();
        // Claims the full width and the contents' height plus the bottom margin. This becomes the
        // area's size, which the next frame reads back for the frame and the placement.
        ui.advance_past(tk::Rect(pos, {pos.x + width, std::max(bottom, pos.y) + kPopupMargin}));
      });
  note_area(ctx, std::string(kPopupAreaKey), area.rect);
}

}  // namespace ui
