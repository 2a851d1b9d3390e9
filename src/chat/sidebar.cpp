/*
 * Fills the sidebar: a home row and the direct conversations when there is no group, or the
 * group's text and voice channels when there is one. sidebar picks the list, the list functions
 * work out what a row shows, and row_at paints it and reports its response. Rows outside the clip
 * rectangle still take their full height, so the scroll length does not depend on what is visible.
 * A click on a conversation or channel is noted while the rows are drawn and acted on after the
 * last one, so one frame draws them against the same selection.
 */
#include "chat/sidebar.hpp"

#include <algorithm>

#include "chat/group_rail.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "ui/avatars.hpp"
#include "ui/translated_text.hpp"
#include "ui/widget_key.hpp"
#include "ui/widgets.hpp"

namespace chat {

namespace {

constexpr float kRowInsetX = 8.0f;
constexpr float kRowInsetY = 1.0f;
constexpr float kRowRounding = 9.0f;
constexpr float kUnreadMark = 8.0f;
constexpr float kLabelSize = 14.5f;
constexpr float kBadgeHeight = 18.0f;
constexpr float kBadgeRightGap = 16.0f;
constexpr float kBadgeReserve = 34.0f;
constexpr float kSmallButton = 24.0f;
constexpr float kNoteSize = 13.0f;

// Both keyed and plain rows end up here; they differ only in how the key is built. content picks
// the left part: an icon, or a user's avatar with a presence dot. A count above 0 adds the badge,
// while has_unread makes the label heavier and, unless the row is selected, adds the edge mark.
tk::Response row_at(tk::Ui& ui, const theme::Palette& p, const ui::WidgetKey& key, const RowContent& content,
                    std::string_view label, bool selected, bool has_unread, std::int64_t count) {
  const tk::Rect row = ui.allocate_space({ui.available_width(), kSidebarRow});
  // Rows scrolled out of view only take their place.
  if (!ui.clip_rect().intersects(row)) return {};
  // Smaller than the row by 1 at top and bottom, so the fills of two neighbouring rows stay at
  // least 2 apart.
  const tk::Rect click({row.left() + kRowInsetX, row.top() + kRowInsetY},
                       {row.right() - kRowInsetX, row.bottom() - kRowInsetY});
  const tk::Response r = ui::clickable_area(ui, click, key);
  const float xl = row.left(), xr = row.right(), ym = row.center().y;
  const tk::Painter& painter = ui.painter();

  tk::Color32 behind = p.card;
  // Selection wins over hover: a selected row shows neither the hover fill nor the edge mark.
  // behind follows the fill, because the presence dot is given the colour it lies on.
  if (selected) {
    painter.rect_filled(click, kRowRounding, p.hover);
    behind = p.hover;
  } else {
    if (r.hovered) {
      painter.rect_filled(click, kRowRounding, p.button);
      behind = p.button;
    }
    if (has_unread) paint_edge_pill(painter, xl, ym, kUnreadMark, p.text);
  }
  const tk::Color32 c = selected || has_unread || r.hovered ? p.text : p.text_dim;

  float content_width = 16.0f;
  if (const auto* icon = std::get_if<ui::Icon>(&content)) {
    ui::paint_icon(painter, *icon, tk::Rect::from_center_size({xl + 26, ym}, {16, 16}), c, 1.5f);
  } else {
    const auto& user = std::get<svc::User>(content);
    content_width = 24.0f;
    ui::paint_avatar(ui.ctx().fonts(), painter, xl + 30, ym, 24, user);
    ui::paint_presence_dot(painter, tk::Rect::from_center_size({xl + 30, ym}, {24, 24}),
                           user.online.value_or(false), p, behind);
  }

  // Leaves 9 after the left part: the icon ends at xl + 34 and its label starts at xl + 43, the
  // avatar ends at xl + 42 and its label starts at xl + 51.
  const float label_left = xl + 27 + content_width;
  // For a row 240 wide with an avatar this is 232 - 34 - 51 = 147 with a badge and 232 - 8 - 51 =
  // 173 without. A longer label is cut to fit.
  const float width = (xr - 8) - (count > 0 ? kBadgeReserve : 8.0f) - label_left;
  const tk::FontId font = has_unread ? theme::font_medium(kLabelSize) : tk::FontId::proportional(kLabelSize);
  const ui::Galley text = ui::translated_truncated_galley(ui.ctx().fonts(), label, font, c, width);
  painter.galley({label_left, ym - text->size().y / 2}, text, c);

  if (count > 0) {
    const ui::Galley n = ui::translated_galley_string(ui.ctx().fonts(), unread_text(count),
                                                      theme::font_medium(11.0f), tk::Color32::kWhite);
    // At least as wide as it is high, so a digit 6 wide gives a round badge of 18 by 18; a text 14
    // wide gives 24.
    const float w = std::max(n->size().x + 10.0f, kBadgeHeight);
    const tk::Rect pill({xr - kBadgeRightGap - w, ym - kBadgeHeight / 2},
                        {xr - kBadgeRightGap, ym + kBadgeHeight / 2});
    painter.rect_filled(pill, 9.0f, p.danger);
    painter.galley(pill.center() - n->size() / 2.0f, n, tk::Color32::kWhite);
  }
  return r;
}

// Takes the next row's place when it is scrolled out of view; true then.
bool skip_hidden_row(tk::Ui& ui) {
  // Lets the caller leave out the work of preparing a row, such as looking up the partner. The
  // height tested and taken must stay the one row_at uses, or the rows below would shift as the
  // list scrolls.
  const tk::Rect next = ui.available_rect();
  if (ui.clip_rect().intersects(tk::Rect(next.min, {next.right(), next.top() + kSidebarRow}))) return false;
  ui.allocate_space({ui.available_width(), kSidebarRow});
  return true;
}

void empty_note(tk::Ui& ui, const theme::Palette& p, std::string_view text, const tk::Rect& list_rect) {
  // The text wraps within margins of 18 on both sides, hence the 36, and gets 8 above and 8 below.
  const ui::Galley g = ui::translated_bidi_galley(ui.ctx().fonts(), text, tk::FontId::proportional(kNoteSize),
                                                  p.text_faint, list_rect.width() - 36);
  const tk::Rect r = ui.allocate_space({list_rect.width(), g->size().y + 16});
  ui.painter().galley({r.left() + 18, r.top() + 8}, g, p.text_faint);
}

void dm_list(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const tk::Rect& list_rect) {
  if (sidebar_row_with_badge(ui, p, "home-row", ui::Icon::People, "Home",
                             app.selection.kind == app::Selection::Kind::Home, false, 0)
          .clicked()) {
    app.selection = app::Selection::home();
    app.open_channel.reset();
  }
  ui::section_header(ui, p, "Conversations", false);
  if (app.dms.empty()) {
    empty_note(ui, p, "No conversations yet. Press + to message someone by their name.", list_rect);
    return;
  }
  std::optional<std::int64_t> clicked;
  for (const svc::Dm* dm : ordered_dms(app)) {
    if (skip_hidden_row(ui)) continue;
    const svc::Dm& d = *dm;
    const svc::User partner = app.dm_partner(d);
    const std::int64_t count = app.unread_count(d.id);
    if (sidebar_row_with_badge_keyed(ui, p, "dmrow", d.id, partner, partner.name,
                                     app.selection == app::Selection::dm(d.id), count > 0, count)
            .clicked())
      clicked = d.id;
  }
  // Acted on after the loop, once the pointers from ordered_dms are no longer in use, since
  // open_dm may change app.
  if (clicked) {
    app.selection = app::Selection::dm(*clicked);
    app.open_dm(*clicked);
  }
}

struct ChannelClick {
  std::int64_t id = 0;
  bool voice = false;
};

void channel_section(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const svc::Server& group,
                     bool manager, int index, const std::vector<svc::Channel>& channels,
                     std::optional<ChannelClick>& clicked) {
  // index 0 is the text section and 1 the voice section; the number also keeps the keys of the two
  // plus buttons apart.
  const bool voice = index == 1;
  const tk::Rect header = ui::section_header(ui, p, voice ? "Voice channels" : "Text channels", index == 0);
  if (manager) {
    const tk::Rect plus =
        tk::Rect::from_center_size({header.right() - 22, header.center().y}, {kSmallButton, kSmallButton});
    const auto r = ui::icon_button_keyed(ui, plus, "sec-plus", static_cast<std::uint64_t>(index),
                                         ui::Icon::Plus, p.text_faint, p.button, 7.0f, 13.0f);
    richtext::hover_translated(r, voice ? "Create voice channel" : "Create text channel");
    if (r.clicked()) {
      ui::Dialog::CreateChannel form;
      form.group = group.id;
      form.voice = voice;
      app.dialog = ui::Dialog(std::move(form));
    }
  }
  for (const auto& channel : channels) {
    // Voice rows are drawn neither selected nor unread. The count passed below is 0 for both
    // kinds, so an unread text channel shows the edge mark but no number.
    const bool selected = !voice && app.open_channel == channel.id;
    const bool unread = !voice && app.unread_count(channel.id) > 0;
    const tk::Response row =
        sidebar_row_with_badge_keyed(ui, p, "ch", channel.id, voice ? ui::Icon::Speaker : ui::Icon::Hash,
                                     channel.name, selected, unread, 0);
    bool gear_clicked = false;
    // A row scrolled out of view was not drawn (its response is empty): it gets no gear either,
    // or Tab could land on a button placed nowhere.
    const bool drawn = row.ctx != nullptr;
    // The row's rectangle is tested as well as its hover state, because the gear is a separate
    // click area on top of the row.
    if (manager && drawn && (selected || row.hovered || ui.rect_contains_pointer(row.rect))) {
      const tk::Rect gear = tk::Rect::from_center_size({row.rect.right() - 16, row.rect.center().y},
                                                       {kSmallButton, kSmallButton});
      const auto g = ui::icon_button_keyed(ui, gear, "ch-gear", static_cast<std::uint64_t>(channel.id),
                                           ui::Icon::Gear, p.text_dim, p.hover, 7.0f, 14.0f);
      richtext::hover_translated(g, "Edit channel");
      if (g.clicked()) {
        gear_clicked = true;
        app.popup = ui::Popup{ui::Popup::ChannelMenu{channel.id}, gear.left(), gear.bottom() + 4};
      }
    }
    // A click on the gear opens the menu and must not also open the channel or join the call.
    if (row.clicked() && !gear_clicked) clicked = ChannelClick{channel.id, voice};
  }
}

void channel_list(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const svc::Server& group,
                  std::optional<std::int64_t> my_id, const tk::Rect& list_rect) {
  const auto sorted = sort_sidebar_rows(group.channels);
  const auto text = text_channels(sorted);
  const auto voice = voice_channels(sorted);
  const bool manager = may_manage(group, my_id);
  std::optional<ChannelClick> clicked;
  // A group marked "call" that has no text channels shows the voice section alone; elsewhere the
  // text header is drawn even with nothing under it.
  if (!(group.special == "call" && text.empty()))
    channel_section(ui, p, app, group, manager, 0, text, clicked);
  channel_section(ui, p, app, group, manager, 1, voice, clicked);
  if (group.channels.empty()) empty_note(ui, p, "No channels yet.", list_rect);
  if (!clicked) return;
  if (clicked->voice) {
    app.join_call(clicked->id);
  } else {
    // Remembered per group for text channels; joining a call leaves it alone.
    app.last_channel[group.id] = clicked->id;
    app.open_dm(clicked->id);
  }
}

}  // namespace

std::vector<svc::Channel> text_channels(const std::vector<svc::Channel>& channels) {
  std::vector<svc::Channel> out;
  for (const auto& c : channels) {
    if (c.kind == "text") out.push_back(c);
  }
  return out;
}

std::vector<svc::Channel> voice_channels(const std::vector<svc::Channel>& channels) {
  std::vector<svc::Channel> out;
  for (const auto& c : channels) {
    if (c.kind == "voice") out.push_back(c);
  }
  return out;
}

// Works on a copy, so the group's own order is left alone. Equal positions are settled by id: the
// position and id pairs (1, 9), (1, 4), (0, 12) come out as ids 12, 4, 9.
std::vector<svc::Channel> sort_sidebar_rows(std::vector<svc::Channel> channels) {
  std::ranges::stable_sort(channels, [](const svc::Channel& a, const svc::Channel& b) {
    return std::pair(a.position, a.id) < std::pair(b.position, b.id);
  });
  return channels;
}

// The owner may manage without being listed in admins; with no user id the answer is no.
bool may_manage(const svc::Server& group, std::optional<std::int64_t> user_id) {
  if (!user_id) return false;
  return *user_id == group.owner_id || std::ranges::find(group.admins, *user_id) != group.admins.end();
}

tk::Response sidebar_row_with_badge(tk::Ui& ui, const theme::Palette& p, std::string_view id,
                                    const RowContent& content, std::string_view label, bool selected,
                                    bool has_unread, std::int64_t count) {
  return row_at(ui, p, ui::WidgetKey("side", id), content, label, selected, has_unread, count);
}

tk::Response sidebar_row_with_badge_keyed(tk::Ui& ui, const theme::Palette& p, std::string_view id,
                                          std::int64_t number, const RowContent& content,
                                          std::string_view label, bool selected, bool has_unread,
                                          std::int64_t count) {
  // The id text separates rows that share a number, such as a conversation and a channel with the
  // same id.
  return row_at(ui, p, ui::WidgetKey("side", id, static_cast<std::uint64_t>(number)), content, label,
                selected, has_unread, count);
}

void sidebar(tk::Ui& ui, const std::optional<svc::Server>& group, std::optional<std::int64_t> my_id,
             const theme::Palette& p, app::ChatApp& app, const tk::Rect& list_rect) {
  ui.add_space(8.0f);
  if (group) {
    channel_list(ui, p, app, *group, my_id, list_rect);
  } else {
    dm_list(ui, p, app, list_rect);
  }
  ui.add_space(8.0f);
}

}  // namespace chat
