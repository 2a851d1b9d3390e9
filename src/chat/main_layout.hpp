#pragma once

// The whole window of a signed-in user, drawn once per frame: the top bar across the window and
// below it one card with four columns, the group rail, the sidebar (header, list, voice and user
// bars), the centre (conversation, home or call view) and, when there is room, the member panel.
// Also the dotted background, the card and its panels and the "Reconnecting…" pill. It keeps no
// state: popups and dialogs it opens are written into ChatApp for their hosts.

#include <optional>

#include "app/chat_app.hpp"
#include "theme/palette.hpp"
#include "toolkit/context.hpp"
#include "toolkit/ui.hpp"

namespace chat {

inline constexpr float kCardMargin = 16.0f;
inline constexpr float kCardInset = 10.0f;
inline constexpr float kRailWidth = 64.0f;
inline constexpr float kColumnGap = 10.0f;
inline constexpr float kSidebarWidth = 248.0f;
inline constexpr float kMemberPanelWidth = 236.0f;
inline constexpr float kColumnHeader = 52.0f;
inline constexpr float kUserBarHeight = 60.0f;
inline constexpr float kVoiceBarHeight = 56.0f;
inline constexpr float kMemberPanelMinInner = 900.0f;

// The regions of one frame, from the drawing region.
struct MainRegions {
  tk::Rect top_bar, card, inner, rail, sidebar, centre;
  std::optional<tk::Rect> members;
  tk::Rect sidebar_list;  // between the header and the voice or user bar
};

enum class CentreView { Call, Conversation, Home };

// Whether the member panel shows: a group selected, the panel switched on, a conversation open
// and an inner area wider than 900 points.
bool member_panel_shown(const app::ChatApp& app, const tk::Rect& inner);
MainRegions main_regions(const app::ChatApp& app, const tk::Rect& region);
// The call view when the window shows the call's place, else the conversation when one is open
// away from home, else the home view.
CentreView centre_view(const app::ChatApp& app);

// One frame of the signed-in window in the region.
void main_layout(tk::Ui& ui, const theme::Palette& palette, app::ChatApp& app, const tk::Rect& region);
// The frame's entry: main_layout over the whole window, in the background layer.
void show_main_layout(app::ChatApp& app, tk::Context& ctx, const theme::Palette& palette);

}  // namespace chat
