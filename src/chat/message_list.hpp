#pragma once

// The body of the conversation pane's scroll area: the loaded messages of one conversation,
// oldest first, with the "Load older messages" row or the conversation's opening header above
// them, day and NEW dividers between them, and one-line rows for system messages. Rows whose
// height is known and that lie far outside the view are not laid out, only their height is
// allocated; once a frame has walked every message, the frames after it jump over the far rows
// in runs by the places it recorded (ui/list_plan.hpp), so a frame costs what is near the
// view, until a message, the width, the language, the read marker or the edited message
// changes. Clicks become PaneRequests for the pane to carry out.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/chat_app.hpp"
#include "chat/pane_request.hpp"
#include "richtext/markup/markup.hpp"
#include "service/records.hpp"
#include "theme/palette.hpp"
#include "toolkit/color.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/ui.hpp"

namespace chat {

// The frame's known people: a person's handle in lower case → who it is, for resolving mentions
// in message text. The map is built from the people on first use and then kept for the frame,
// so a frame whose rows all come from the caches never builds it; the people must not change
// while it is in use.
class MentionLookup {
 public:
  explicit MentionLookup(const std::unordered_map<std::int64_t, svc::User>& users) : users_(&users) {}
  // How many people it was made from, without building the map.
  std::size_t known_people() const { return users_->size(); }
  const richtext::MentionMap& map() const;

 private:
  const std::unordered_map<std::int64_t, svc::User>* users_;
  mutable std::optional<richtext::MentionMap> map_;
};
MentionLookup build_mention_lookup(const std::unordered_map<std::int64_t, svc::User>& users);

// What a message row is drawn with.
struct RowArgs {
  float left = 0.0f;
  float width = 0.0f;
  const svc::Message& message;
  bool continuation = false;
  const std::optional<svc::User>& me;
  const MentionLookup& mentions;
  std::vector<PaneRequest>& requests;
};
// Draws one ordinary message into the region and returns its rectangle without the top margin.
using RowDrawer = std::function<tk::Rect(app::ChatApp&, tk::Ui&, const RowArgs&)>;

// A plain row: the author and the first line of the text. A block's first row is kStandInRowHeight
// high, a continuation kStandInContinuationHeight.
inline constexpr float kStandInRowHeight = 44.0f;
inline constexpr float kStandInContinuationHeight = 22.0f;
tk::Rect stand_in_message_row(app::ChatApp& app, tk::Ui& ui, const RowArgs& args);
// The row the list draws messages with.
RowDrawer default_row_drawer();

// Whether a message joins the block of the message before it (none: it opens one).
bool continues_block(const svc::Message* previous, const svc::Message& message);
inline constexpr std::int64_t kBlockGapMs = 420'000;

// Hash of what decides a row's height: content length, edit, continuation, width, language,
// reactions (SipHash-1-3, keys 0).
std::uint64_t row_hash(const svc::Message& message, bool continuation, float width, bool hebrew);

// A row with a centred label between two lines; "NEW" is shown as the translated "New" in
// capitals.
void divider_with_label(tk::Ui& ui, float left, float width, std::string_view label, tk::Color32 label_color,
                        tk::Color32 line_color);
// The NEW divider's line: the danger colour at 60 % (premultiplied, alpha 153).
tk::Color32 new_divider_line_color(const theme::Palette& palette);

// Rows farther than this outside the view are not laid out when their height is known.
inline constexpr float kSkipMargin = 400.0f;

struct MessageListArgs {
  std::int64_t channel_id = 0;
  std::optional<svc::User> dm_partner;
  std::optional<svc::Channel> channel;
  std::optional<svc::User> me;
};

void message_list(app::ChatApp& app, tk::Ui& ui, const MessageListArgs& args,
                  std::vector<PaneRequest>& requests, const RowDrawer& row = default_row_drawer());

}  // namespace chat
