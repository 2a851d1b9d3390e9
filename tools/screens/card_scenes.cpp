// The emoji picker, the user card for each viewer (my own, in a direct conversation, the
// creator's, an admin's to an admin, a member's to the creator, a guest's), and the member panel's
// list with many members, only online, only offline and with Hebrew names.

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "chat/member_list.hpp"
#include "dialogs/emoji_picker.hpp"
#include "dialogs/user_card.hpp"
#include "scene.hpp"
#include "tests/support/idle_app.hpp"
#include "toolkit/scroll_area.hpp"
#include "ui/popup_host.hpp"
#include "ui/widget_key.hpp"

namespace screens {

namespace {

// Builds scenes of two popups and of the member list from made-up people. A popup scene starts by
// making a fresh app, with card_app placing the viewer and three others in one group, and hands it
// to a PopupRun, which opens the popup and draws it through popup_host in each frame. The member
// list scenes need no app: their users and group travel inside the drawing function.
// add_card_scenes appends them all to the caller's list, and the ids in its setups must match
// those given out by card_app.
svc::User person(std::int64_t id, std::string name, std::optional<bool> online, std::int64_t color,
                 bool guest = false) {
  svc::User u;
  u.id = id;
  u.name = std::move(name);
  // The handle follows from the id: 4 gives guest4004 for a guest, and 2 gives user2 for anyone
  // else.
  u.handle = guest ? fmt::format("guest{}", 4000 + id) : fmt::format("user{}", id);
  // Three states: online, offline, or no value when the presence isn't known, as for users 5 and 8
  // in the long list.
  u.online = online;
  u.color = color;
  u.guest = guest;
  return u;
}

// Who the card shows and how the viewer stands in the selected group.
struct CardSetup {
  // An id from card_app: 1 is the viewer, 2 and 3 are ordinary accounts, 4 is a guest.
  std::int64_t shown = 2;
  // By default the viewer is the creator; a scene that shows fewer rights must name another owner.
  std::int64_t owner = 1;
  std::vector<std::int64_t> admins = {};
  bool in_dm = false;
};

// The same four people serve every card scene. Only the owner, the admins and the selection vary,
// so the difference between two pictures comes from the viewer's standing and the person shown.
std::unique_ptr<app::ChatApp> card_app(const CardSetup& s) {
  auto a = support::idle_app_keeping_language("quorb-screens");
  const svc::User me = person(1, "Maya Cohen", true, 3);
  a->me = me;
  for (const auto& u : {me, person(2, "Noa Levi", true, 7), person(3, "Daniel Mizrahi", false, 1),
                        person(4, "Gal", true, 9, true)}) {
    a->users[u.id] = u;
  }
  svc::Server g;
  g.id = 10;
  g.name = "Chess club";
  g.owner_id = s.owner;
  g.admins = s.admins;
  g.members = {1, 2, 3, 4};
  g.channels = {svc::Channel{100, "text", "general", "", 0}};
  a->servers = {g};
  // The group is in servers either way, so a direct conversation differs only by what is selected.
  a->selection = s.in_dm ? app::Selection{app::Selection::Kind::Dm, 500}
                         : app::Selection{app::Selection::Kind::Group, 10};
  return a;
}

class PopupRun : public SceneRun {
 public:
  // The popup can't be opened yet: its anchor is relative to the scene's rectangle, which is known
  // only in frame.
  PopupRun(std::unique_ptr<app::ChatApp> app, ui::Popup::Kind kind, bool dark, tk::Vec2 anchor,
           std::optional<std::size_t> hovered_cell)
      : app_(std::move(app)), kind_(std::move(kind)), anchor_(anchor), hovered_(hovered_cell) {
    app_->dark_theme = dark;
  }
  void frame(SceneFrame& f) override {
    // Opens the popup in the first frame and again whenever it has been closed, so the later
    // frames still have one. For this kind_ is copied, not moved.
    if (!app_->popup) app_->popup = ui::Popup{kind_, f.rect.min.x + anchor_.x, f.rect.min.y + anchor_.y};
    draw_over_background(f, [](tk::Ui&) {});
    // The open popup's own kind picks the body; a kind other than these two would leave it empty.
    ui::popup_host(f.ctx, f.palette, app_->popup, [&](tk::Ui& ui, ui::Popup& open) {
      if (const auto* picker = open.as<ui::Popup::EmojiPicker>()) {
        dialogs::emoji_picker(*app_, ui, picker->message_id);
      } else if (const auto* card = open.as<ui::Popup::UserCard>()) {
        dialogs::user_card(*app_, ui, card->user_id);
      }
    });
    // Rest the pointer on one cell once the grid has its real place, to show its hover.
    if (hovered_ && f.index == 2) {
      // The key must equal the one the picker gives its cells. If no such widget has been placed,
      // the pointer stays where it is.
      if (const auto r = f.ctx.widget_rect(ui::WidgetKey("emoji", std::uint64_t{*hovered_}).id()))
        f.move(r->center());
    }
  }

 private:
  std::unique_ptr<app::ChatApp> app_;
  ui::Popup::Kind kind_;
  tk::Vec2 anchor_;
  std::optional<std::size_t> hovered_;
};

Scene card_scene(std::string name, std::string about, tk::Vec2 size, CardSetup setup) {
  Scene s;
  s.name = std::move(name);
  s.about = std::move(about);
  s.size = size;
  s.frames = 4;
  // The setup is captured by value because the scene starts after this function has returned. Each
  // start builds its own app, so the light and dark variants share no state.
  s.start = [setup](tk::Context&, const Variant& v) {
    return std::make_unique<PopupRun>(card_app(setup), ui::Popup::UserCard{setup.shown}, v.dark,
                                      tk::Vec2{24, 24}, std::nullopt);
  };
  return s;
}

Scene picker_scene() {
  Scene s;
  s.name = "emoji-picker";
  s.about = "Emoji picker: 90 emoji in 12 rows, one cell hovered";
  s.size = {380, 540};
  // The pointer moves in frame 2, counted from 0, which leaves frames 3 and 4 to draw the hover.
  s.frames = 5;
  s.start = [](tk::Context&, const Variant& v) {
    // Anchored as the composer's emoji button would be: the picker opens above it, to its left.
    return std::make_unique<PopupRun>(card_app({}), ui::Popup::EmojiPicker{}, v.dark, tk::Vec2{320, 520},
                                      std::size_t{13});
  };
  return s;
}

// The member panel's body at its width, in the panel's colours.
Scene members_scene(std::string name, std::string about, std::vector<svc::User> members, svc::Server group) {
  return ui_scene(std::move(name), std::move(about), {276, 560},
                  [members = std::move(members), group = std::move(group)](tk::Ui& ui, SceneFrame& f) {
                    // Leaves a margin of 20 on all sides: 20 + 236 + 20 = 276 across and 20 + 520
                    // + 20 = 560 down. The hover point below is counted from this corner: 118 is
                    // half the width, and 8 + 28 + 20 + 40 puts it 96 down.
                    const tk::Rect panel = tk::Rect::from_min_size(f.rect.min + tk::Vec2{20, 20}, {236, 520});
                    ui.painter().rect_filled(panel, 12, f.palette.card);
                    tk::Ui child = ui.child_ui(panel, tk::Direction::TopDown);
                    // Starts empty in each frame and is never read, so a click on a member has no
                    // effect in these scenes.
                    std::optional<chat::ClickedMember> clicked;
                    // A fixed id lets the scroll area find its state again in the next frame.
                    tk::ScrollArea(ui::WidgetKey("members", std::uint64_t{10}).id())
                        .auto_shrink(false)
                        .show(child, [&](tk::Ui& inner) {
                          chat::member_list(inner, members, group, f.palette, clicked);
                        });
                    // Hover the second row to show its fill and the ring that follows it.
                    if (f.index == 1) f.move(panel.min + tk::Vec2{118, 8 + 28 + 20 + 40});
                  });
}

}  // namespace

void add_card_scenes(std::vector<Scene>& out) {
  out.push_back(picker_scene());

  out.push_back(card_scene("usercard-self", "My own card: no buttons", {320, 220}, {.shown = 1}));
  // The viewer is still the group's creator by default, so it is the selection, not a lack of
  // rights, that leaves only Message.
  out.push_back(card_scene("usercard-dm", "Another's card in a direct conversation: only Message", {320, 260},
                           {.shown = 3, .in_dm = true}));
  out.push_back(card_scene("usercard-creator", "The creator's card to an admin: no group actions", {320, 260},
                           {.shown = 2, .owner = 2, .admins = {1}}));
  // Viewer and shown person are both admins while 2 is the creator; with the default owner the
  // viewer would have the creator's rights.
  out.push_back(card_scene("usercard-admin-to-admin", "An admin's card to an admin: only Remove as owner",
                           {320, 310}, {.shown = 3, .owner = 2, .admins = {1, 3}}));
  out.push_back(card_scene("usercard-member-to-creator",
                           "A member's card to the creator: owner, kick and ban", {320, 390},
                           {.shown = 3, .owner = 1}));
  out.push_back(card_scene("usercard-guest", "A guest's card: the guest tag beside the name", {320, 390},
                           {.shown = 4, .owner = 1}));

  svc::Server g;
  g.id = 10;
  g.owner_id = 1;
  // User 5 is an admin whose presence is unknown, so the list has to place a crown on such a row
  // too.
  g.admins = {1, 5};
  std::vector<svc::User> many = {
      person(1, "Maya Cohen", true, 3),
      person(2, "Noa Levi", true, 7),
      person(3, "Daniel Mizrahi", false, 1),
      person(4, "Gal", true, 9, true),
      person(5, "Omer Ben-David", std::nullopt, 5),
      person(6, "Alexandra Konstantinopolous-Whitfield", true, 11),
      person(7, "Yael", false, 2),
      person(8, "someone", std::nullopt, 0),
      person(9, "Tal Shapira", true, 4),
      person(10, "Guest 2231", false, 6, true),
      person(11, "Eitan", false, 8),
      person(12, "Rivka Azoulay", true, 10),
      person(13, "Itamar", false, 0),
  };
  out.push_back(
      members_scene("members-many", "Member list: both sections, crowns, guests, a cut name", many, g));
  std::vector<svc::User> online, offline;
  // Takes a copy, so the changes below leave many as it was for the scene above.
  for (auto u : many) {
    u.online = true;
    // Both lists get the first five people, ids 1 to 5. The user is copied in here before the next
    // line turns the same u offline.
    if (online.size() < 5) online.push_back(u);
    u.online = false;
    if (offline.size() < 5) offline.push_back(u);
  }
  out.push_back(
      members_scene("members-online", "Member list: everyone online, only the Online section", online, g));
  out.push_back(members_scene("members-offline",
                              "Member list: no one online, only Offline with the wider gap", offline, g));
  // Ids 1 and 5 are reused because g names them as admins, so the roles carry over to the Hebrew
  // names. The last name mixes both scripts in one row.
  std::vector<svc::User> hebrew = {
      person(1, "\u05de\u05d0\u05d9\u05d4 \u05db\u05d4\u05df", true, 3),
      person(2, "\u05e0\u05d5\u05e2\u05d4 \u05dc\u05d5\u05d9", true, 7),
      person(5, "\u05e2\u05d5\u05de\u05e8 \u05d1\u05df \u05d3\u05d5\u05d3", false, 5),
      person(4, "\u05d2\u05dc", true, 9, true),
      person(14,
             "\u05d0\u05dc\u05db\u05e1\u05e0\u05d3\u05e8\u05d4 "
             "\u05e7\u05d5\u05e0\u05e1\u05d8\u05e0\u05d8\u05d9\u05e0\u05d5\u05e4\u05d5\u05dc\u05d5\u05e1 "
             "\u05d5\u05d5\u05d9\u05d8\u05e4\u05d9\u05dc\u05d3",
             false, 11),
      person(15, "Dana \u05d3\u05e0\u05d4", false, 1),
  };
  out.push_back(members_scene("members-hebrew", "Member list with Hebrew names", hebrew, g));
}

}  // namespace screens
