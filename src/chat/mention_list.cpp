/*
 * Turns the "@" fragment before the cursor into a list of candidates, lets keys or the pointer
 * choose one, and rewrites the draft with the choice. `mention_candidates` cuts the draft at the
 * cursor, has `mention_query` find the fragment and matches it against the conversation's people.
 * `mention_list` keeps the highlight in `app.mention_index` from frame to frame and returns the
 * accepted entry, whose key `insert_mention` then puts into the text. Cursors are counted in
 * characters while the string work is in bytes, so both ends convert.
 */
#include "chat/mention_list.hpp"

#include <unicode/unistr.h>

#include <algorithm>

#include <fmt/format.h>

#include "bidi_edit/bidi_display.hpp"
#include "bidi_edit/input_filters.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "toolkit/area.hpp"
#include "toolkit/context.hpp"
#include "ui/avatars.hpp"
#include "ui/translated_text.hpp"
#include "ui/widget_key.hpp"
#include "ui/widgets.hpp"
#include "unicode/utf8.hpp"

namespace chat {

namespace {

constexpr float kListInset = 8.0f;    // from the composer box's sides
constexpr float kListGap = 6.0f;      // between the list and the composer box
constexpr float kListPadding = 6.0f;  // around the entries
constexpr float kListRounding = 14.0f;
constexpr float kEntryRounding = 8.0f;
constexpr float kAvatarSize = 22.0f;
constexpr float kShadowDrop = 8.0f;
constexpr float kShadowBlur = 24.0f;
constexpr tk::Color32 kEveryoneDisc = tk::Color32::from_rgb(0x8D, 0x9A, 0xA6);

// ICU's case mapping also lowers letters outside ASCII, which people's names may contain.
std::string lower(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower()
      .toUTF8String(out);
  return out;
}

bool query_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

// The code point that ends at byte `end` of well-formed or broken UTF-8.
char32_t char_before(std::string_view text, std::size_t end) {
  // Needs `end` of at least 1. Steps back over continuation bytes to the lead byte, taking in at
  // most four bytes, the longest UTF-8 sequence; for "é" it moves from the second byte to the
  // first. The limit keeps a broken run of continuation bytes from pulling in the whole text.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data() + start, static_cast<int32_t>(end - start)));
  return u.isEmpty() ? U'\uFFFD' : static_cast<char32_t>(u.char32At(0));
}

// The people a mention can name: the members of the group holding the channel, else the
// direct conversation's two people. Whether it is a group comes with them.
std::pair<std::vector<std::int64_t>, bool> conversation_people(const app::ChatApp& app,
                                                               std::int64_t channel_id) {
  // Groups are searched before direct conversations. An id found in neither gives no people and no
  // group, so no entry can be offered.
  for (const auto& server : app.servers) {
    for (const auto& ch : server.channels) {
      if (ch.id == channel_id) return {server.members, true};
    }
  }
  for (const auto& dm : app.dms) {
    if (dm.id == channel_id) return {dm.users, false};
  }
  return {{}, false};
}

}  // namespace

std::optional<std::string> mention_query(std::string_view before) {
  const auto at = before.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  // An "@" inside a word is not a mention: "a@b" gives none, while "hi @Jo" gives "Jo". A bare "@"
  // gives an empty fragment, which is different from none and matches everybody.
  if (at > 0 && !utf8::is_white_space(char_before(before, at))) return std::nullopt;
  const std::string_view query = before.substr(at + 1);
  if (query.size() > kMaxMentionQuery || !std::ranges::all_of(query, query_char)) return std::nullopt;
  return std::string(query);
}

// Only the start of the handle or of the whole name counts: "ann" finds "Ann Smith", "smith" does
// not. An empty prefix matches any user.
bool user_matches_prefix(const svc::User& user, std::string_view prefix) {
  return lower(user.handle).starts_with(prefix) || lower(user.name).starts_with(prefix);
}

std::optional<svc::User> next_user_matching_prefix(std::span<const std::int64_t> ids, std::size_t& pos,
                                                   const app::ChatApp& app, std::string_view prefix) {
  while (pos < ids.size()) {
    // `pos` moves on before the test, so people who do not match are not looked at again by the
    // next call. With ids 5, 9, 12 and only 9 matching, the first call returns 9 with `pos` at 2,
    // the second returns none with `pos` at 3.
    svc::User person = app.user_display(ids[pos++]);
    if (user_matches_prefix(person, prefix)) return person;
  }
  return std::nullopt;
}

std::vector<MentionCandidate> mention_candidates(const app::ChatApp& app, std::int64_t channel_id,
                                                 std::string_view draft, std::size_t cursor) {
  const std::string before = bidi::take_chars(draft, cursor);
  const auto query = mention_query(before);
  if (!query) return {};
  std::string q = *query;
  // ASCII lowering is enough here, since `mention_query` lets nothing but ASCII through.
  std::ranges::transform(q, q.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });

  const auto [ids, group] = conversation_people(app, channel_id);
  std::vector<MentionCandidate> out;
  std::size_t pos = 0;
  while (out.size() < kMaxMentionPeople) {
    auto person = next_user_matching_prefix(ids, pos, app, q);
    if (!person) break;
    // The braces are evaluated from left to right, so handle and name are copied before the record
    // is moved away.
    out.push_back({person->handle, person->name, std::move(person)});
  }
  // "everyone" has 8 letters, so a longer fragment cannot be its beginning. The entry comes on top
  // of the limit for people, so a group's list can reach nine entries.
  if (group && q.size() <= 8 && kEveryoneKey.starts_with(q))
    out.push_back({std::string(kEveryoneKey), "Notify everyone here", std::nullopt});
  return out;
}

std::optional<MentionCandidate> mention_list(app::ChatApp& app, tk::Ui& ui, const tk::Rect& composer_box,
                                             const std::vector<MentionCandidate>& candidates,
                                             const MentionKeys& keys, tk::Id text_box) {
  if (candidates.empty()) {
    // The next list to open starts with its first entry highlighted.
    app.mention_index = 0;
    return std::nullopt;
  }
  const std::size_t n = candidates.size();
  // The list may have become shorter since the last frame, so the stored index is clamped before
  // use. Adding n before subtracting 1 keeps the unsigned value from wrapping: with four entries,
  // up from 0 gives (0 + 3) % 4 = 3, and down from 3 gives 0.
  std::size_t index = std::min(app.mention_index, n - 1);
  if (keys.up) index = (index + n - 1) % n;
  if (keys.down) index = (index + 1) % n;
  app.mention_index = index;
  // Closed by Escape until the text changes; an Enter or Tab that came with the Escape still counts.
  if (keys.escape) app.mention_dismissed = app.draft;

  std::optional<std::size_t> clicked;
  if (!keys.escape) {
    const auto p = theme::Palette::of(app.dark_theme);
    // The box grows upward from a fixed lower edge: three entries make 3 * 36 + 12 = 120 points,
    // ending 6 above the composer box.
    const float height = kMentionRowHeight * static_cast<float>(n) + 2 * kListPadding;
    const tk::Rect box({composer_box.min.x + kListInset, composer_box.min.y - kListGap - height},
                       {composer_box.max.x - kListInset, composer_box.min.y - kListGap});
    tk::Area(tk::Id("mention-list"))
        .order(tk::Order::Foreground)
        .fixed_pos(box.min)
        .fixed_size(box.size())
        .show(ui.ctx(), [&](tk::Ui& area) {
          const auto& painter = area.painter();
          auto& fonts = area.ctx().fonts();
          painter.add(
              tk::RectShape{box.translate({0, kShadowDrop}), kListRounding, p.shadow, {}, kShadowBlur});
          painter.rect_filled(box, kListRounding, p.raised);
          ui::paint_outline_rect(painter, box, kListRounding, p.border);
          for (std::size_t i = 0; i < n; ++i) {
            const auto& c = candidates[i];
            const float top = box.min.y + kListPadding + kMentionRowHeight * static_cast<float>(i);
            const tk::Rect entry({box.min.x + kListPadding, top},
                                 {box.max.x - kListPadding, top + kMentionRowHeight});
            const tk::Response r = ui::clickable_area(area, entry, ui::WidgetKey("mention", i));
            if (area.memory().has_focus(r.id)) area.memory().request_focus(text_box);
            if (i == index || r.hovered) painter.rect_filled(entry, kEntryRounding, p.button);
            if (r.clicked()) clicked = i;
            const float cy = entry.center().y;
            // The avatar is 22 wide, so it spans 8 to 30 from the entry's left edge; the text
            // begins at 38.
            const float avatar_x = entry.min.x + 19;
            std::string title = c.label;
            std::string side = fmt::format("@{}", c.key);
            if (c.person) {
              ui::paint_avatar(fonts, painter, avatar_x, cy, kAvatarSize, *c.person);
            } else {
              painter.circle_filled({avatar_x, cy}, kAvatarSize / 2, kEveryoneDisc);
              const auto at = fonts.layout(tk::LayoutJob::simple(
                  "@", theme::font_medium(11), tk::Color32::kWhite, std::numeric_limits<float>::infinity()));
              painter.galley({avatar_x - at->size().x / 2, cy - at->size().y / 2}, at, tk::Color32::kWhite);
              title = "@everyone";
              side = c.label;
            }
            // People's names are shown as written; the everyone entry's texts are interface texts.
            const auto left = c.person
                                  ? ui::visual_truncated_galley(fonts, title, tk::FontId::proportional(14),
                                                                p.text, entry.width() - 46)
                                  : ui::translated_galley(fonts, title, tk::FontId::proportional(14), p.text);
            const auto right =
                c.person ? ui::visual_truncated_galley(fonts, side, tk::FontId::proportional(12.5f),
                                                       p.text_faint, entry.width() / 2)
                         : ui::translated_galley(fonts, side, tk::FontId::proportional(12.5f), p.text_faint);
            painter.galley({entry.min.x + 38, cy - left->size().y / 2}, left, p.text);
            painter.galley({entry.max.x - 8 - right->size().x, cy - right->size().y / 2}, right,
                           p.text_faint);
          }
        });
  }
  // A click wins over the keyboard. `index` already includes this frame's arrows, so Down and
  // Enter arriving together accept the newly highlighted entry.
  if (clicked) return candidates[*clicked];
  if (keys.accept) return candidates[index];
  return std::nullopt;
}

std::optional<MentionInsertion> insert_mention(std::string_view draft, std::size_t cursor,
                                               std::string_view key) {
  // The offsets hold one entry more than there are characters, the last being the end of the text,
  // so a cursor past the end is clamped to it.
  const bidi::CharOffsets offsets = bidi::char_offsets(draft);
  const std::size_t chars = offsets.size() - 1;
  const std::size_t split = offsets[std::min(cursor, chars)];
  const std::string_view before = draft.substr(0, split);
  const auto at = before.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  // Everything from the "@" to the cursor is replaced; the fragment is not checked again. "hi @jo"
  // with cursor 6 and key "joanna" becomes "hi @joanna " with cursor 11, counted in characters of
  // the new head.
  const std::string head = fmt::format("{}@{} ", before.substr(0, at), key);
  return MentionInsertion{head + std::string(draft.substr(split)), bidi::char_offsets(head).size() - 1};
}

}  // namespace chat
