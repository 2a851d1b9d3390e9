#pragma once

// The centre of the main window while a conversation is open: its header (the partner of a
// direct conversation, or the channel with its topic and the members toggle), the call area
// while a call of this conversation runs, the message list in its own scroll area, the typing
// notice and the composer; a drop overlay while files are dragged over the window. After the
// list is drawn the pane carries out what the list and its rows asked for.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/chat_app.hpp"
#include "chat/message_list.hpp"
#include "chat/pane_request.hpp"
#include "theme/palette.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/ui.hpp"

namespace chat {

// The bar at the top of the pane: the channel's or the partner's name, and the call button.
inline constexpr float kPaneHeaderHeight = 52.0f;
inline constexpr float kTypingBand = 22.0f;
inline constexpr float kMinCallArea = 120.0f;

// Draws the composer at the bottom of the pane and returns the y of its top edge.
using ComposerDrawer =
    std::function<float(app::ChatApp&, tk::Ui&, const tk::Rect& pane, std::int64_t channel_id,
                        const std::string& hint, const std::optional<svc::User>& me)>;
// A plain box of kStandInComposerHeight at the bottom of the pane, showing the hint (for tests
// of the pane that leave the composer out).
inline constexpr float kStandInComposerHeight = 72.0f;
float stand_in_composer(app::ChatApp& app, tk::Ui& ui, const tk::Rect& pane, std::int64_t channel_id,
                        const std::string& hint, const std::optional<svc::User>& me);
ComposerDrawer default_composer();

// The pieces the pane is drawn with; the shipped ones by default.
struct PaneParts {
  RowDrawer row = default_row_drawer();
  ComposerDrawer composer = default_composer();
};

void conversation_pane(app::ChatApp& app, tk::Ui& ui, const tk::Rect& pane, std::int64_t channel_id,
                       const PaneParts& parts = {});

// Carries out the frame's requests in order.
void apply_pane_requests(app::ChatApp& app, tk::Context& ctx, std::int64_t channel_id,
                         std::vector<PaneRequest> requests);

// The code of an invite link of the built-in service address or the current one, exact and
// untrimmed; none for any other text.
std::optional<std::string> invite_code_from_link(std::string_view link);
std::optional<std::string> invite_code_from_link(std::string_view link, std::string_view base_url);

// The cover shown over the pane while files are dragged over the window.
void drop_overlay(tk::Ui& ui, const tk::Rect& pane, const theme::Palette& palette);

// The typing notice for these names (empty: none).
std::string typing_text(const std::vector<std::string>& names);

// The height of the call area for the room between the header and the typing notice.
float call_area_height(float available);

}  // namespace chat
