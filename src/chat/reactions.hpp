#pragma once

// The reaction chips under a message (emoji and count, mine highlighted) and the button that
// opens the emoji picker. A click on a chip adds my reaction, or removes it when it is mine.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/chat_app.hpp"
#include "chat/pane_request.hpp"
#include "service/records.hpp"
#include "theme/palette.hpp"
#include "toolkit/ui.hpp"

namespace chat {

inline constexpr float kReactionLineHeight = 32.0f;
inline constexpr float kChipHeight = 26.0f;
inline constexpr float kAddReactionWidth = 34.0f;
inline constexpr std::size_t kTooltipNames = 8;

bool reaction_is_mine(const svc::Reaction& reaction, std::optional<std::int64_t> my_id);

// "Ann, Bo and 2 more reacted with 👍" in English; the tooltip translates it when shown.
std::string reaction_tooltip(const app::ChatApp& app, const svc::Reaction& reaction);

// Draws the line from (left, top); the caller has reserved kReactionLineHeight for it.
void draw_reactions(app::ChatApp& app, tk::Ui& ui, const svc::Message& message,
                    std::optional<std::int64_t> my_id, float left, float top, const theme::Palette& palette,
                    std::vector<PaneRequest>& requests);

}  // namespace chat
