/*
 * Lays out the class members as a grid of cards and opens a direct conversation with the one
 * pressed. class_section does it in one pass: heading, hint line, then collect_users_except and
 * sort_people for the list, class_grid for columns and height, and person_card for each card in
 * view. The grid is worked out anew from the width each time, so no layout state is kept between
 * frames. A press is only noted while drawing and acted on after the last card.
 */
#include "chat/class_list.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "i18n/translate.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "toolkit/area.hpp"
#include "ui/avatars.hpp"
#include "ui/icons.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace chat {

namespace {

constexpr float kSectionGap = 18.0f;
constexpr float kHeaderRow = 26.0f;
constexpr float kHeaderNameGap = 10.0f;
constexpr float kLineExtra = 10.0f;
constexpr float kAvatarCentreX = 27.0f;
constexpr float kNameLeft = 52.0f;
constexpr float kNameTop = 10.0f;
constexpr float kHandleTop = 28.0f;
constexpr float kNameReserve = 100.0f;  // avatar on the left, message button on the right
constexpr float kButtonSide = 32.0f;
// Measured to the button's centre, so the button spans 40 to 8 from the card's right edge. The
// name ends at least 48 from that edge, as 52 + (width - 100) is width - 48.
constexpr float kButtonFromRight = 24.0f;

// Leaves clicked alone unless this card's button is pressed, so one variable serves the whole
// loop.
void person_card(tk::Ui& ui, const theme::Palette& p, const tk::Rect& card, const svc::User& person,
                 std::optional<std::int64_t>& clicked) {
  const tk::Painter& painter = ui.painter();
  tk::Fonts& fonts = ui.ctx().fonts();
  const float x = card.left(), y = card.top(), mid = card.center().y;
  ui::paint_card_background(painter, card, p);
  ui::paint_avatar(fonts, painter, x + kAvatarCentreX, mid, kClassAvatar, person);
  ui::paint_presence_dot(painter,
                         tk::Rect::from_center_size({x + kAvatarCentreX, mid}, {kClassAvatar, kClassAvatar}),
                         person.online.value_or(false), p, p.card);
  const ui::Galley name = ui::translated_truncated_galley(fonts, person.name, tk::FontId::proportional(14),
                                                          p.text, card.width() - kNameReserve);
  painter.galley({x + kNameLeft, y + kNameTop}, name, p.text);
  richtext::layout_translated_string(painter, fonts, {x + kNameLeft, y + kHandleTop}, tk::Align2::left_top(),
                                     fmt::format("@{}", person.handle), tk::FontId::proportional(12),
                                     p.text_faint);
  const tk::Rect button =
      tk::Rect::from_center_size({card.right() - kButtonFromRight, mid}, {kButtonSide, kButtonSide});
  // Keyed by the person's id, not the card's position, so the button stays with the person when
  // the order changes.
  const tk::Response r = ui::icon_button_keyed(ui, button, "mate", static_cast<std::uint64_t>(person.id),
                                               ui::Icon::Bubble, p.text_dim, p.button, 9.0f, 16.0f);
  richtext::hover_translated(r, "Message");
  if (r.clicked()) clicked = person.id;
}

}  // namespace

// The result points into app.servers, so it holds only until that list changes; null when no
// server is marked as the class.
const svc::Server* class_group(const app::ChatApp& app) {
  const auto it =
      std::ranges::find_if(app.servers, [](const svc::Server& s) { return s.special == "class"; });
  return it == app.servers.end() ? nullptr : &*it;
}

// Keeps the order of ids, and an id listed twice gives two entries.
std::vector<svc::User> collect_users_except(const std::vector<std::int64_t>& ids, std::int64_t excluded,
                                            const app::ChatApp& app) {
  std::vector<svc::User> out;
  out.reserve(ids.size());
  for (const std::int64_t id : ids) {
    if (id != excluded) out.push_back(app.user_display(id));
  }
  return out;
}

// Fills row by row: with 3 columns, j = 4 lands in column 1 of row 1, both counted from 0. columns
// must be at least 1, which class_grid ensures.
tk::Rect ClassGrid::card(tk::Vec2 origin, std::size_t j) const {
  const auto n = static_cast<std::size_t>(columns);
  const float x = origin.x + static_cast<float>(j % n) * (card_width + kClassCardGap);
  const float y = origin.y + static_cast<float>(j / n) * kClassCardPitch;
  return tk::Rect::from_min_size({x, y}, {card_width, kClassCardHeight});
}

ClassGrid class_grid(float content_width, std::size_t people) {
  ClassGrid g;
  // A row of n cards has n - 1 gaps; adding one gap to the width makes this a plain division. If
  // the minimum were 200 and the gap 10, a width of 620 would give 630 / 210 = 3 columns.
  const float fit = std::floor((content_width + kClassCardGap) / (kClassCardMinWidth + kClassCardGap));
  // A narrow or unmeasured width still gets one column rather than none.
  g.columns = fit >= 1.0f ? static_cast<int>(std::min(fit, 1.0e6f)) : 1;
  g.card_width =
      (content_width - static_cast<float>(g.columns - 1) * kClassCardGap) / static_cast<float>(g.columns);
  const std::size_t n = static_cast<std::size_t>(g.columns);
  // Rounds up to whole rows: 7 people in 3 columns give (7 + 2) / 3 = 3, and an empty list gives
  // 0.
  g.height = static_cast<float>((people + n - 1) / n) * kClassCardPitch;
  return g;
}

void class_section(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const svc::Server& group,
                   std::int64_t my_id, float x, float content_width, float row_width) {
  tk::Fonts& fonts = ui.ctx().fonts();
  const tk::Painter& painter = ui.painter();

  ui.add_space(kSectionGap);
  {
    const tk::Rect row = ui.allocate_space({row_width, kHeaderRow});
    const float mid = row.center().y;
    const tk::Rect header = richtext::layout_translated_string(
        painter, fonts, {x, mid}, tk::Align2{0.0f, 0.5f}, ui::upper_cased(i18n::translate("Your class")),
        theme::font_medium(11.5f), p.text_faint);
    // The translated heading varies in width, so the group's name is placed from the rectangle it
    // really took.
    richtext::layout_translated_fmt(painter, fonts, {header.right() + kHeaderNameGap, mid},
                                    tk::Align2{0.0f, 0.5f}, group.name, tk::FontId::proportional(13),
                                    p.text_dim);
  }
  {
    const ui::Galley line =
        ui::translated_bidi_galley(fonts, "Everyone in the class \u2014 press a name to send a message.",
                                   tk::FontId::proportional(13.5f), p.text_dim, content_width);
    const tk::Rect row = ui.allocate_space({row_width, line->size().y + kLineExtra});
    painter.galley({x, row.top()}, line, p.text_dim);
  }

  std::vector<svc::User> people = collect_users_except(group.members, my_id, app);
  app::sort_people(people);
  const ClassGrid grid = class_grid(content_width, people.size());
  // The whole grid's height is taken at once, so the scroll length does not depend on which cards
  // are drawn.
  const tk::Rect block = ui.allocate_space({row_width, grid.height});
  std::optional<std::int64_t> clicked;
  for (std::size_t j = 0; j < people.size(); ++j) {
    const tk::Rect card = grid.card({x, block.top()}, j);
    // Cards scrolled out of view only take their place.
    if (!ui.clip_rect().intersects(card)) continue;
    person_card(ui, p, card, people[j], clicked);
  }
  // Waits until the loop is done, so the app is changed only after the last read of group and
  // people.
  if (clicked) app.start_open_dm(*clicked);
}

}  // namespace chat
