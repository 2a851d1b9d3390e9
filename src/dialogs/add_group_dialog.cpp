/*
 * Shows the two-tab form for making or joining a group and starts the matching request.
 * add_group_dialog fetches the open form, lets the tab strip change form->tab, then draws one tab.
 * The tabs keep separate text fields but share one error and one busy flag, so a pending create
 * also blocks a join. new_group_name and join_code turn the typed text into what is sent.
 */
#include "dialogs/add_group_dialog.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "dialogs/menus.hpp"
#include "service/base_url.hpp"
#include "theme/fonts.hpp"
#include "ui/dialog_host.hpp"
#include "ui/icons.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"
#include "unicode/utf8.hpp"

namespace dialogs {

namespace {

struct GroupType {
  const char* title;
  const char* description;
  ui::Icon icon;
};

// Indexed by the call_group flag.
constexpr std::array<GroupType, 2> kGroupTypes = {{
    {"Text & voice", "Chat channels plus a voice channel.", ui::Icon::Hash},
    {"Calls only", "Just a call (it runs on the website). Deleted after 5 minutes with no one in it.",
     ui::Icon::Phone},
}};

// Gives an empty string without a signed-in record, so the default group name is then filled with
// an empty name.
std::string my_name(const app::ChatApp& app) {
  return app.me ? app.me->name : std::string();
}

void group_type_cards(tk::Ui& ui, const theme::Palette& p, ui::Dialog::AddGroup& form) {
  const float width = ui.available_width();
  const tk::Rect row = ui.allocate_space({width, kGroupTypeRowHeight});
  // Two equal cards share the width left after the gap: 410 gives cards of 200, the second
  // starting 210 from the row's left edge.
  const float card_w = (width - kGroupTypeGap) / 2.0f;
  tk::Fonts& fonts = ui.ctx().fonts();
  for (std::size_t i = 0; i < kGroupTypes.size(); ++i) {
    const GroupType& type = kGroupTypes[i];
    const tk::Rect card = tk::Rect::from_min_size(
        {row.min.x + static_cast<float>(i) * (card_w + kGroupTypeGap), row.min.y}, {card_w, row.height()});
    const tk::Response r = ui::clickable_area_text_id(ui, card, "kind", i);
    // Card 0 is chosen while call_group is false, card 1 while it is true. This is read before the
    // click below, so a newly picked card gets its outline on the next frame.
    const bool chosen = form.call_group == (i == 1);
    ui.painter().rect_filled(card, 12.0f, p.card);
    ui::paint_outline_rect(ui.painter(), card, 12.0f,
                           chosen ? p.text : (r.hovered ? p.border_focus : p.card_border));
    ui::paint_icon(ui.painter(), type.icon,
                   tk::Rect::from_min_size({card.min.x + 12.0f, card.min.y + 12.0f}, {16.0f, 16.0f}), p.text,
                   1.5f);
    const ui::Galley title = ui::translated_galley(fonts, type.title, theme::font_medium(14), p.text);
    ui.painter().galley({card.min.x + 36.0f, card.min.y + 20.0f - title->size().y / 2.0f}, title, p.text);
    const ui::Galley about = ui::translated_bidi_galley(fonts, type.description, tk::FontId::proportional(12),
                                                        p.text_dim, card_w - 24.0f);
    ui.painter().galley({card.min.x + 12.0f, card.min.y + 36.0f}, about, p.text_dim);
    if (r.clicked()) form.call_group = i == 1;
  }
}

void create_tab(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p, ui::Dialog::AddGroup& form) {
  ui::field_caption(ui, p, "Group type");
  group_type_cards(ui, p, form);
  ui.add_space(12.0f);
  ui::field_caption(ui, p, "Group name");
  // The same pattern and name as the fallback in new_group_name, so the hint in an empty field is
  // the name that will be sent. Change the two together.
  const std::string hint = fill_in("{}'s group", my_name(app));
  const tk::TextEditOutput field = ui::text_field_row(ui, p, form.name, hint, "add-name", false);
  ui::dialog_error_line(ui, p, form.error);
  ui.add_space(16.0f);
  const bool clicked = ui::action_button_row(ui, p, "add-go", "Create group", !form.busy);
  // busy is tested again here because Enter in the field is a second way to submit, apart from the
  // button. Setting it before the request keeps later frames from sending another while it stays
  // set.
  if ((clicked || ui::field_submitted(ui.ctx(), field)) && !form.busy) {
    form.busy = true;
    form.error.clear();
    // Left unset for a text and voice group; only a calls-only group names its kind.
    std::optional<std::string> kind;
    if (form.call_group) kind = "call";
    app.start_create_group(new_group_name(form.name, my_name(app)), std::move(kind));
  }
}

void join_tab(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p, ui::Dialog::AddGroup& form) {
  ui::field_caption(ui, p, "Group invite number or link");
  const std::string hint =
      std::string("123 456 or ") + svc::kBuiltInBaseUrl + "/invite/" + kInviteExampleCode;
  const tk::TextEditOutput field = ui::text_field_row(ui, p, form.code, hint, "add-code", false);
  ui::dialog_error_line(ui, p, form.error);
  ui.add_space(16.0f);
  const bool clicked = ui::action_button_row(ui, p, "add-go", "Join group", !form.busy);
  if ((clicked || ui::field_submitted(ui.ctx(), field)) && !form.busy) {
    std::string code = join_code(form.code);
    // Leaves before busy is set, so input with nothing to send keeps the form usable and any shown
    // error in place.
    if (code.empty()) return;
    form.busy = true;
    form.error.clear();
    app.start_join_by_invite(std::move(code));
  }
}

}  // namespace

std::string new_group_name(std::string_view typed, std::string_view my_name) {
  const std::string_view name = utf8::trim_white_space(typed);
  if (!name.empty()) return std::string(name);
  return fill_in("{}'s group", my_name);
}

// " 123 456 " gives "123456", and a link ending in "/invite/abcd2345" gives "abcd2345", which has
// letters and so is returned as it stands. A link ending in "/" leaves an empty part; all_of is
// true for it, and the digit loop returns an empty string. The number of digits isn't checked
// here.
std::string join_code(std::string_view typed) {
  std::string_view part = utf8::trim_white_space(typed);
  if (const auto slash = part.rfind('/'); slash != std::string_view::npos) part.remove_prefix(slash + 1);
  const bool number =
      std::ranges::all_of(part, [](char c) { return (c >= '0' && c <= '9') || c == ' ' || c == '-'; });
  if (!number) return std::string(part);
  std::string digits;
  for (const char c : part) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

void add_group_dialog(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p) {
  auto* form = ui::open_dialog_as<ui::Dialog::AddGroup>(app.dialog);
  if (!form) return;
  const float width = ui.available_width();
  const tk::Rect tabs = ui.allocate_space({width, 42.0f});
  if (const auto chosen = ui::segmented_tabs(ui, tabs, "add-tabs", "Create", "Join", form->tab, p)) {
    form->tab = static_cast<std::uint8_t>(*chosen);
    // The error belongs to the tab being left, and both tabs draw the same field, so it would
    // otherwise show under the other form.
    form->error.clear();
  }
  ui.add_space(14.0f);
  if (form->tab == 0) {
    create_tab(app, ui, p, *form);
  } else {
    join_tab(app, ui, p, *form);
  }
}

}  // namespace dialogs
