/*
 * Draws a message's reactions as one line of chips, followed by the button for adding another, and
 * builds the tooltip that names who reacted. draw_reactions moves x along as it measures and
 * paints, and senses clicks on the same rectangles it paints. It leaves the message as it is: a
 * click is appended to requests for the pane to carry out.
 */
#include "chat/reactions.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "chat/message_row.hpp"
#include "richtext/translated_display.hpp"
#include "ui/icons.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace chat {

namespace {

// Fills the "{}" placeholders in order; a text with fewer keeps the rest unused.
std::string fill_in(std::string_view pattern, std::initializer_list<std::string_view> values) {
  // Values are appended to out and not scanned again, so a name containing "{}" stays as written.
  // Once the values run out, further "{}" pairs are copied unchanged.
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && next != values.end()) {
      out += *next++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace

bool reaction_is_mine(const svc::Reaction& reaction, std::optional<std::int64_t> my_id) {
  return my_id && std::ranges::find(reaction.users, *my_id) != reaction.users.end();
}

std::string reaction_tooltip(const app::ChatApp& app, const svc::Reaction& reaction) {
  const std::size_t n = reaction.users.size();
  std::string names;
  for (std::size_t i = 0; i < std::min(n, kTooltipNames); ++i) {
    if (i > 0) names += ", ";
    names += app.user_display(reaction.users[i]).name;
  }
  std::string more;
  // Ten users give eight names and " and 2 more"; with eight or fewer this part stays empty.
  if (n > kTooltipNames) more = fill_in(" and {} more", {fmt::format("{}", n - kTooltipNames)});
  return fill_in("{}{} reacted with {}", {names, more, reaction.emoji});
}

void draw_reactions(app::ChatApp& app, tk::Ui& ui, const svc::Message& message,
                    std::optional<std::int64_t> my_id, float left, float top, const theme::Palette& p,
                    std::vector<PaneRequest>& requests) {
  // A message without reactions gets no add button from here either.
  if (message.reactions.empty()) return;
  auto& fonts = ui.ctx().fonts();
  const auto& painter = ui.painter();
  const auto id = static_cast<std::uint64_t>(message.id);
  const float y = top + 4;
  const float cy = y + kChipHeight / 2;
  float x = left;
  // Chips past the right edge of the view are neither painted nor sensed: a message may carry
  // hundreds of reactions, and the line is never wrapped.
  const float clip_right = ui.clip_rect().right();
  for (const svc::Reaction& r : message.reactions) {
    if (x > clip_right) break;
    const bool mine = reaction_is_mine(r, my_id);
    const auto emoji = ui::translated_galley_string(fonts, r.emoji, tk::FontId::proportional(15), p.text);
    const tk::Color32 count_color = mine ? p.text : p.text_dim;
    const auto count = ui::translated_galley_string(fonts, fmt::format("{}", r.users.size()),
                                                    tk::FontId::proportional(13), count_color);
    // Padding of 8, the emoji, a gap of 5, the count, padding of 8: an emoji 18 wide and a count 8
    // wide make 47, and the next chip starts 51 further on.
    const float cw = emoji->size().x + 8 + 5 + count->size().x + 8;
    const tk::Rect k = tk::Rect::from_min_size({x, y}, {cw, kChipHeight});
    // Keyed by message and emoji rather than by position, so a chip keeps its identity when one
    // before it goes away.
    const auto response = ui::clickable_area_text_id_text(ui, k, "react", id, r.emoji);
    // The alpha matches the scale, as premultiplied colours need: 0.16 * 255 is about 41, or 0x29,
    // and 0.5 gives 0x80.
    painter.rect_filled(k, 8.0f, mine ? scaled_color(p.link, 0.16, 0x29) : p.button);
    ui::paint_outline_rect(
        painter, k, 8.0f,
        mine ? scaled_color(p.link, 0.5, 0x80) : (response.hovered ? p.border_focus : p.border));
    painter.galley({x + 8, cy - emoji->size().y / 2}, emoji, p.text);
    painter.galley({x + 8 + emoji->size().x + 5, cy - count->size().y / 2}, count, count_color);
    // The text is built on hover only, since it looks up a name for up to eight users.
    if (response.hovered) richtext::hover_translated_fmt(response, reaction_tooltip(app, r));
    if (response.clicked()) requests.emplace_back(pane_request::React{r.emoji, message.id, !mine});
    x += cw + 4;
  }

  const tk::Rect b = tk::Rect::from_min_size({x, y}, {kAddReactionWidth, kChipHeight});
  const auto add = ui::clickable_area_text_id(ui, b, "react-add", id);
  painter.rect_filled(b, 8.0f, p.button);
  ui::paint_outline_rect(painter, b, 8.0f, add.hovered ? p.border_focus : p.border);
  ui::paint_icon(painter, ui::Icon::Smiley, tk::Rect::from_center_size(b.center(), {15, 15}), p.text_dim,
                 1.4f);
  richtext::hover_translated(add, "Add reaction");
  if (add.clicked()) requests.emplace_back(pane_request::ReactPicker{message.id, {x, y}});
}

}  // namespace chat
