/*
 * Picks the buttons for a hovered message, lays them out as equal cells on a rounded bar at the
 * row's corner, and turns a click into a pane request. The list from bar_actions sets both the
 * order of the buttons and, through its length, the width bar_rect gives the bar. A click is
 * looked up by the action's id in request_for and pushed to args.requests, so nothing is sent or
 * changed here.
 */
#include "chat/hover_bar.hpp"

#include "chat/message_row.hpp"
#include "dialogs/menus.hpp"
#include "richtext/translated_display.hpp"
#include "theme/palette.hpp"
#include "toolkit/area.hpp"
#include "toolkit/painter.hpp"
#include "ui/input_queries.hpp"
#include "ui/widget_key.hpp"
#include "ui/widgets.hpp"

namespace chat {

namespace {

constexpr float kBarRounding = 10.0f;
constexpr float kShadowOffset = 6.0f;
constexpr float kShadowBlur = 18.0f;
// The margin round the cells. It ties the two header sizes together: 2 + 30 + 2 gives kActsHeight,
// 34, so changing one of the three means changing another.
constexpr float kCellInset = 2.0f;
constexpr float kCellRounding = 8.0f;
constexpr float kIconSize = 16.0f;
constexpr float kIconStroke = 1.5f;

// The ids tell the actions apart in request_for and in the widget keys, so they must differ from
// each other.
constexpr BarAction kReact{"react", ui::Icon::Smiley, "React"};
constexpr BarAction kReply{"reply", ui::Icon::Reply, "Reply"};
constexpr BarAction kEdit{"edit", ui::Icon::Pencil, "Edit"};
constexpr BarAction kCopy{"copy", ui::Icon::Copy, "Copy text"};
constexpr BarAction kDelete{"delete", ui::Icon::Trash, "Delete for everyone"};

// Delete is the fall-through: an action added above needs its own branch here, or its click would
// ask for a deletion. The picker is anchored at the cell's bottom left corner.
PaneRequest request_for(const BarAction& action, const svc::Message& m, const tk::Rect& cell, bool shift) {
  namespace pr = pane_request;
  if (action.id == kReact.id) return pr::ReactPicker{m.id, {cell.min.x, cell.max.y}};
  if (action.id == kReply.id) return pr::Reply{m};
  if (action.id == kEdit.id) return pr::Edit{m};
  if (action.id == kCopy.id) return pr::Copy{m.content};
  return pr::Delete{m.id, shift};
}

}  // namespace

std::vector<BarAction> bar_actions(const app::ChatApp& app, const svc::Message& message) {
  const dialogs::MessageRights may = dialogs::message_rights(app, message);
  std::vector<BarAction> out{kReact, kReply};
  if (may.edit) out.push_back(kEdit);
  if (may.copy) out.push_back(kCopy);
  if (may.remove) out.push_back(kDelete);
  return out;
}

// For a row from x 100 to 800 with its top at 200 and five actions, the width is 30 * 5 + 4 = 154,
// so the bar spans x 632 to 786 and y 184 to 218.
tk::Rect bar_rect(const tk::Rect& row, std::size_t actions) {
  const float width = kActsCell * static_cast<float>(actions) + 2 * kCellInset;
  const float right = row.max.x - kActsRightInset;
  const float top = row.min.y - kActsRise;
  return tk::Rect({right - width, top}, {right, top + kActsHeight});
}

void hover_bar(app::ChatApp& app, tk::Ui& ui, const RowSlotArgs& args) {
  const svc::Message& m = args.message;
  const auto id = static_cast<std::uint64_t>(m.id);
  const auto p = theme::Palette::of(app.dark_theme);
  const std::vector<BarAction> actions = bar_actions(app, m);
  const tk::Rect bar = bar_rect(args.row, actions.size());
  app.acts_bar = std::pair(m.id, bar);
  // Read before the area runs: the requests keep what this frame's input said.
  const bool shift = ui::shift_held(ui.ctx());

  // One layer for whichever message shows the bar: a layer per message would stay in the
  // toolkit for the rest of the session, and every frame would order them all.
  tk::Area(ui::WidgetKey("acts").id())
      .order(tk::Order::Foreground)
      .fixed_pos(bar.min)
      .fixed_size(bar.size())
      .show(ui.ctx(), [&](tk::Ui& layer) {
        const auto& painter = layer.painter();
        painter.add(
            tk::RectShape{bar.translate({0, kShadowOffset}), kBarRounding, p.shadow, {}, kShadowBlur});
        painter.rect_filled(bar, kBarRounding, p.raised);
        ui::paint_outline_rect(painter, bar, kBarRounding, p.border);
        for (std::size_t i = 0; i < actions.size(); ++i) {
          const BarAction& action = actions[i];
          // The third cell (i = 2) starts 2 + 60 = 62 from the bar's left edge.
          const tk::Rect cell = tk::Rect::from_min_size(
              {bar.min.x + kCellInset + kActsCell * static_cast<float>(i), bar.min.y + kCellInset},
              {kActsCell, kActsCell});
          // The message id is in the key although the layer is shared, so the same button over
          // another message counts as another widget.
          const tk::Response r = richtext::hover_translated(
              ui::clickable_area(layer, cell, ui::WidgetKey("acts", id, action.id)), action.label);
          tk::Color32 color = p.text_dim;
          if (r.hovered) {
            painter.rect_filled(cell.shrink(1.0f), kCellRounding, p.button);
            color = action.id == kDelete.id ? p.danger : p.text;
          }
          ui::paint_icon(painter, action.icon,
                         tk::Rect::from_center_size(cell.center(), {kIconSize, kIconSize}), color,
                         kIconStroke);
          if (r.clicked()) args.requests.push_back(request_for(action, m, cell, shift));
        }
      });
}

}  // namespace chat
