/*
 * Lays out one conversation inside the scroll area: a spinner until its messages are loaded,
 * otherwise the opening or the button for older messages, then the rows with their dividers. The
 * first pass over a list is a full walk that works out dividers and blocks and records each row's
 * place in a `ListPlan`. Later frames with an equal key use that plan to step over distant rows in
 * runs. Both ways go through the `place` lambda, which draws a row and stores its height under
 * `row_hash`. Actions leave as `PaneRequest`s, and text layouts of unused rows are released at the
 * end.
 */
#include "chat/message_list.hpp"

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "chat/message_row.hpp"
#include "chat/message_time.hpp"
#include "i18n/translate.hpp"
#include "i18n/ui_language.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "toolkit/area.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"
#include "toolkit/siphash.hpp"
#include "ui/avatars.hpp"
#include "ui/list_plan.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace chat {

namespace {

constexpr float kTopGap = 8.0f;
constexpr float kBottomGap = 14.0f;
constexpr float kSpinnerRowHeight = 120.0f;
constexpr float kSpinnerSize = 22.0f;
constexpr float kOlderRowHeight = 44.0f;
constexpr tk::Vec2 kOlderButton{190.0f, 32.0f};
constexpr float kDmAvatarRowHeight = 120.0f;
constexpr float kDmAvatarDiameter = 84.0f;
constexpr float kDmNameRowHeight = 46.0f;
constexpr float kChannelTitleRowHeight = 60.0f;
constexpr float kTextInset = 16.0f;
constexpr float kDividerHeight = 38.0f;
constexpr float kDividerLineOffset = 24.0f;
constexpr float kSystemRowHeight = 38.0f;
constexpr float kSystemCentreOffset = 25.0f;
// A row placed by the plan that ends farther than this from where the plan put it has moved:
// real changes are whole points, rounding of positions far down a long list is not.
constexpr float kPlanTolerance = 0.25f;
// The stand-in row shows at most this much of a message: enough for one line.
constexpr std::size_t kStandInTextBytes = 240;

// Replaces only the first "{}" and does not look into the value, so a name that itself contains
// "{}" is shown as it is. A pattern without one comes back unchanged.
std::string fill(std::string_view pattern, std::string_view value) {
  std::string text(pattern);
  if (const auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// The translated pattern with the value put in.
std::string fill_translated(std::string_view pattern, std::string_view value) {
  // The pattern is translated before the value goes in, so one translation serves whatever name is
  // put there.
  return fill(i18n::translate(pattern), value);
}

// At most `bytes` of the first line, cut on a character boundary.
std::string first_line(std::string_view text, std::size_t bytes) {
  text = text.substr(0, text.find('\n'));
  if (text.size() <= bytes) return std::string(text);
  // Moves back while the cut would fall inside a character: "abcé" limited to 4 bytes would split
  // the two-byte "é", so the end goes to 3 and the result is "abc…".
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "…";
}

// Casting a float outside the target range is undefined, so such values are clamped first and NaN
// becomes 0. The largest int32 rounds up to 2147483648 as a float, which is why the test is >= and
// not >.
std::int32_t saturating_i32(float v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<float>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (v <= static_cast<float>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Messages of any other kind are drawn by `system_row` and neither continue a block nor let one
// continue past them.
bool ordinary(const svc::Message& m) {
  return m.kind.empty() || m.kind == "default";
}

void spinner_row(tk::Ui& ui, float left, float width, const theme::Palette& p) {
  const tk::Rect row = ui.allocate_space({width, kSpinnerRowHeight});
  const tk::Rect square =
      tk::Rect::from_center_size({left + width / 2.0f, row.center().y}, {kSpinnerSize, kSpinnerSize});
  tk::Ui inner = ui.child_ui(square, tk::Direction::TopDown);
  tk::spinner(inner, kSpinnerSize, p.text_dim);
}

void older_row(app::ChatApp& app, tk::Ui& ui, float width, std::int64_t channel_id, const theme::Palette& p,
               std::vector<PaneRequest>& requests) {
  // The row takes the same height with the button as with the loading text, so the messages below
  // do not shift when loading starts.
  const tk::Rect row = ui.allocate_space({width, kOlderRowHeight});
  if (app.older_loading.contains(channel_id)) {
    richtext::layout_translated(ui.painter(), ui.ctx().fonts(), row.center(), tk::Align2::center_center(),
                                "Loading…", tk::FontId::proportional(13), p.text_faint);
    return;
  }
  const tk::Rect button = tk::Rect::from_center_size(row.center(), kOlderButton);
  if (ui::outline_button_keyed(ui, button, "older", static_cast<std::uint64_t>(channel_id),
                               "Load older messages", p)) {
    requests.emplace_back(pane_request::LoadOlder{});
  }
}

void opening_sentence(tk::Ui& ui, float left, float width, const std::string& sentence,
                      const theme::Palette& p) {
  // Laid out before space is taken, because the row's height depends on how many lines the
  // sentence wraps to.
  const auto galley = ui::translated_bidi_galley(ui.ctx().fonts(), sentence, tk::FontId::proportional(16),
                                                 p.text_dim, width - 2 * kTextInset);
  const tk::Rect row = ui.allocate_space({width, galley->size().y + 8.0f});
  ui.painter().galley({left + kTextInset, row.min.y + 4.0f}, galley, p.text_dim);
}

void opening_header(tk::Ui& ui, float left, float width, const MessageListArgs& args,
                    const theme::Palette& p) {
  auto& fonts = ui.ctx().fonts();
  // A direct conversation's partner takes precedence over a channel; with neither set nothing is
  // drawn and no space is taken.
  if (args.dm_partner) {
    const auto& partner = *args.dm_partner;
    const tk::Rect avatar_row = ui.allocate_space({width, kDmAvatarRowHeight});
    const tk::Rect avatar({left + 16, avatar_row.min.y + 36}, {left + 100, avatar_row.min.y + 120});
    ui::paint_avatar(fonts, ui.painter(), avatar.center().x, avatar.center().y, kDmAvatarDiameter, partner);
    const tk::Rect name_row = ui.allocate_space({width, kDmNameRowHeight});
    richtext::layout_translated_string(ui.painter(), fonts, {left + kTextInset, name_row.min.y + 12},
                                       tk::Align2::left_top(), partner.name, theme::font_regular(26), p.text);
    opening_sentence(
        ui, left, width,
        fill_translated("This is the beginning of your direct messages with @{}.", partner.handle), p);
  } else if (args.channel) {
    const tk::Rect title_row = ui.allocate_space({width, kChannelTitleRowHeight});
    richtext::layout_translated_string(
        ui.painter(), fonts, {left + kTextInset, title_row.min.y + 18}, tk::Align2::left_top(),
        fill_translated("Welcome to #{}", args.channel->name), theme::font_regular(28), p.text);
    opening_sentence(ui, left, width,
                     fill_translated("This is the start of the #{} channel.", args.channel->name), p);
  }
}

tk::Rect system_row(app::ChatApp& app, tk::Ui& ui, float left, float width, const svc::Message& m,
                    const theme::Palette& p, std::vector<PaneRequest>& requests) {
  auto& fonts = ui.ctx().fonts();
  const tk::Rect row = ui.allocate_space({width, kSystemRowHeight});
  const float cy = row.min.y + kSystemCentreOffset;
  const auto& painter = ui.painter();
  richtext::layout_translated(painter, fonts, {left + 40, cy}, tk::Align2::center_center(), "\u2192",
                              theme::font_medium(15), p.online);
  const svc::User author = app.user_display(m.author_id);
  const auto name = ui::translated_galley_string(fonts, author.name, theme::font_medium(14), p.text);
  const tk::Rect name_rect = tk::Rect::from_min_size({left + 64, cy - name->size().y / 2}, name->size());
  painter.galley(name_rect.min, name, p.text);
  if (ui::clickable_area_text_id(ui, name_rect, "sys-who", static_cast<std::uint64_t>(m.id)).clicked()) {
    requests.emplace_back(pane_request::UserCard{m.author_id, {left + 64, name_rect.max.y}});
  }
  // Only "join" has a sentence of its own. Another kind is shown by its own text, passed through
  // translation.
  const std::string_view what = m.kind == "join" ? std::string_view("joined the group.") : m.kind;
  const auto text = ui::translated_galley(fonts, what, tk::FontId::proportional(14), p.text_dim);
  // Name, sentence and time follow one another, each placed from the measured width of the one
  // before.
  const float text_x = name_rect.max.x + 4;
  painter.galley({text_x, cy - text->size().y / 2}, text, p.text_dim);
  const auto time = ui::translated_galley_string(fonts, format_message_time(m.created),
                                                 tk::FontId::proportional(12), p.text_faint);
  painter.galley({text_x + text->size().x + 8, cy - time->size().y / 2}, time, p.text_faint);
  return row;
}

}  // namespace

const richtext::MentionMap& MentionLookup::map() const {
  // Built on the first call and kept for the life of the lookup, so a frame in which no row asks
  // for it does not pay for walking the users. Keys are lower-cased handles, so callers must look
  // up in lower case. The lookup reads the user map through a pointer, so that map has to outlive
  // it.
  if (!map_) {
    map_.emplace();
    map_->reserve(users_->size());
    for (const auto& [id, user] : *users_) {
      std::string key = user.handle;
      // The parameter is unsigned because `std::tolower` is undefined for negative values, which
      // bytes above 0x7F are where char is signed.
      std::ranges::transform(key, key.begin(),
                             [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      map_->insert_or_assign(std::move(key), richtext::MentionTarget{user.id, user.name});
    }
  }
  return *map_;
}

MentionLookup build_mention_lookup(const std::unordered_map<std::int64_t, svc::User>& users) {
  return MentionLookup(users);
}

tk::Rect stand_in_message_row(app::ChatApp& app, tk::Ui& ui, const RowArgs& args) {
  // The height depends on nothing but the continuation flag, so it is known without laying out
  // text, and a row outside the clip can return before any layout is done.
  const float height = args.continuation ? kStandInContinuationHeight : kStandInRowHeight;
  const tk::Rect row = ui.allocate_space({args.width, height});
  if (!row.intersects(ui.clip_rect())) return row;
  const auto p = theme::Palette::of(app.dark_theme);
  auto& fonts = ui.ctx().fonts();
  float text_top = row.min.y + 2;
  if (!args.continuation) {
    const auto author = app.user_display(args.message.author_id);
    const auto name = ui::visual_truncated_galley(fonts, author.name, theme::font_medium(14), p.text,
                                                  args.width - 2 * kTextInset);
    ui.painter().galley({args.left + kTextInset, row.min.y + 4}, name, p.text);
    text_top = row.min.y + 24;
  }
  const auto text =
      ui::visual_truncated_galley(fonts, first_line(args.message.content, kStandInTextBytes),
                                  tk::FontId::proportional(14), p.text, args.width - 2 * kTextInset);
  ui.painter().galley({args.left + kTextInset, text_top}, text, p.text);
  return row;
}

// A drawer must take its space from `ui` and return the row's rectangle: `message_list` measures
// the height from the cursor's movement and scrolls to that rectangle on a jump.
RowDrawer default_row_drawer() {
  return [](app::ChatApp& app, tk::Ui& ui, const RowArgs& args) { return message_row(app, ui, args); };
}

bool continues_block(const svc::Message* previous, const svc::Message& message) {
  if (!previous) return false;
  if (!ordinary(*previous) || !ordinary(message)) return false;
  // A reply starts a new block even when it comes from the same author straight after the last
  // message.
  if (previous->author_id != message.author_id || message.reply) return false;
  // An earlier time than the previous one counts as within; the difference is taken unsigned
  // so that times at the i64 bounds do not overflow.
  if (message.created < previous->created) return true;
  const std::uint64_t gap =
      static_cast<std::uint64_t>(message.created) - static_cast<std::uint64_t>(previous->created);
  return gap < static_cast<std::uint64_t>(kBlockGapMs);
}

std::uint64_t row_hash(const svc::Message& message, bool continuation, float width, bool hebrew) {
  tk::SipHasher13 h(0, 0);
  // The text itself is not hashed; its length and the time of the last edit stand in for it, which
  // keeps the hash cheap enough to take for each row placed. The flag before the edit time keeps
  // "not edited" apart from an edit at time 0.
  h.write_u64(message.content.size());
  h.write_u64(message.edited ? 1 : 0);
  if (message.edited) h.write_u64(static_cast<std::uint64_t>(*message.edited));
  h.write_u8(continuation ? 1 : 0);
  // Fractions of a point are dropped, so 640.2 and 640.9 hash alike and do not force a new layout.
  const auto w = static_cast<std::uint32_t>(saturating_i32(width));
  const std::uint8_t wb[4] = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                              static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 24)};
  h.write(wb);
  h.write_u8(hebrew ? 1 : 0);
  for (const auto& r : message.reactions) {
    h.write(r.emoji);
    // The byte 0xFF does not occur in UTF-8, so it marks where the emoji ends and the count
    // begins.
    h.write_u8(0xFF);
    h.write_u64(r.users.size());
  }
  return h.finish();
}

// Premultiplied colours carry their alpha in the channels, so these are scaled by the same 60
// percent that 0x99 (153 of 255) gives: a red of 200 becomes 120.
tk::Color32 new_divider_line_color(const theme::Palette& p) {
  auto scale = [](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(0.6 * c), 0L, 255L));
  };
  return tk::Color32::from_rgba_premultiplied(scale(p.danger.r()), scale(p.danger.g()), scale(p.danger.b()),
                                              0x99);
}

void divider_with_label(tk::Ui& ui, float left, float width, std::string_view label, tk::Color32 label_color,
                        tk::Color32 line_color) {
  auto& fonts = ui.ctx().fonts();
  const tk::Rect row = ui.allocate_space({width, kDividerHeight});
  const float y = row.min.y + kDividerLineOffset;
  ui::Galley galley;
  // "NEW" is a marker and not the text shown: "New" is what gets translated, and the result is
  // upper-cased afterwards.
  if (label == "NEW") {
    std::string text = i18n::translate("New");
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    galley = fonts.layout(tk::LayoutJob::simple_singleline(richtext::translated_visual(text),
                                                           theme::font_medium(11), label_color));
  } else {
    galley = ui::translated_galley(fonts, label, tk::FontId::proportional(12), label_color);
  }
  const float l = left + kTextInset, r = left + width - kTextInset, m = (l + r) / 2;
  // Half the label plus 10 points of air on either side. With left 0, width 320 and a label 40
  // wide, l = 16, r = 304, m = 160 and g = 30, so the lines run from 16 to 130 and from 190 to
  // 304.
  const float g = galley->size().x / 2 + 10;
  const tk::Stroke stroke{1.0f, line_color};
  ui.painter().line_segment({l, y}, {m - g, y}, stroke);
  ui.painter().line_segment({m + g, y}, {r, y}, stroke);
  ui.painter().galley(tk::Vec2{m, y} - galley->size() / 2, galley, label_color);
}

namespace {

// Counted within one frame. Ordinary scrolling that lets go of fewer rows does not schedule a
// trim, which has to go through the heap.
constexpr std::size_t kReleasesBeforeTrim = 200;
// Free memory left at the top of the heap for the frames to come.
constexpr std::size_t kTrimKeeps = std::size_t{8} << 20;

// The laid-out text of rows that left the view is let go; their heights stay known, and a row
// that comes back is laid out again. A long conversation so holds the glyphs of what is on
// screen, not of every message it ever showed.
void release_unused_rich_text(app::ChatApp& app, tk::Ui& ui) {
  std::vector<std::int64_t>& used = app.rich_text_used;
  // Sorted for the binary search below. Only ids used in the previous frame are checked, so the
  // cost follows what was on screen and not the size of the cache.
  std::ranges::sort(used);
  std::size_t released = 0;
  for (const std::int64_t id : app.rich_text_used_before) {
    if (std::ranges::binary_search(used, id)) continue;
    if (const auto it = app.rich_text_cache.find(id); it != app.rich_text_cache.end() && it->second.layout) {
      it->second.layout.reset();
      ++released;
    }
  }
  // This frame's ids become the next frame's "before". A moved-from vector has no specified
  // content, so it is cleared explicitly before rows add to it again.
  app.rich_text_used_before = std::move(used);
  used.clear();
#ifdef __GLIBC__
  // Many small blocks freed at once (a long conversation's first layout) stay resident in the
  // middle of the heap until the allocator is told to hand them back: in the next frame, once
  // the text layout cache has let go of the glyphs too.
  if (app.rich_text_trim_due) {
    malloc_trim(kTrimKeeps);
    app.rich_text_trim_due = false;
  }
  if (released >= kReleasesBeforeTrim) {
    app.rich_text_trim_due = true;
    // Without another frame the trim noted above would wait until something else caused a repaint.
    ui.ctx().request_repaint();
  }
#else
  (void)ui;
  (void)released;
#endif
}

}  // namespace

void message_list(app::ChatApp& app, tk::Ui& ui, const MessageListArgs& args,
                  std::vector<PaneRequest>& requests, const RowDrawer& row) {
  const float left = ui.available_rect().min.x;
  const float width = ui.available_width();
  const auto p = theme::Palette::of(app.dark_theme);
  const std::int64_t channel_id = args.channel_id;

  const auto loaded = app.messages.find(channel_id);
  if (loaded == app.messages.end()) {
    spinner_row(ui, left, width, p);
  } else {
    ui.add_space(kTopGap);
    if (const auto older = app.has_older.find(channel_id); older != app.has_older.end() && older->second) {
      older_row(app, ui, width, channel_id, p, requests);
    } else {
      opening_header(ui, left, width, args, p);
    }

    const MentionLookup mentions = build_mention_lookup(app.users);
    app.acts_bar.reset();
    std::optional<std::int64_t> marker;
    if (const auto it = app.unread_marker.find(channel_id); it != app.unread_marker.end())
      marker = it->second;
    const std::int64_t my_id = args.me ? args.me->id : 0;
    const bool hebrew = i18n::ui_is_hebrew();
    const std::optional<std::int64_t> editing_id =
        app.editing ? std::optional(app.editing->first) : std::nullopt;

    // The list may change under a row's click handling only through requests, so the pointer
    // into it stays valid for the frame.
    const std::vector<svc::Message>& list = loaded->second;
    // A plan may be reused only while all of this is equal. Width and language change row heights,
    // the marker and the user's own id decide where the "NEW" divider goes, and the edited message
    // is among the rows laid out every frame. The ids, times and lengths of the first and last
    // message help to notice a different list that has the same address and size.
    ListPlanKey key{app.messages_version,
                    list.data(),
                    list.size(),
                    {},
                    saturating_i32(width),
                    hebrew,
                    marker,
                    my_id,
                    editing_id};
    if (!list.empty()) {
      const svc::Message &first = list.front(), &last = list.back();
      key.ends = {first.id, first.created, static_cast<std::int64_t>(first.content.size()),
                  last.id,  last.created,  static_cast<std::int64_t>(last.content.size())};
    }
    ListPlan& plan = app.list_plans[channel_id];
    // Plan offsets count from here, so scrolling the list does not make them wrong.
    const float origin = ui.cursor().y;

    // One message with the dividers above it. Returns the y where the row itself starts.
    auto place = [&](std::size_t i, bool day_divider, std::chrono::year_month_day day, bool new_divider,
                     bool continuation, bool may_skip) {
      const svc::Message& m = list[i];
      if (day_divider) divider_with_label(ui, left, width, day_header_text(day), p.text_faint, p.border);
      if (new_divider) divider_with_label(ui, left, width, "NEW", p.danger, new_divider_line_color(p));
      const float top = ui.cursor().y;
      const std::uint64_t hash = row_hash(m, continuation, width, hebrew);
      const bool is_jump = app.jump_target == m.id;
      // Skipping is for the full walk only. It needs a height stored under the same hash; rows
      // with attachments, the edited row and a jump target are drawn regardless, since the hash
      // does not cover them or they must be there to scroll to.
      if (may_skip && m.attachments.empty() && !is_jump && editing_id != m.id) {
        if (const auto cached = app.row_heights.find(m.id);
            cached != app.row_heights.end() && cached->second.hash == hash) {
          const float y = ui.cursor().y;
          const float h = cached->second.height;
          const tk::Rect clip = ui.clip_rect();
          if (y > clip.max.y + kSkipMargin || y + h < clip.min.y - kSkipMargin) {
            ui.add_space(h);
            return top;
          }
        }
      }
      const tk::Rect drawn =
          ordinary(m) ? row(app, ui, RowArgs{left, width, m, continuation, args.me, mentions, requests})
                      : system_row(app, ui, left, width, m, p, requests);
      // Measured from below the dividers, so the stored height stays right when a divider above
      // the row comes or goes.
      app.row_heights[m.id] = ui::RowHeight{hash, ui.cursor().y - top};
      if (is_jump) {
        ui.scroll_to_rect(drawn, 0.5f);
        // Cleared here so that the jump happens once; while it is pending, the plan is not used.
        app.jump_target.reset();
        app.jump_flash = std::pair(m.id, app.steady_now());
      }
      return top;
    };

    // A pending jump needs the full walk, because a run of skipped rows could step over its
    // target.
    if (plan.valid && plan.key == key && !app.jump_target) {
      // Rows far outside the view are jumped over in runs: one space for the whole run, found by
      // a search over the row ends. Rows near the view and those laid out every frame are placed
      // as the full walk below places them. A row whose place turns out different (an attachment
      // that grew) sends the next frame through the full walk.
      const auto& rows = plan.rows;
      const tk::Rect clip = ui.clip_rect();
      bool moved = false;
      std::size_t i = 0;
      while (i < rows.size()) {
        const ListPlanRow& r = rows[i];
        // From plan offsets to this frame's y.
        const float base = ui.cursor().y - r.start;
        // The same test as in `place`: the end is compared with the upper edge, and the top below
        // the dividers with the lower one.
        const bool above = base + r.end < clip.min.y - kSkipMargin;
        const bool below = base + r.top > clip.max.y + kSkipMargin;
        if (r.always || (!above && !below)) {
          const float before = ui.cursor().y;
          place(i, r.day_divider, r.day, r.new_divider, r.continuation, false);
          if (std::abs((ui.cursor().y - before) - (r.end - r.start)) > kPlanTolerance) moved = true;
          ++i;
          continue;
        }
        // For rows below the view the run reaches to the end of the list. Above it, row ends rise
        // with the index, so a binary search finds the first row that is not wholly above: with
        // rows 50 high from 0 and `first_end` at 1000, rows 0 to 18 are passed, `stop` is 19 and
        // the space is 950.
        std::size_t stop = rows.size();
        if (above) {
          const float first_end = clip.min.y - kSkipMargin - base;
          stop = static_cast<std::size_t>(
              std::partition_point(rows.begin() + static_cast<std::ptrdiff_t>(i), rows.end(),
                                   [&](const ListPlanRow& x) { return x.end < first_end; }) -
              rows.begin());
        }
        // `plan.always` was filled in rising order, as the search needs. A run must stop before
        // such a row, because that one is drawn wherever it is.
        if (const auto next = std::ranges::lower_bound(plan.always, i); next != plan.always.end())
          stop = std::min(stop, *next);
        // Rounding can make the search disagree with the `above` test on row i itself; passing at
        // least one row keeps the loop from standing still.
        stop = std::max(stop, i + 1);
        // Taking the next row's start as the end leaves that row's dividers for its own turn.
        const float end = stop < rows.size() ? rows[stop].start : rows.back().end;
        ui.add_space(end - r.start);
        i = stop;
      }
      if (moved) plan.valid = false;
    } else {
      // The full walk: every message in stored order, its dividers and block worked out from the
      // one before, and each row's place written down for the frames after.
      plan.key = key;
      // Starts from fresh rows, as the loop only ever sets the divider flags to true.
      plan.rows.assign(list.size(), ListPlanRow{});
      plan.always.clear();
      bool new_shown = false;
      const svc::Message* previous = nullptr;
      std::optional<std::chrono::year_month_day> previous_day;
      for (std::size_t i = 0; i < list.size(); ++i) {
        const svc::Message& m = list[i];
        ListPlanRow& r = plan.rows[i];
        r.start = ui.cursor().y - origin;
        r.day = local_datetime(m.created);
        if (!previous_day || *previous_day != r.day) {
          r.day_divider = true;
          previous_day = r.day;
          // A row under a divider starts a new block and so shows its author again, even if the
          // same person wrote just before.
          previous = nullptr;
        }
        // Goes above the first message newer than the marker that the user did not write, and at
        // most once. When the user is not known, authorship is not considered.
        if (marker && !new_shown && m.id > *marker && (!args.me || m.author_id != my_id)) {
          r.new_divider = true;
          new_shown = true;
          previous = nullptr;
        }
        r.continuation = continues_block(previous, m);
        r.always = !m.attachments.empty() || editing_id == m.id;
        if (r.always) plan.always.push_back(i);
        const float before = ui.cursor().y;
        const float top = place(i, r.day_divider, r.day, r.new_divider, r.continuation, true);
        // `top` leaves the dividers out and `end` includes them: a row starting at 100 under
        // dividers that take 38, itself 50 high, gets top 138 and end 188.
        r.top = r.start + (top - before);
        r.end = r.start + (ui.cursor().y - before);
        previous = &m;
      }
      plan.valid = true;
    }
    // Handed over after the rows have run, then emptied, so the next frame can read this frame's
    // value from `acts_bar_prev`.
    app.acts_bar_prev = app.acts_bar;
    app.acts_bar.reset();
    ui.add_space(kBottomGap);
  }

  // Runs after the rows because it compares the ids used in this frame with those of the last. It
  // also runs while the spinner shows, so the rows of a conversation just left are released too.
  release_unused_rich_text(app, ui);
  if (app.scroll_to_bottom) {
    ui.scroll_to_end();
    app.scroll_to_bottom = false;
  }
}

}  // namespace chat
