#include "chat/group_rail.hpp"

#include <algorithm>
#include <numeric>

#include "images/picture_cache.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "ui/avatars.hpp"
#include "ui/icons.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace chat {

namespace {

constexpr float kPillWidth = 4.0f;
constexpr float kPillSelected = 34.0f;
constexpr float kPillHovered = 18.0f;
constexpr float kPillUnread = 8.0f;
constexpr float kFaceSquare = 14.0f;
constexpr float kFaceRound = 22.0f;
constexpr float kRailIcon = 19.0f;
constexpr float kSeparatorWidth = 28.0f;
constexpr float kSeparatorHeight = 1.5f;
constexpr float kBadgeHeight = 18.0f;
constexpr float kBadgeInset = 2.5f;
constexpr float kBadgeRing = 2.5f;

struct RailContent {
  std::string name;
  std::int64_t color = 0;
  std::optional<std::string> picture;  // groups only
  bool person = false;
};

// The 44-point square centred on a full-width row of the layout, followed by the gap.
tk::Rect take_button_rect(tk::Ui& ui) {
  const tk::Rect row = ui.allocate_space({ui.available_width(), kRailButton});
  ui.add_space(kRailGap);
  return tk::Rect::from_center_size(row.center(), {kRailButton, kRailButton});
}

void paint_selection_pill(const tk::Painter& painter, float rail_left, float center_y, bool selected,
                          bool hovered, bool unread, const theme::Palette& p) {
  float height = 0.0f;
  if (selected) {
    height = kPillSelected;
  } else if (hovered) {
    height = kPillHovered;
  } else if (unread) {
    height = kPillUnread;
  }
  if (height > 0.0f) paint_edge_pill(painter, rail_left, center_y, height, p.text);
}

// A button scrolled out of view takes its place and nothing else: a rail of thousands of entries
// costs only what shows.
bool out_of_view(const tk::Ui& ui, const tk::Rect& rect) {
  return !ui.clip_rect().intersects(rect.expand(kRailGap));
}

// Takes the next button's place when it is out of view; true then.
bool skip_hidden_button(tk::Ui& ui) {
  const tk::Rect next = ui.available_rect();
  if (!out_of_view(ui, tk::Rect(next.min, {next.right(), next.top() + kRailButton}))) return false;
  take_button_rect(ui);
  return true;
}

tk::Response rail_button(tk::Ui& ui, float rail_left, std::string_view id, ui::Icon icon, bool selected,
                         std::int64_t badge, std::string_view hover_text, const theme::Palette& p) {
  const tk::Rect rect = take_button_rect(ui);
  if (out_of_view(ui, rect)) return {};
  const tk::Response r = ui::clickable_area_text_text(ui, rect, "rail", id);
  paint_selection_pill(ui.painter(), rail_left, rect.center().y, selected, r.hovered, false, p);
  const float rounding = selected || r.hovered ? kFaceSquare : kFaceRound;
  ui.painter().rect_filled(rect, rounding, selected ? p.primary : r.hovered ? p.hover : p.button);
  ui::paint_icon(ui.painter(), icon, tk::Rect::from_center_size(rect.center(), {kRailIcon, kRailIcon}),
                 selected    ? p.on_primary
                 : r.hovered ? p.text
                             : p.text_dim,
                 1.5f);
  if (badge > 0) paint_unread_badge(ui.painter(), ui, rect.right() + 4, rect.bottom() + 3, badge, p, p.card);
  richtext::hover_translated(r, hover_text);
  return r;
}

tk::Response rail_item_button(tk::Ui& ui, float rail_left, std::string_view prefix, std::int64_t number,
                              const RailContent& content, bool selected, bool has_unread, std::int64_t badge,
                              std::optional<bool> online, const std::string& hover_text,
                              const theme::Palette& p) {
  const tk::Rect rect = take_button_rect(ui);
  if (out_of_view(ui, rect)) return {};
  const tk::Response r =
      ui::clickable_area_text_text_id(ui, rect, "rail", prefix, static_cast<std::uint64_t>(number));
  paint_selection_pill(ui.painter(), rail_left, rect.center().y, selected, r.hovered, has_unread, p);
  const float rounding = selected || r.hovered ? kFaceSquare : kFaceRound;
  if (content.picture) {
    if (const auto texture = images::image_get_or_request(*content.picture, ui::kAvatarPictureSize)) {
      ui::paint_picture_cover(ui.painter(), rect, rounding, *texture);
      // A loaded picture keeps the edge pill but shows the count too, so no unread group looks read.
      if (badge > 0)
        paint_unread_badge(ui.painter(), ui, rect.right() + 4, rect.bottom() + 3, badge, p, p.card);
      richtext::hover_translated_string(r, hover_text);
      return r;
    }
  }
  ui.painter().rect_filled(rect, rounding, app::person_color(content.color));
  ui::paint_initials(ui.ctx().fonts(), ui.painter(), rect.center(), content.name,
                     theme::font_medium(content.person ? 15.0f : 14.0f));
  if (badge > 0) {
    paint_unread_badge(ui.painter(), ui, rect.right() + 4, rect.bottom() + 3, badge, p, p.card);
  } else if (online) {
    ui::paint_presence_dot(ui.painter(), rect, *online, p, p.card);
  }
  richtext::hover_translated_string(r, hover_text);
  return r;
}

void rail_separator(tk::Ui& ui, const theme::Palette& p) {
  const tk::Rect row = ui.allocate_space({ui.available_width(), kSeparatorHeight});
  ui.add_space(kRailGap);
  ui.painter().rect_filled(tk::Rect::from_center_size(row.center(), {kSeparatorWidth, kSeparatorHeight}),
                           1.0f, p.border);
}

std::int64_t group_unread(const app::ChatApp& app, const svc::Server& group) {
  std::int64_t sum = 0;
  for (const auto& c : group.channels) sum = app::add_unread(sum, app.unread_count(c.id));
  return sum;
}

}  // namespace

std::string unread_text(std::int64_t count) {
  return count < 100 ? std::to_string(count) : std::string("99+");
}

void paint_edge_pill(const tk::Painter& painter, float x, float center_y, float height, tk::Color32 color) {
  // A rounded bar reaching left past the edge, clipped there: square left corners.
  const tk::Rect bar({x - kPillWidth, center_y - height / 2}, {x + kPillWidth, center_y + height / 2});
  painter.with_clip_rect(tk::Rect({x, bar.top()}, bar.max)).rect_filled(bar, kPillWidth, color);
}

void paint_unread_badge(const tk::Painter& painter, tk::Ui& ui, float anchor_x, float anchor_y,
                        std::int64_t count, const theme::Palette& p, tk::Color32 ring) {
  const ui::Galley text = ui::translated_galley_string(ui.ctx().fonts(), unread_text(count),
                                                       theme::font_medium(11.0f), tk::Color32::kWhite);
  const float ax = anchor_x - kBadgeInset, ay = anchor_y - kBadgeInset;
  const float w = std::max(text->size().x + 10.0f, kBadgeHeight);
  const tk::Rect pill({ax - w, ay - kBadgeHeight}, {ax, ay});
  painter.rect_filled(pill.expand(kBadgeRing), 11.5f, ring);
  painter.rect_filled(pill, 9.0f, p.danger);
  painter.galley(pill.center() - text->size() / 2.0f, text, tk::Color32::kWhite);
}

std::vector<const svc::Dm*> ordered_dms(const app::ChatApp& app) {
  // Keys are taken once per conversation without copying user records: thousands of
  // conversations are sorted every frame.
  struct Keyed {
    const svc::Dm* dm;
    bool online;
    std::string_view name;
  };
  static const std::string kUnknown = "someone";
  const std::optional<std::int64_t> my_id = app.me ? std::optional(app.me->id) : std::nullopt;
  std::vector<Keyed> keyed;
  keyed.reserve(app.dms.size());
  for (const auto& d : app.dms) {
    std::int64_t partner = my_id.value_or(0);
    for (const auto id : d.users) {
      if (id != my_id) {
        partner = id;
        break;
      }
    }
    const auto it = app.users.find(partner);
    if (it == app.users.end()) {
      keyed.push_back({&d, false, kUnknown});
    } else {
      keyed.push_back({&d, it->second.online.value_or(false), it->second.name});
    }
  }
  std::ranges::stable_sort(keyed, [](const Keyed& a, const Keyed& b) {
    if (a.online != b.online) return a.online;
    if (a.dm->last_id != b.dm->last_id) return a.dm->last_id > b.dm->last_id;
    return a.name < b.name;  // byte order: char_traits<char> compares as unsigned
  });
  std::vector<const svc::Dm*> out;
  out.reserve(keyed.size());
  for (const auto& k : keyed) out.push_back(k.dm);
  return out;
}

void group_rail(tk::Ui& ui, app::ChatApp& app, float rail_left, const theme::Palette& p) {
  using Kind = app::Selection::Kind;
  ui.add_space(10.0f);

  std::int64_t dm_unread = 0;
  for (const auto& d : app.dms) dm_unread = app::add_unread(dm_unread, app.unread_count(d.id));
  if (rail_button(ui, rail_left, "home", ui::Icon::Bubble, app.selection.kind != Kind::Group, dm_unread,
                  "Direct messages", p)
          .clicked()) {
    app.selection = app::Selection::home();
    app.open_channel.reset();
  }
  rail_separator(ui, p);

  // Clicks are applied after the loop: select_server may change the list being walked.
  std::optional<std::int64_t> clicked_group;
  for (const auto& group : app.servers) {
    if (skip_hidden_button(ui)) continue;
    const std::int64_t sum = group_unread(app, group);
    const RailContent content{group.name, group.color, group.icon, false};
    const bool selected = app.selection == app::Selection::group(group.id);
    if (rail_item_button(ui, rail_left, "srv", group.id, content, selected, sum > 0, sum, std::nullopt,
                         group.name, p)
            .clicked())
      clicked_group = group.id;
  }
  if (clicked_group) app.select_server(*clicked_group, false, 0);

  if (rail_button(ui, rail_left, "add", ui::Icon::Plus, false, 0, "Create or join a group", p).clicked())
    app.dialog = ui::Dialog(ui::Dialog::AddGroup{});

  if (!app.dms.empty()) {
    rail_separator(ui, p);
    std::optional<std::int64_t> clicked_dm;
    for (const svc::Dm* dm : ordered_dms(app)) {
      if (skip_hidden_button(ui)) continue;
      const svc::Dm& d = *dm;
      const svc::User partner = app.dm_partner(d);
      const std::int64_t count = app.unread_count(d.id);
      const RailContent content{partner.name, partner.color, std::nullopt, true};
      if (rail_item_button(ui, rail_left, "dm", d.id, content, app.selection == app::Selection::dm(d.id),
                           count > 0, count, partner.online.value_or(false), partner.name, p)
              .clicked())
        clicked_dm = d.id;
    }
    if (clicked_dm) {
      app.selection = app::Selection::dm(*clicked_dm);
      app.open_dm(*clicked_dm);
    }
  }
  ui.add_space(2.0f);
}

}  // namespace chat
