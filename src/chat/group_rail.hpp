#pragma once

// The group rail: the narrow leftmost column of the main window with the home button, one
// round button per group, the add-a-group button and one button per direct conversation,
// with unread counts, presence dots and the selection pill on the rail's left edge.

#include <cstdint>
#include <string>
#include <vector>

#include "app/chat_app.hpp"
#include "theme/palette.hpp"
#include "toolkit/painter.hpp"
#include "toolkit/ui.hpp"

namespace chat {

inline constexpr float kRailButton = 44.0f;
inline constexpr float kRailGap = 8.0f;

// The rail's contents, inside its scroll area; `rail_left` is where the selection pills sit.
void group_rail(tk::Ui& ui, app::ChatApp& app, float rail_left, const theme::Palette& palette);

// The direct conversations in the order the rail and the sidebar show them: the partner online
// first, then the newer conversation (larger last id), then the partner's name in byte order.
// The pointers are into `app.dms` and valid until it changes.
std::vector<const svc::Dm*> ordered_dms(const app::ChatApp& app);

// "99+" from 100, else the count in decimal.
std::string unread_text(std::int64_t count);

// The red count pill whose lower right corner sits 2.5 points inside the anchor, on a ring.
void paint_unread_badge(const tk::Painter& painter, tk::Ui& ui, float anchor_x, float anchor_y,
                        std::int64_t count, const theme::Palette& palette, tk::Color32 ring);

// A bar on the left edge from x to x+4, rounded on its right side only.
void paint_edge_pill(const tk::Painter& painter, float x, float center_y, float height, tk::Color32 color);

}  // namespace chat
