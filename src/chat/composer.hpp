#pragma once

// The message-writing box at the bottom of the conversation pane: the reply bar, the row of
// pending uploads, and the attach button, the right-to-left aware text box, the emoji and send
// buttons. It turns the draft, the reply target and the finished uploads into one message, sends
// the typing notice, offers mention completion, opens my newest message for editing on ArrowUp
// in an empty draft and drops the reply target on Escape. Its state lives in ChatApp and is the
// same for every conversation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/chat_app.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/ui.hpp"
#include "ui/widget_key.hpp"

namespace chat {

inline constexpr std::string_view kComposerKey = "composer";
inline constexpr std::size_t kComposerCharLimit = 4000;
inline constexpr float kComposerMinTextHeight = 21.0f;
inline constexpr float kComposerMaxTextHeight = 168.0f;
inline constexpr float kComposerMargin = 14.0f;  // between the box and the pane's sides and bottom
inline constexpr float kComposerChrome = 26.0f;  // the box's height besides its text and bars
inline constexpr float kReplyBarHeight = 34.0f;
inline constexpr float kUploadRowHeight = 64.0f;
inline constexpr float kUploadTileWidth = 220.0f;
inline constexpr float kUploadTileStep = 228.0f;
inline constexpr auto kTypingInterval = std::chrono::seconds(4);

// Draws the composer for one frame, applies its keys and clicks, and returns the y of the
// box's top edge.
float composer(app::ChatApp& app, tk::Ui& ui, const tk::Rect& pane, std::int64_t channel_id,
               const std::string& hint, const std::optional<svc::User>& me);

// The text box's widget id, the same in every conversation.
tk::Id composer_edit_id();

// The second line of an upload tile: "failed", the size once uploaded, else the percentage.
std::string upload_status_text(const app::PendingUpload& upload);
bool upload_running(const app::PendingUpload& upload);

// Whether the draft or a finished upload can go out.
bool send_possible(const app::ChatApp& app);

// The newest of my plain messages with text in the channel: what ArrowUp opens for editing.
const svc::Message* newest_own_message(const app::ChatApp& app, std::int64_t channel_id);

// The typing notice's command text.
std::string typing_command(std::int64_t channel_id);

}  // namespace chat
