// The signed-out screens and the dialog host, drawn by the application's own frame over a
// ChatApp whose workers, tray and desktop do nothing.

#include <functional>
#include <memory>

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "scene.hpp"
#include "scene_app.hpp"
#include "theme/visuals.hpp"
#include "ui/dialog.hpp"

namespace screens {

namespace {

using Setup = std::function<void(app::ChatApp&)>;

// A ChatApp in the scene's language and theme with settings of its own, drawn by run_frame.
class AppRun : public SceneRun {
 public:
  // The setup runs last, so it can override anything set before it, and it has finished before the
  // first frame is drawn.
  AppRun(const Variant& v, Setup setup) {
    app::AppSetup s;
    s.process_id = 7;
    app_ = scene_app(v, "quorb-screens", std::move(s));
    // This must come before the setup call: the welcome-checking scene turns the flag back on
    // there, and the other scenes would otherwise depend on the value scene_app leaves behind.
    app_->checking_session = false;
    setup(*app_);
  }
  // The visuals are applied from the app's own dark_theme on every frame and before run_frame, so
  // the frame is drawn in the theme the app holds at that moment.
  void frame(SceneFrame& f) override {
    theme::apply_visuals(theme::Palette::of(app_->dark_theme), f.ctx);
    app_->run_frame(f.ctx);
  }

 private:
  std::unique_ptr<app::ChatApp> app_;
};

// Nothing is built here. The ChatApp is created only when start is called, and each call makes a
// new one, so runs for different variants share no state.
Scene app_scene(std::string name, std::string about, tk::Vec2 size, Setup setup, int frames = 6) {
  Scene s;
  s.name = std::move(name);
  s.about = std::move(about);
  s.size = size;
  s.frames = frames;
  // The closure owns the setup and hands a copy to each AppRun. Moving it out instead would leave
  // nothing for a second start.
  s.start = [setup = std::move(setup)](tk::Context&, const Variant& v) {
    return std::make_unique<AppRun>(v, setup);
  };
  return s;
}

// The account used on the e-mail check screens. The must_verify flag is what sets it apart from
// signed_in_user, which is built from it.
svc::User waiting_user() {
  svc::User u;
  u.id = 5;
  u.name = "Dana";
  u.handle = "dana";
  u.mail = "dana@example.com";
  u.must_verify = true;
  return u;
}

// Starts from waiting_user and clears must_verify, so name, handle and address stay the same in
// both states.
svc::User signed_in_user() {
  svc::User u = waiting_user();
  u.must_verify = false;
  return u;
}

}  // namespace

void add_welcome_scenes(std::vector<Scene>& out) {
  out.push_back(
      app_scene("welcome", "the welcome screen at the window's usual size", {1120, 760}, [](app::ChatApp& a) {
        a.guest_name = "Alex";
        a.guest_color = 3;
      }));
  // This and the next scene sit on either side of the layout switch. The window is 48 wider than
  // the column: 708 - 48 = 660, and two cards of 322 leave 16 between them. One point less, 707,
  // gives 659 and the stacked layout.
  out.push_back(app_scene("welcome-660",
                          "a column of 660: the cards side by side, 322 each, Create account tab", {708, 900},
                          [](app::ChatApp& a) { a.creating_account = true; }));
  out.push_back(
      app_scene("welcome-659", "a column of 659: the cards stacked", {707, 900}, [](app::ChatApp&) {}));
  out.push_back(app_scene("welcome-errors", "both cards with their error lines and typed fields", {1120, 900},
                          [](app::ChatApp& a) {
                            a.guest_name = "Alex";
                            a.guest_color = 8;
                            a.guest_error = "that name is taken";
                            a.account_email = "dana@example.com";
                            a.account_password = "secret";
                            a.account_error = "wrong email or password";
                          }));
  out.push_back(app_scene("welcome-signing-in", "a sign-in under way: both buttons disabled", {1120, 760},
                          [](app::ChatApp& a) {
                            a.guest_name = "Alex";
                            a.signing_in = true;
                          }));
  out.push_back(app_scene("welcome-checking", "the stored session being checked: the spinner only",
                          {640, 400}, [](app::ChatApp& a) { a.checking_session = true; }));
  out.push_back(app_scene("email-check", "the e-mail check screen with a partly typed code", {720, 520},
                          [](app::ChatApp& a) {
                            a.unverified_user = waiting_user();
                            a.email_check.code = "1234";
                          }));
  out.push_back(
      app_scene("email-check-error", "the e-mail check screen with an error running past the card",
                {720, 520}, [](app::ChatApp& a) {
                  a.unverified_user = waiting_user();
                  a.email_check.code = "123456";
                  a.email_check.error =
                      "that code is wrong or has expired — ask for a new one and try again with the "
                      "latest code from your inbox";
                }));
  // The sign-in event goes first so that the main window lies behind the dialog. The dialog is
  // assigned after it, so nothing the event handling does to that field can replace it.
  out.push_back(app_scene("dialog-check-email", "the check-your-email dialog: no Change email", {900, 640},
                          [](app::ChatApp& a) {
                            a.handle_event(svc::AppEvent::SignedIn{signed_in_user()}, true);
                            a.dialog = ui::Dialog(ui::Dialog::CheckEmail{});
                          }));
  const struct {
    const char* name;
    ui::Dialog dialog;
  } empty[] = {
      {"dialog-420", ui::Dialog(ui::Dialog::Confirm{})},
      {"dialog-380", ui::Dialog(ui::Dialog::Invitation{})},
      {"dialog-viewer", ui::Dialog(ui::Dialog::PictureViewer{})},
  };
  for (const auto& e : empty) {
    // The dialog is copied into the closure because the array is local to this function, while the
    // scene's setup runs after it has returned.
    out.push_back(app_scene(e.name, "an empty dialog of this width over the main window", {900, 560},
                            [dialog = e.dialog](app::ChatApp& a) {
                              a.handle_event(svc::AppEvent::SignedIn{signed_in_user()}, true);
                              a.dialog = dialog;
                            }));
  }
}

}  // namespace screens
