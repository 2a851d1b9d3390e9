#pragma once

// The small floating row of icon buttons at the top-right corner of a hovered message: react,
// reply and, where the user may, edit, copy text and delete for everyone. It lies in the
// foreground layer ("acts", one for all messages), above the message list and not clipped by it, and
// records itself in ChatApp::acts_bar so the rows of the next frame know where it was. Its
// clicks become PaneRequests.

#include <cstddef>
#include <string_view>
#include <vector>

#include "app/chat_app.hpp"
#include "service/records.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/ui.hpp"
#include "ui/icons.hpp"

namespace chat {

struct RowSlotArgs;  // chat/message_row.hpp

inline constexpr float kActsCell = 30.0f;
inline constexpr float kActsHeight = 34.0f;
inline constexpr float kActsRightInset = 14.0f;  // from the row's right edge
inline constexpr float kActsRise = 16.0f;        // how far the bar sticks out above the row

struct BarAction {
  std::string_view id;  // the last part of the button's key ("acts", message id, id)
  ui::Icon icon;
  std::string_view label;  // the tooltip
};

// The actions shown for the message, in bar order: react and reply always, then edit, copy and
// delete as the message rights allow.
std::vector<BarAction> bar_actions(const app::ChatApp& app, const svc::Message& message);

// The bar for n actions over that row: its right edge 14 inside the row's, 16 above the row.
tk::Rect bar_rect(const tk::Rect& row, std::size_t actions);

void hover_bar(app::ChatApp& app, tk::Ui& ui, const RowSlotArgs& args);

}  // namespace chat
