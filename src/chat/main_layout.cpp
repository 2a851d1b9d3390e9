/*
 * Divides the window into regions and draws the signed-in screen from back to front: dots and top
 * bar, the card with its shadow, the panels, the contents of the columns and last the reconnect
 * pill. main_regions derives the rectangles from the app's state, the helpers share that one
 * result for the frame, and centre_view picks what fills the middle. To save paint, a shape
 * carries in `covered` the parts that opaque shapes above it hide, and the panels may even leave
 * their inside to the window's clear colour. Those lists must stay within what is really hidden,
 * and the order of painting must match them.
 */
#include "chat/main_layout.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "chat/call_view.hpp"
#include "chat/conversation_pane.hpp"
#include "chat/group_rail.hpp"
#include "chat/home_screen.hpp"
#include "chat/member_list.hpp"
#include "chat/sidebar.hpp"
#include "chat/top_bar.hpp"
#include "chat/user_bar.hpp"
#include "chat/voice_bar.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "toolkit/area.hpp"
#include "toolkit/scroll_area.hpp"
#include "ui/icons.hpp"
#include "ui/translated_text.hpp"
#include "ui/widget_key.hpp"
#include "ui/widgets.hpp"

namespace chat {

namespace {

constexpr float kCardRounding = 18.0f;
constexpr float kCardShadowOffset = 18.0f;
constexpr float kCardShadowBlur = 40.0f;
constexpr float kPanelRounding = 12.0f;
constexpr float kPillHeight = 30.0f;
constexpr float kPillTop = 14.0f;
// Half of kPillHeight, so the pill's ends are half circles.
constexpr float kPillRounding = 15.0f;
constexpr float kPillShadowOffset = 8.0f;
constexpr float kPillShadowBlur = 24.0f;

// Null when home or a direct message is selected, and also when the selected id is not among
// app.servers. The pointer leads into app.servers, so it must not be kept across code that may
// change that list; sidebar_list and member_panel copy the record for this reason.
const svc::Server* selected_group(const app::ChatApp& app) {
  if (app.selection.kind != app::Selection::Kind::Group) return nullptr;
  const auto it = std::ranges::find(app.servers, app.selection.id, &svc::Server::id);
  return it == app.servers.end() ? nullptr : &*it;
}

// What an opaque panel hides whole of the paint below it: the panel less its rounded corners and
// a margin for its soft edge.
tk::Rect hidden_by_panel(const tk::Rect& r) {
  // The corners are avoided by cutting the top and bottom alone, which leaves one band of nearly
  // full width: a panel of 100 by 200 at the origin gives x 2 to 98 and y 14 to 186.
  return tk::Rect({r.left() + 2, r.top() + kPanelRounding + 2},
                  {r.right() - 2, r.bottom() - kPanelRounding - 2});
}

std::vector<tk::Rect> hidden_by_panels(const MainRegions& m) {
  std::vector<tk::Rect> out;
  for (const tk::Rect* r : {&m.rail, &m.sidebar, &m.centre}) out.push_back(hidden_by_panel(*r));
  // The member panel counts just in frames that show it; otherwise the card would leave a hole
  // where no panel lies.
  if (m.members) out.push_back(hidden_by_panel(*m.members));
  return out;
}

// `bare`: where the window still shows what it was cleared to, the panels' colour, so the
// panel need not paint there.
void paint_panel(const tk::Painter& painter, const tk::Rect& r, const theme::Palette& p,
                 const std::vector<tk::Rect>& bare) {
  tk::RectShape panel{r, kPanelRounding, p.card, {}, 0.0f};
  // Limited to the panel's own inner band, so its rounded edge is painted even over bare ground.
  // With an empty list the panel is painted whole.
  for (const tk::Rect& b : bare) panel.covered.push_back(hidden_by_panel(r).intersect(b));
  painter.add(panel);
  ui::paint_outline_rect(painter, r, kPanelRounding, p.card_border);
}

// The same for the card, which is opaque too.
std::vector<tk::Rect> hidden_by_card(const MainRegions& m) {
  const tk::Rect& c = m.card;
  // Two overlapping bands form a cross that misses just the corners and the soft edge. For a card
  // of 1000 by 600 at the origin, the first is x 2 to 998, y 20 to 580, and the second x 20 to
  // 980, y 2 to 598.
  return {
      tk::Rect({c.left() + 2, c.top() + kCardRounding + 2}, {c.right() - 2, c.bottom() - kCardRounding - 2}),
      tk::Rect({c.left() + kCardRounding + 2, c.top() + 2}, {c.right() - kCardRounding - 2, c.bottom() - 2})};
}

void divider(const tk::Painter& painter, float left, float right, float y, const theme::Palette& p) {
  painter.line_segment({left, y}, {right, y}, tk::Stroke{1.0f, p.card_border});
}

void dotted_background(const tk::Painter& painter, const MainRegions& m, const tk::Rect& region,
                       const theme::Palette& p) {
  const float l = region.left(), t = region.top(), r = region.right(), b = region.bottom();
  const float below = t + kTopBarHeight;
  // Four strips that do not overlap, so no dot is drawn twice. The hole between them is the card's
  // rectangle in main_regions, so a change to the margins there has to be made here too.
  for (const tk::Rect& strip : {tk::Rect({l, t}, {r, below}), tk::Rect({l, below}, {l + kCardMargin, b}),
                                tk::Rect({r - kCardMargin, below}, {r, b}),
                                tk::Rect({l + kCardMargin, b - kCardMargin}, {r - kCardMargin, b})}) {
    // In a very small window a strip can have no area left.
    if (strip.is_positive()) ui::paint_dot_grid(painter, strip, p);
  }
  (void)m;
}

void sidebar_header(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const MainRegions& m) {
  const tk::Rect& s = m.sidebar;
  // The middle of the header, 26 below the inner top. The home view and the member panel use the
  // same height, so the titles and dividers of the three columns line up.
  const float hc = m.inner.top() + kColumnHeader / 2;
  divider(ui.painter(), s.left(), s.right(), m.inner.top() + kColumnHeader, p);
  if (const svc::Server* group = selected_group(app)) {
    const tk::Rect title({s.left() + 8, hc - 19}, {s.right() - 8, hc + 19});
    const tk::Response r = ui::clickable_area(ui, title, "srv-title");
    if (r.hovered) ui.painter().rect_filled(title, 10.0f, p.button);
    // The 46 is 10 before the name and 36 after it. In the 248 wide sidebar the title is 232 wide,
    // so the name ends at 196 at the latest and the arrow starts at 232 - 26 = 206.
    const ui::Galley name = ui::translated_truncated_galley(
        ui.ctx().fonts(), group->name, theme::font_medium(15), p.text, title.width() - 46);
    ui.painter().galley({title.left() + 10, hc - name->size().y / 2}, name, p.text);
    ui::paint_icon(ui.painter(), ui::Icon::ChevronDown,
                   tk::Rect::from_center_size({title.right() - 18, hc}, {16, 16}), p.text, 1.6f);
    if (r.clicked()) app.popup = ui::Popup{ui::Popup::GroupMenu{group->id}, title.left(), title.bottom() + 6};
    return;
  }
  richtext::layout_translated(ui.painter(), ui.ctx().fonts(), {s.left() + 18, hc}, tk::Align2{0.0f, 0.5f},
                              "Direct messages", theme::font_medium(15), p.text);
  const tk::Rect plus = tk::Rect::from_center_size({s.right() - 24, hc}, {28, 28});
  const tk::Response r =
      ui::icon_button(ui, plus, "new-dm", ui::Icon::Plus, p.text_dim, p.button, 8.0f, 15.0f);
  richtext::hover_translated(r, "New message");
  if (r.clicked()) {
    app.dialog = ui::Dialog(ui::Dialog::NewMessage{});
    // Forgets the last search, so the new dialog searches afresh instead of taking its query as
    // already done.
    app.last_user_search.clear();
  }
}

void sidebar_list(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const MainRegions& m) {
  const tk::Rect& list = m.sidebar_list;
  // One point is cut from the top and the bottom below, so a height of 2 or less leaves no room.
  // In a low window the height can even be negative, since the bars' heights are subtracted from
  // the column without a limit.
  if (!(list.height() > 2)) return;
  tk::Ui child = ui.child_ui(tk::Rect({list.left(), list.top() + 1}, {list.right(), list.bottom() - 1}),
                             tk::Direction::TopDown);
  // The group and the user id go in as copies, because the sidebar also gets the app itself and
  // may change the records while it draws.
  const svc::Server* found = selected_group(app);
  const std::optional<svc::Server> group = found ? std::optional(*found) : std::nullopt;
  const std::optional<std::int64_t> my_id = app.me ? std::optional(app.me->id) : std::nullopt;
  tk::ScrollArea(ui::WidgetKey("side-scroll").id()).auto_shrink(false).show(child, [&](tk::Ui& inner) {
    sidebar(inner, group, my_id, p, app, list);
  });
}

void home_view(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const MainRegions& m) {
  const tk::Rect& c = m.centre;
  const float hc = m.inner.top() + kColumnHeader / 2;
  divider(ui.painter(), c.left(), c.right(), m.inner.top() + kColumnHeader, p);
  ui::paint_icon(ui.painter(), ui::Icon::People, tk::Rect::from_center_size({c.left() + 25, hc}, {18, 18}),
                 p.text_faint, 1.5f);
  richtext::layout_translated(ui.painter(), ui.ctx().fonts(), {c.left() + 43, hc}, tk::Align2{0.0f, 0.5f},
                              "Home", theme::font_medium(15.5f), p.text);
  // Starts one point below the divider, so scrolled content does not cover the line.
  const tk::Rect body({c.left(), m.inner.top() + kColumnHeader + 1}, {c.right(), m.inner.bottom()});
  if (!body.is_positive()) return;
  tk::Ui child = ui.child_ui(body, tk::Direction::TopDown);
  // Without a user record the header is still drawn and the body stays empty.
  if (!app.me) return;
  // A copy, so the record stays intact if a click on the home screen changes app.me during the
  // call.
  const svc::User me = *app.me;
  tk::ScrollArea(ui::WidgetKey("home-scroll").id()).auto_shrink(false).show(child, [&](tk::Ui& inner) {
    home_screen(inner, p, app, c, me);
  });
}

void member_panel(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const MainRegions& m,
                  const std::vector<tk::Rect>& bare) {
  // The caller must have checked that m.members is set.
  const tk::Rect& panel = *m.members;
  paint_panel(ui.painter(), panel, p, bare);
  const svc::Server* group = selected_group(app);
  // The regions look at the kind of selection and not at whether the group is found, so the panel
  // can be there without a group; it then stays empty.
  if (!group) return;
  const float hc = m.inner.top() + kColumnHeader / 2;
  richtext::layout_translated_fmt(
      ui.painter(), ui.ctx().fonts(), {panel.left() + 16, hc}, tk::Align2{0.0f, 0.5f},
      fmt::format("Members \u2014 {}", group->members.size()), theme::font_medium(14), p.text);
  divider(ui.painter(), panel.left(), panel.right(), m.inner.top() + kColumnHeader, p);
  const tk::Rect body({panel.left(), m.inner.top() + 54}, {panel.right(), m.inner.bottom() - 1});
  if (!body.is_positive()) return;
  tk::Ui child = ui.child_ui(body, tk::Direction::TopDown);
  // Copies: a click below opens a popup, and the list must not hold on to the app's records.
  const svc::Server shown = *group;
  std::vector<svc::User> members;
  members.reserve(shown.members.size());
  for (const std::int64_t id : shown.members) members.push_back(app.user_display(id));
  // The list reports a click here, and the popup is opened after the list is done, when its
  // members are no longer being read.
  std::optional<ClickedMember> clicked;
  // Each group keeps its own scroll position.
  tk::ScrollArea(ui::WidgetKey("members", static_cast<std::uint64_t>(shown.id)).id())
      .auto_shrink(false)
      .show(child, [&](tk::Ui& inner) { member_list(inner, members, shown, p, clicked); });
  // The card opens to the left of the row, its right edge at the row's inner left edge.
  if (clicked) {
    ui::Popup card{ui::Popup::UserCard{clicked->user_id}};
    // The width depends on the kind of popup, so the card is built first and then placed. A row
    // anchor at 1000 and a card 300 wide put its left edge at 700.
    card.anchor_x = clicked->anchor.x - ui::popup_width(card);
    card.anchor_y = clicked->anchor.y;
    app.popup = std::move(card);
  }
}

void connection_pill(tk::Ui& ui, const theme::Palette& p, const MainRegions& m) {
  const ui::Galley text =
      ui::translated_galley(ui.ctx().fonts(), "Reconnecting\u2026", tk::FontId::proportional(13), p.text_dim);
  // The 45 is 31 before the text and 14 after it. The dot, centred at 18 with radius 4, also
  // starts 14 from its end, so a text 100 wide gives a pill of 145 with even margins.
  const float width = text->size().x + 45;
  const float mid = m.centre.center().x;
  // Centred on the centre column rather than on the window, but measured down from the card's top,
  // so it lies over the column's header.
  const tk::Rect pill({mid - width / 2, m.card.top() + kPillTop},
                      {mid + width / 2, m.card.top() + kPillTop + kPillHeight});
  ui.painter().shadow(pill.translate({0, kPillShadowOffset}), kPillRounding, p.shadow, kPillShadowBlur);
  ui.painter().rect_filled(pill, kPillRounding, p.button);
  ui::paint_outline_rect(ui.painter(), pill, kPillRounding, p.border);
  const float cy = pill.center().y;
  ui.painter().circle_filled({pill.left() + 18, cy}, 4.0f, p.accent);
  ui.painter().galley({pill.left() + 31, cy - text->size().y / 2}, text, p.text_dim);
}

}  // namespace

// The comparison is strict: an inner width of exactly 900 does not show the panel.
bool member_panel_shown(const app::ChatApp& app, const tk::Rect& inner) {
  return app.selection.kind == app::Selection::Kind::Group && app.show_members &&
         app.open_channel.has_value() && inner.width() > kMemberPanelMinInner;
}

// With an inner area from x 0 to 948 and the member panel shown, the rail takes 0 to 64, the
// sidebar 74 to 322, the centre 332 to 702 and the members 712 to 948. Without the panel the
// centre runs on to 948. The centre gets what the fixed columns leave, with no minimum.
MainRegions main_regions(const app::ChatApp& app, const tk::Rect& region) {
  MainRegions m;
  const float l = region.left(), t = region.top(), r = region.right(), b = region.bottom();
  m.top_bar = tk::Rect({l, t}, {r, t + kTopBarHeight});
  m.card = tk::Rect({l + kCardMargin, t + kTopBarHeight}, {r - kCardMargin, b - kCardMargin});
  m.inner = m.card.shrink(kCardInset);
  const tk::Rect& in = m.inner;
  m.rail = tk::Rect({in.left(), in.top()}, {in.left() + kRailWidth, in.bottom()});
  m.sidebar = tk::Rect({m.rail.right() + kColumnGap, in.top()},
                       {m.rail.right() + kColumnGap + kSidebarWidth, in.bottom()});
  float centre_right = in.right();
  if (member_panel_shown(app, in)) {
    m.members = tk::Rect({in.right() - kMemberPanelWidth, in.top()}, {in.right(), in.bottom()});
    centre_right = in.right() - kMemberPanelWidth - kColumnGap;
  }
  m.centre = tk::Rect({m.sidebar.right() + kColumnGap, in.top()}, {centre_right, in.bottom()});
  // A call makes room for the voice bar above the user bar: with the inner bottom at 700 the list
  // ends at 640, or at 584 during a call.
  const float list_bottom = in.bottom() - kUserBarHeight - (app.call_session ? kVoiceBarHeight : 0.0f);
  m.sidebar_list =
      tk::Rect({m.sidebar.left(), in.top() + kColumnHeader + 1}, {m.sidebar.right(), list_bottom});
  return m;
}

// The call is asked first, so it wins over an open conversation. A group or direct message
// selection without an open channel falls through to home.
CentreView centre_view(const app::ChatApp& app) {
  if (app.call_place_shown()) return CentreView::Call;
  if (app.selection.kind != app::Selection::Kind::Home && app.open_channel) return CentreView::Conversation;
  return CentreView::Home;
}

namespace {

// `cleared`: the window was cleared to the panels' colour.
void paint_main_layout(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const tk::Rect& region,
                       bool cleared) {
  // Worked out once, before the parts below handle their clicks, so a change they make to the app
  // moves the regions in the next frame.
  const MainRegions m = main_regions(app, region);
  const tk::Painter& painter = ui.painter();

  dotted_background(painter, m, region, p);
  top_bar(ui, p, app, m.top_bar);

  // The card and the panels are opaque: what they hide of the paint below them is left out.
  tk::RectShape shadow{
      m.card.translate({0, kCardShadowOffset}), kCardRounding, p.shadow, {}, kCardShadowBlur};
  // A see-through card would show the gap in its shadow, so the shadow is then painted whole. The
  // same goes for the card under the panels.
  if (p.raised.is_opaque()) shadow.covered = hidden_by_card(m);
  painter.add(shadow);
  tk::RectShape card{m.card, kCardRounding, p.raised, {}, 0.0f};
  if (p.card.is_opaque()) card.covered = hidden_by_panels(m);
  painter.add(card);
  ui::paint_outline_rect(painter, m.card, kCardRounding, p.border);
  // Below the panels nothing is painted but the edge of the card's shadow that the card itself
  // covers: inside what the shadow leaves out, the window keeps its clear colour.
  std::vector<tk::Rect> bare;
  // A point inside the sidebar is thus left out by the background, the shadow, the card and the
  // panel in turn. Whatever is newly painted between the clear and the panels must stay out of
  // these rectangles, or it would show through. If the card is not opaque the list is empty and
  // the panels paint themselves whole.
  if (cleared) bare = shadow.covered;
  for (const tk::Rect* r : {&m.rail, &m.sidebar, &m.centre}) paint_panel(painter, *r, p, bare);

  {
    tk::Ui rail =
        ui.child_ui(tk::Rect({m.rail.left(), m.rail.top() + 1}, {m.rail.right(), m.rail.bottom() - 1}),
                    tk::Direction::TopDown);
    // The rail is too narrow for a bar: one would cover the badges and the buttons' right edge.
    tk::ScrollArea(ui::WidgetKey("rail-scroll").id())
        .auto_shrink(false)
        .scroll_bar(false)
        .show(rail, [&](tk::Ui& inner) { group_rail(inner, app, m.rail.left(), p); });
  }
  // The contents come after the panels, which would otherwise be painted over them.
  sidebar_header(ui, p, app, m);
  user_bar(ui, p, app, m.sidebar);
  voice_bar(ui, p, app, m.sidebar);
  sidebar_list(ui, p, app, m);

  // Asked after the rail and the sidebar have run, so a selection they changed already counts in
  // this frame.
  switch (centre_view(app)) {
    case CentreView::Call: call_view(ui, p, app, m.centre, m.inner); break;
    case CentreView::Conversation:
      // centre_view gives Conversation just when open_channel is set, which the dereference below
      // needs.
      conversation_pane(app, ui,
                        tk::Rect({m.centre.left(), m.inner.top()}, {m.centre.right(), m.inner.bottom()}),
                        *app.open_channel);
      break;
    case CentreView::Home: home_view(ui, p, app, m); break;
  }
  if (m.members) member_panel(ui, p, app, m, bare);
  // Drawn last, so it lies above the centre's content in this layer.
  if (!app.live_connected) connection_pill(ui, p, m);
}

}  // namespace

void main_layout(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const tk::Rect& region) {
  // This entry does not know what the window was cleared to, so the panels are painted in full.
  paint_main_layout(ui, p, app, region, false);
}

void show_main_layout(app::ChatApp& app, tk::Context& ctx, const theme::Palette& palette) {
  const tk::Rect screen = ctx.screen_rect();
  // Cleared to the panels' colour, the largest surfaces need no paint of their own.
  const bool cleared = palette.card.is_opaque();
  // If the panels are not opaque, the clear colour is left alone and the panels are told to paint
  // themselves.
  if (cleared) ctx.set_clear_color(palette.card);
  tk::Area(tk::Id("central-panel"))
      .order(tk::Order::Background)
      .fixed_pos(screen.min)
      .fixed_size(screen.size())
      .show(ctx, [&](tk::Ui& ui) {
        tk::RectShape background{screen, 0.0f, palette.bg, {}, 0.0f};
        // Uses the same region as the call below, so the gap in the background lies exactly under
        // the card drawn there.
        if (palette.raised.is_opaque()) background.covered = hidden_by_card(main_regions(app, screen));
        ui.painter().add(background);
        paint_main_layout(ui, palette, app, screen, cleared);
      });
}

}  // namespace chat
