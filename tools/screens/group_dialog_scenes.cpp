// The group settings and invite dialogs over the main window, drawn by the application's own
// frame: the creator's and another owner's settings, a group of one, a refused save; the
// invite dialog with its friend list in every state, without a number, and of a call group.

#include <functional>
#include <memory>

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "dialogs/group_settings_dialog.hpp"
#include "scene.hpp"
#include "scene_app.hpp"
#include "theme/visuals.hpp"
#include "ui/dialog.hpp"

namespace screens {

namespace {

using Setup = std::function<void(app::ChatApp&)>;

// Draws the group dialogs by running a whole app frame over a fixed, signed-in state. A scene's
// start callback builds a run, which creates an app, fills it with the same people and one group,
// and then lets the scene's setup callback change that state and open a dialog. After that, frame
// does nothing but apply the theme and run the app. The callbacks reach the group through chess
// and, apart from the refused save, change it before the dialog opens, so that the dialog starts
// from the changed group.
constexpr std::int64_t kGroup = 10;

class GroupDialogRun : public SceneRun {
 public:
  // The order matters: fill puts the group into the app, and setup may reach for it at once
  // through chess, which needs a server in the list. The setup reference is used only during
  // construction, so the run doesn't keep it.
  GroupDialogRun(const Variant& v, const Setup& setup) {
    app::AppSetup s;
    s.process_id = 7;
    app_ = scene_app(v, "quorb-screens", std::move(s));
    app_->checking_session = false;
    fill(*app_);
    setup(*app_);
  }
  void frame(SceneFrame& f) override {
    // The palette follows the app's own dark_theme flag on each frame, not the palette carried by
    // the scene frame.
    theme::apply_visuals(theme::Palette::of(app_->dark_theme), f.ctx);
    app_->run_frame(f.ctx);
  }

 private:
  static svc::User person(std::int64_t id, std::string name, std::string handle, std::int64_t color,
                          bool online) {
    svc::User u;
    u.id = id;
    u.name = std::move(name);
    u.handle = std::move(handle);
    u.color = color;
    u.online = online;
    return u;
  }
  // Maya in Chess club with Dana (another owner), Omer and a member whose name runs long;
  // Avi, Noa and Lior are known from elsewhere.
  static void fill(app::ChatApp& a) {
    // Id 1 is the signed-in user and also the group's owner_id below, so the viewer is the creator
    // unless a setup changes the owner.
    a.handle_event(svc::AppEvent::SignedIn{person(1, "Maya Cohen", "maya", 3, true)}, true);
    for (auto u : {person(2, "Dana Levi", "dana", 5, true), person(3, "Omer", "omer", 8, false),
                   person(4, "Alexandra Konstantinopoulou-Ramírez de la Vega", "alexandra", 1, true),
                   person(5, "Avi", "avi", 9, true), person(6, "Noa Ben-David", "noa", 2, false),
                   person(7, "Lior", "lior", 11, false)})
      a.users[u.id] = u;
    svc::Server g;
    g.id = kGroup;
    g.name = "Chess club";
    g.color = 4;
    // One person per role: 1 is the creator, 2 another owner, 3 and 4 plain members. The setups
    // below move the viewer between roles by rewriting these fields.
    g.owner_id = 1;
    g.admins = {2};
    g.members = {1, 2, 3, 4};
    g.pin = "482913";
    g.invite = "k3Xp9aQ";
    g.channels = {svc::Channel{100, "text", "general", "Openings and endgames", 0},
                  svc::Channel{101, "voice", "Lounge", "", 1}};
    // Replaces the whole list, which keeps this group at the front, where chess looks for it. It
    // has to be in the list before it is selected by id.
    a.servers = {g};
    a.select_server(kGroup, false, 0);
  }

  std::unique_ptr<app::ChatApp> app_;
};

// The setup is stored by value in the start callback and only read there, so the same scene can be
// started once per variant, each time with a new app.
Scene dialog_scene(std::string name, std::string about, Setup setup) {
  Scene s;
  s.name = std::move(name);
  s.about = std::move(about);
  s.size = {1120, 860};
  s.frames = 6;
  s.start = [setup = std::move(setup)](tk::Context&, const Variant& v) {
    return std::make_unique<GroupDialogRun>(v, setup);
  };
  return s;
}

// The reference points into a.servers, so it holds only until that list is replaced or grows, and
// the list must not be empty.
svc::Server& chess(app::ChatApp& a) {
  return a.servers.front();
}

}  // namespace

void add_group_dialog_scenes(std::vector<Scene>& out) {
  out.push_back(dialog_scene("group-settings-creator",
                             "the creator's group settings: every button, the tags, the danger zone",
                             [](app::ChatApp& a) { dialogs::open_group_settings(a, chess(a)); }));
  out.push_back(dialog_scene("group-settings-owner",
                             "another owner's view: only Remove owner on owners, no danger zone",
                             [](app::ChatApp& a) {
                               // The viewer, id 1, turns from creator into one of two further
                               // owners, next to 3. Id 2 becomes the creator and id 4 stays a
                               // plain member, so one list shows all three roles.
                               chess(a).owner_id = 2;
                               chess(a).admins = {1, 3};
                               dialogs::open_group_settings(a, chess(a));
                             }));
  out.push_back(dialog_scene("group-settings-alone", "a group of one: the hint instead of the list",
                             [](app::ChatApp& a) {
                               chess(a).members = {1};
                               dialogs::open_group_settings(a, chess(a));
                             }));
  out.push_back(dialog_scene("group-settings-error", "a refused save: the error line, the form kept",
                             [](app::ChatApp& a) {
                               // The form lives inside a.dialog, so here the dialog has to open
                               // first. No save is sent: the rejected values and the error text
                               // are written straight into the form.
                               dialogs::open_group_settings(a, chess(a));
                               auto* form = a.dialog->as<ui::Dialog::GroupSettings>();
                               // 51 characters, so it really is over the limit of 40 that the
                               // error line names.
                               form->name = "Chess club of the northern district and its friends";
                               form->color = 9;
                               form->error = "a group name can't be longer than 40 characters";
                             }));
  out.push_back(dialog_scene("invite-owner", "the number, the link, invitations pending and sent, the reset",
                             [](app::ChatApp& a) {
                               // Each entry pairs the group with a person: 6 is pending and 7 is
                               // sent, while 5 has no entry and can still be invited. Ids 2 to 4
                               // are members already.
                               a.friend_invites_pending.insert({kGroup, 6});
                               a.friend_invites_sent.insert({kGroup, 7});
                               a.dialog = ui::Dialog{ui::Dialog::Invite{kGroup}};
                             }));
  out.push_back(dialog_scene("invite-member-no-number",
                             "a member's view of a group without a number, everyone already in it",
                             [](app::ChatApp& a) {
                               // With another creator and no further owners, the viewer is left as
                               // a plain member. The member list then takes in all seven known
                               // ids, so nobody remains to be invited.
                               chess(a).owner_id = 2;
                               chess(a).admins = {};
                               chess(a).pin.clear();
                               chess(a).members = {1, 2, 3, 4, 5, 6, 7};
                               a.dialog = ui::Dialog{ui::Dialog::Invite{kGroup}};
                             }));
  out.push_back(dialog_scene("invite-call", "a call group's invitation text", [](app::ChatApp& a) {
    // Number, link and members stay as fill set them, so what differs from a normal group comes
    // from the special kind and the name.
    chess(a).special = "call";
    chess(a).name = "Call with Dana";
    a.dialog = ui::Dialog{ui::Dialog::Invite{kGroup}};
  }));
}

}  // namespace screens
