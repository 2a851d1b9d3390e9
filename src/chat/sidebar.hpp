#pragma once

// The sidebar list, the scrolling middle of the main window's second column: at home the
// "Home" row and the direct conversations, with a group selected its text and voice channels
// with the managers' add buttons and channel gears. A click opens a conversation or joins the
// call of a voice channel.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "app/chat_app.hpp"
#include "theme/palette.hpp"
#include "toolkit/ui.hpp"
#include "ui/icons.hpp"

namespace chat {

inline constexpr float kSidebarRow = 38.0f;

void sidebar(tk::Ui& ui, const std::optional<svc::Server>& group, std::optional<std::int64_t> my_id,
             const theme::Palette& palette, app::ChatApp& app, const tk::Rect& list_rect);

// The channels of exactly that kind, in the list's order.
std::vector<svc::Channel> text_channels(const std::vector<svc::Channel>& channels);
std::vector<svc::Channel> voice_channels(const std::vector<svc::Channel>& channels);
// A copy sorted by position, then id; stable.
std::vector<svc::Channel> sort_sidebar_rows(std::vector<svc::Channel> channels);

// The owner or one of the admins.
bool may_manage(const svc::Server& group, std::optional<std::int64_t> user_id);

// One row of the list: an icon or a person's avatar, the label and the unread mark or count.
using RowContent = std::variant<ui::Icon, svc::User>;
tk::Response sidebar_row_with_badge(tk::Ui& ui, const theme::Palette& palette, std::string_view id,
                                    const RowContent& content, std::string_view label, bool selected,
                                    bool has_unread, std::int64_t count);
tk::Response sidebar_row_with_badge_keyed(tk::Ui& ui, const theme::Palette& palette, std::string_view id,
                                          std::int64_t number, const RowContent& content,
                                          std::string_view label, bool selected, bool has_unread,
                                          std::int64_t count);

}  // namespace chat
