// The popup menus for each role: group menus of the creator, an owner, a member and a class; the
// channel menus of a text and a voice channel; the account menus of an account, a guest and one
// with an update waiting; the language menu; the message menus of my message and another's.

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "dialogs/menus.hpp"
#include "scene.hpp"
#include "scene_app.hpp"
#include "tests/support/idle_app.hpp"
#include "ui/popup_host.hpp"

namespace screens {

namespace {

// The defaults describe user 1 as the creator of an ordinary group, signed in with a mail address
// and with no update waiting. Scenes override just the fields that differ.
struct Setup {
  std::int64_t owner = 1;
  std::vector<std::int64_t> admins = {};
  std::optional<std::string> special = std::nullopt;
  bool guest = false;
  bool staged = false;
  std::optional<std::string> mail = "maya@example.org";
};

std::unique_ptr<app::ChatApp> menu_app(const Setup& s) {
  auto a = support::idle_app_keeping_language("quorb-screens");
  svc::User me = scene_me(s.guest);
  // Being a guest wins over the mail field: a guest setup has no address even though the default
  // supplies one.
  me.mail = s.guest ? std::nullopt : s.mail;
  a->me = me;
  // Key 1 matches the default owner and the author of the sample message "mine", which is how the
  // menus can tell the user's own group and message from another's.
  a->users[1] = me;
  svc::Server g;
  g.id = 10;
  g.name = "Chess club";
  g.owner_id = s.owner;
  g.admins = s.admins;
  g.special = s.special;
  g.pin = "123456";
  g.invite = "k3Xp9";
  // The menus refer to these channels by id: ChannelMenu{100} opens on the text channel and
  // ChannelMenu{101} on the voice channel.
  svc::Channel text{100, "text", "general", "Openings and endgames", 0};
  svc::Channel voice{101, "voice", "Lounge", "", 1};
  g.channels = {text, voice};
  a->servers = {g};
  if (s.staged) a->staged_update = svc::StagedUpdate{"2026.11.02-0800", "/tmp/quorb-update"};
  return a;
}

// Shows one popup menu over an empty background. The run owns the app, and the open popup is kept
// in the app rather than in the run, so the menu code and the host work on the same state.
class MenuRun : public SceneRun {
 public:
  MenuRun(const Setup& s, ui::Popup::Kind kind, bool dark) : app_(menu_app(s)), kind_(std::move(kind)) {
    app_->dark_theme = dark;
  }
  void frame(SceneFrame& f) override {
    // Opens the menu on the first frame and again on a later frame if something has closed it, so
    // the popup is present whenever the host is called. The anchor lies 24 points in from the top
    // left corner of the scene.
    if (!app_->popup) app_->popup = ui::Popup{kind_, f.rect.min.x + 24, f.rect.min.y + 24};
    draw_over_background(f, [](tk::Ui&) {});
    // Called after the background, so that the menu is drawn over it. The callback passes the
    // popup on to menu_contents, which picks the entries from its kind and the app state.
    ui::popup_host(f.ctx, f.palette, app_->popup,
                   [&](tk::Ui& ui, ui::Popup& open) { dialogs::menu_contents(*app_, ui, open); });
  }

 private:
  std::unique_ptr<app::ChatApp> app_;
  ui::Popup::Kind kind_;
};

Scene menu_scene(std::string name, std::string about, tk::Vec2 size, Setup setup, ui::Popup::Kind kind) {
  Scene s;
  s.name = std::move(name);
  s.about = std::move(about);
  s.size = size;
  s.frames = 4;
  // Setup and kind are copied into the callable, since it runs after this function has returned.
  // The dark flag comes from the variant at start, so one scene serves both themes.
  s.start = [setup, kind](tk::Context&, const Variant& v) {
    return std::make_unique<MenuRun>(setup, kind, v.dark);
  };
  return s;
}

}  // namespace

void add_menu_scenes(std::vector<Scene>& out) {
  using P = ui::Popup;
  // Three messages derived by copying: "theirs" changes just the author of "mine", and "pictures"
  // is "theirs" with its text removed. Order matters, because a field set on "mine" after the
  // first copy would not carry over.
  svc::Message mine;
  mine.id = 7;
  mine.channel_id = 100;
  mine.author_id = 1;
  mine.content = "See you at **eight**";
  svc::Message theirs = mine;
  theirs.author_id = 2;
  svc::Message pictures = theirs;
  pictures.content.clear();

  out.push_back(
      menu_scene("menu-group-creator", "Group menu of its creator", {360, 380}, {}, P::GroupMenu{10}));
  // User 2 is the owner and user 1 is listed in admins, which separates an owner by appointment
  // from the creator.
  out.push_back(menu_scene("menu-group-owner", "Group menu of an owner who is not the creator", {360, 380},
                           {.owner = 2, .admins = {1}}, P::GroupMenu{10}));
  out.push_back(
      menu_scene("menu-group-member", "Group menu of a member", {360, 300}, {.owner = 2}, P::GroupMenu{10}));
  // Same membership as the scene above; the special value "class" is the one difference between
  // the two setups.
  out.push_back(menu_scene("menu-group-class", "Group menu of a class: no leave or delete entry", {360, 300},
                           {.owner = 2, .special = "class"}, P::GroupMenu{10}));
  out.push_back(
      menu_scene("menu-channel-text", "Channel menu of a text channel", {300, 220}, {}, P::ChannelMenu{100}));
  out.push_back(menu_scene("menu-channel-voice", "Channel menu of a voice channel", {300, 180}, {},
                           P::ChannelMenu{101}));
  out.push_back(menu_scene("menu-account", "Account menu", {300, 420}, {}, P::AccountMenu{}));
  out.push_back(menu_scene("menu-account-guest", "Account menu of a guest: no sign-out", {300, 380},
                           {.guest = true}, P::AccountMenu{}));
  out.push_back(menu_scene("menu-account-update", "Account menu with an update staged", {300, 420},
                           {.staged = true}, P::AccountMenu{}));
  out.push_back(menu_scene("menu-language", "Language menu", {220, 140}, {}, P::LanguageMenu{}));
  out.push_back(menu_scene("menu-message-mine", "Message menu of my own message", {300, 300}, {},
                           P::MessageMenu{mine}));
  // The owner is set to 2 so that the signed-in user is a plain member. The next scene keeps the
  // default owner 1, and so shows another's message with the creator's rights.
  out.push_back(menu_scene("menu-message-member", "Message menu of another's message, as a member",
                           {300, 220}, {.owner = 2}, P::MessageMenu{theirs}));
  out.push_back(menu_scene("menu-message-pictures", "Message menu of pictures only, as the creator",
                           {300, 260}, {}, P::MessageMenu{pictures}));
}

}  // namespace screens
