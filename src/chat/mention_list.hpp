#pragma once

// Mention completion in the composer: while the text before the cursor ends in "@" and a short
// name fragment, a list of matching people of the conversation (and, in a group, everyone)
// floats above the composer; the arrows move the highlight and Enter, Tab or a click put
// "@handle " into the draft. The composer calls the three steps in its frame: candidates, the
// keys and the list, then the insertion after its text box has run.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/chat_app.hpp"
#include "chat/composer_keys.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/ui.hpp"

namespace chat {

inline constexpr std::size_t kMaxMentionPeople = 8;
inline constexpr std::size_t kMaxMentionQuery = 24;
inline constexpr float kMentionRowHeight = 36.0f;
inline constexpr std::string_view kEveryoneKey = "everyone";

struct MentionCandidate {
  std::string key;                  // the handle, or "everyone"
  std::string label;                // the name, or "Notify everyone here"
  std::optional<svc::User> person;  // none: the everyone entry

  bool operator==(const MentionCandidate&) const = default;
};

// The fragment after the last "@" of the text before the cursor, when it forms a mention: the
// "@" starts the text or follows white space, and up to 24 ASCII letters, digits, "-", "." or
// "_" follow it.
std::optional<std::string> mention_query(std::string_view before_cursor);

// The person's handle or name, lower-cased, begins with the lower-case prefix.
bool user_matches_prefix(const svc::User& user, std::string_view prefix);
// The person of the first id from `pos` on that matches; `pos` is left after it.
std::optional<svc::User> next_user_matching_prefix(std::span<const std::int64_t> ids, std::size_t& pos,
                                                   const app::ChatApp& app, std::string_view prefix);

// The entries for the draft and the cursor (a character index) in the conversation: at most 8
// people in member order, then everyone in a group. Empty: no list.
std::vector<MentionCandidate> mention_candidates(const app::ChatApp& app, std::int64_t channel_id,
                                                 std::string_view draft, std::size_t cursor);

// Moves the highlight by this frame's keys and draws the list above the composer box (unless
// Escape came); the entry accepted by a click or by Enter/Tab, if any. Pressing an entry leaves
// the keyboard focus with `text_box`, so that the list is still there when the click completes.
std::optional<MentionCandidate> mention_list(app::ChatApp& app, tk::Ui& ui, const tk::Rect& composer_box,
                                             const std::vector<MentionCandidate>& candidates,
                                             const MentionKeys& keys, tk::Id text_box);

struct MentionInsertion {
  std::string draft;
  std::size_t cursor = 0;  // character index just after the inserted blank
};
// The draft with the "@" and fragment before the cursor replaced by "@key "; none when no "@"
// stands before the cursor.
std::optional<MentionInsertion> insert_mention(std::string_view draft, std::size_t cursor,
                                               std::string_view key);

}  // namespace chat
