#pragma once

// One ordinary message of the message list: background states (mention highlight, hover tint,
// jump flash), the quoted reply line, the block header or the gutter time of a continuation,
// the laid-out message text, then its attachments and reactions. The row's height is worked
// out before anything is drawn, so the list can record it and skip the row later; a row
// outside the clip rectangle paints and senses nothing. Clicks become PaneRequests.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/chat_app.hpp"
#include "chat/message_list.hpp"
#include "chat/pane_request.hpp"
#include "images/picture_cache.hpp"
#include "richtext/rich_text.hpp"
#include "service/records.hpp"
#include "theme/palette.hpp"
#include "toolkit/color.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/ui.hpp"
#include "ui/widget_key.hpp"

namespace chat {

// Row geometry, relative to the list's left x.
inline constexpr float kRowAvatarLeft = 16.0f;
inline constexpr float kRowAvatarSize = 38.0f;
inline constexpr float kRowContentLeft = 70.0f;
inline constexpr float kRowWrapInset = 86.0f;
inline constexpr float kRowMinWrap = 60.0f;
inline constexpr float kBlockTopMargin = 12.0f;
// The line of a block's first message with the author's name and the time.
inline constexpr float kAuthorLineHeight = 21.0f;
inline constexpr float kReplyLineHeight = 22.0f;
inline constexpr double kJumpFlashSeconds = 1.6;

// The wrap width of the message text for a list of that width.
float row_wrap_width(float list_width);

// What the inline edit box and the hover bar are drawn with; both belong to other screens, so
// the row calls them through these when set.
struct RowSlotArgs {
  const svc::Message& message;
  tk::Rect row;        // the row without its top margin
  float content_left;  // where the text column starts
  float wrap_width;    // its width
  float text_top;      // where the text (or the edit box) starts
  std::vector<PaneRequest>& requests;
  float text_height = 0.0f;  // of the text, or of the edit box with its hint line
};
struct RowSlots {
  std::function<void(app::ChatApp&, tk::Ui&, const RowSlotArgs&)> edit_box;
  std::function<void(app::ChatApp&, tk::Ui&, const RowSlotArgs&)> hover_bar;
  images::PictureCache* pictures = nullptr;  // none: the process-wide cache
};

// The hover bar and the inline edit box of the shipped program (chat/hover_bar.hpp,
// chat/inline_edit.hpp).
const RowSlots& shipped_row_slots();

// Drawn with the shipped slots.
tk::Rect message_row(app::ChatApp& app, tk::Ui& ui, const RowArgs& args);
tk::Rect message_row(app::ChatApp& app, tk::Ui& ui, const RowArgs& args, const RowSlots& slots);

// Hash of what shapes a message's laid-out text (SipHash-1-3, keys 0).
struct RichTextShape {
  float wrap_width = 0.0f;
  bool revealed = false;
  bool dark = true;
  std::uint64_t known_people = 0;
  bool hebrew = false;
  float pixels_per_point = 1.0f;
};
std::uint64_t rich_text_hash(std::string_view content, const RichTextShape& shape);

// Paints the blocks from (left, top) within [left, right]; the click target the pointer
// completed on this frame, if any. Blocks with click runs sense under the key (text, number,
// block index).
std::optional<richtext::ClickRun::Target> paint_rich_text_blocks(
    tk::Ui& ui, const richtext::RichTextLayout& text, float left, float right, float top,
    const theme::Palette& palette, std::string_view key_text, std::uint64_t key_number);

// The run under character position p: the first with start <= p < end, or ending at p > 0.
const richtext::ClickRun* click_run_at(const std::vector<richtext::ClickRun>& runs, std::size_t p);

// Whether the row counts as hovered this frame. The bar of the previous frame sticks out above
// its row: on it, its own row stays hovered and the row beneath it does not.
struct HoverInput {
  bool overlay_open = false;  // a popup or a dialog
  bool pointer_over_row = false;
  std::optional<tk::Vec2> pointer;
  std::optional<std::pair<std::int64_t, tk::Rect>> bar_prev;
};
bool row_hovered(const HoverInput& in, std::int64_t message_id);

// The gutter time of a continuation row: the block time without its " AM" / " PM".
std::string gutter_time(std::string time);

// What the reply line quotes: "📎 attachment" (in the interface language) for files only, else
// the text as written on one line.
std::string reply_quote_text(const svc::Reply& reply);

// A palette colour's channels scaled by k with that alpha, premultiplied.
tk::Color32 scaled_color(tk::Color32 color, double k, std::uint8_t alpha);

// The jump flash's strength t seconds after the jump: 0.18 until 0.96 s, then down to 0 at
// 1.6 s; none once it has faded.
std::optional<double> jump_flash_strength(double seconds);

}  // namespace chat
