// The settings dialog over the main window, in each tab and mode, for a guest and for an
// account, drawn by the application's own frame over a ChatApp whose workers do nothing.

#include <functional>
#include <memory>

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "dialogs/menus.hpp"
#include "scene.hpp"
#include "scene_app.hpp"
#include "theme/visuals.hpp"
#include "ui/dialog.hpp"

namespace screens {

namespace {

using Setup = std::function<void(app::ChatApp&, ui::SettingsForm&)>;

// Drives the application's whole frame instead of a single widget: the constructor brings the app
// to the wanted state, and each frame then just runs it. The order is sign in, open the dialog,
// adjust the form, since each step works on what the one before it left.
class SettingsRun : public SceneRun {
 public:
  SettingsRun(const Variant& v, const svc::User& me, int tab, const Setup& setup) {
    app::AppSetup s;
    s.process_id = 7;
    app_ = scene_app(v, "quorb-screens-settings", std::move(s));
    app_->handle_event(svc::AppEvent::SignedIn{me}, true);
    dialogs::open_settings(*app_, tab);
    // The form lives inside the open dialog, so it can be changed only after open_settings. If the
    // open dialog is not the settings one, setup is skipped and the scene is drawn without its
    // changes.
    if (auto* open = ui::open_dialog_as<ui::Dialog::Settings>(app_->dialog)) setup(*app_, open->form);
  }
  void frame(SceneFrame& f) override {
    // Applied before run_frame so that this frame already uses the variant's colours.
    theme::apply_visuals(theme::Palette::of(app_->dark_theme), f.ctx);
    app_->run_frame(f.ctx);
  }

 private:
  std::unique_ptr<app::ChatApp> app_;
};

// Has a mail address and is verified, the opposite of guest(), which leaves the address unset and
// sets the guest flag.
svc::User account() {
  svc::User u;
  u.id = 5;
  u.name = "Dana Cohen";
  u.handle = "dana";
  u.color = 6;
  u.mail = "dana@example.com";
  u.verified = true;
  return u;
}

svc::User guest() {
  svc::User u;
  u.id = 6;
  u.name = "Guest 4821";
  u.handle = "guest4821";
  u.color = 2;
  u.guest = true;
  return u;
}

// The default setup is a function that does nothing rather than an empty std::function, because
// the run calls it unconditionally and calling an empty one throws.
Scene settings_scene(
    std::string name, std::string about, svc::User me, int tab,
    Setup setup = [](app::ChatApp&, ui::SettingsForm&) {}) {
  Scene s;
  s.name = std::move(name);
  s.about = std::move(about);
  s.size = {900, 760};
  s.frames = 6;
  // Called once per variant, so me and setup are kept here and handed over by const reference;
  // setup must give the same result each time it runs.
  s.start = [me = std::move(me), tab, setup = std::move(setup)](tk::Context&, const Variant& v) {
    return std::make_unique<SettingsRun>(v, me, tab, setup);
  };
  return s;
}

}  // namespace

void add_settings_scenes(std::vector<Scene>& out) {
  // The last argument is the tab: in these scenes 0 is the profile, 1 the account form and 2 the
  // notifications.
  out.push_back(settings_scene("settings-profile", "an account's profile: e-mail note, Sign out and Save",
                               account(), 0));
  out.push_back(
      settings_scene("settings-profile-guest", "a guest's profile: no e-mail note, no Sign out", guest(), 0));
  out.push_back(settings_scene("settings-profile-refused",
                               "a blank name previewed as ?, a refused save on the error line", account(), 0,
                               [](app::ChatApp&, ui::SettingsForm& f) {
                                 // Three spaces make a name that is not empty but is blank. The
                                 // error line is written straight into the form; no save is
                                 // attempted.
                                 f.name = "   ";
                                 f.handle = "x";
                                 f.color = 9;
                                 f.error = "username: 3\u201320 letters, numbers or _";
                               }));
  // The flag is set by hand, so the state holds for every frame with no real save to end it.
  out.push_back(settings_scene("settings-profile-busy", "a save under way: Save disabled", account(), 0,
                               [](app::ChatApp&, ui::SettingsForm& f) { f.busy = true; }));
  out.push_back(settings_scene("settings-account-create",
                               "a guest's account form, Create account with the keep-guest box", guest(), 1,
                               [](app::ChatApp&, ui::SettingsForm& f) {
                                 f.email = "dana@example.com";
                                 f.password = "secret-pw";
                               }));
  out.push_back(settings_scene("settings-account-sign-in",
                               "a guest's account form, Sign in: no hint, no box, an error", guest(), 1,
                               [](app::ChatApp&, ui::SettingsForm& f) {
                                 // Switches the form from creating an account to signing in; the
                                 // scene before it leaves this field as the dialog opened it.
                                 f.create_account = false;
                                 f.email = "dana@example.com";
                                 f.error = "wrong email or password";
                               }));
  out.push_back(
      settings_scene("settings-account", "an account: Signed in as its address, and Sign out", account(), 1));
  out.push_back(settings_scene(
      "settings-account-no-mail", "an account without mail: Signed in as @handle",
      [] {
        // Built in place by a lambda called at once: a copy of the usual account with only the
        // address removed, so the other fields stay equal to those of the scene above.
        svc::User u = account();
        u.mail.reset();
        return u;
      }(),
      1));
  // This setup changes the app and not the form, which is why Setup receives both.
  out.push_back(settings_scene("settings-notifications", "the notification rows, the sound turned off",
                               account(), 2, [](app::ChatApp& a, ui::SettingsForm&) { a.sound_on = false; }));
}

}  // namespace screens
