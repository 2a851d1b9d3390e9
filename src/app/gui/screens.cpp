/*
 * Chooses what fills the window from the sign-in state in ChatApp, and draws the open dialog. A
 * signed-in user gets the main layout; otherwise a central panel holds the email check for an
 * unverified user or the signed-out screen.
 */
#include "app/gui/screens.hpp"

#include <iterator>

#include "chat/main_layout.hpp"
#include "dialogs/settings_dialog.hpp"
#include "toolkit/area.hpp"
#include "ui/dialog_host.hpp"
#include "welcome/email_check_screen.hpp"
#include "welcome/welcome_screen.hpp"

namespace app {

void draw_screen(ChatApp& app, tk::Context& ctx, const theme::Palette& palette) {
  if (app.me) {
    chat::show_main_layout(app, ctx, palette);
    return;
  }
  tk::central_panel(ctx, palette.bg, 0.0f, [&](tk::Ui& ui) {
    if (app.unverified_user) {
      welcome::email_check_screen(ui, palette, app);
    } else {
      welcome::signed_out_screen(ui, palette, app);
    }
  });
}

void show_dialogs(ChatApp& app, tk::Ui& ui) {
  if (!app.dialog) return;
  const theme::Palette palette = theme::Palette::of(app.dark_theme);
  static constexpr const char* kTitles[] = {
      "Add a group",    "New message",   "Settings", "Group settings", "Invite",     "Create channel",
      "Rename channel", "Channel topic", "Confirm",  "Picture",        "Invitation", "Check your email"};
  // kTitles is indexed by the variant's position, so its order must follow Dialog::Kind; the
  // assertion catches a wrong count but not a wrong order.
  static_assert(std::size(kTitles) == std::variant_size_v<ui::Dialog::Kind>);
  const std::size_t kind = app.dialog->kind.index();
  if (ui::dialog_header(ui, palette, app.dialog, kTitles[kind])) return;
  // Checked again after the header, which is handed app.dialog: contents of another kind would not
  // match the title just drawn.
  if (!app.dialog || app.dialog->kind.index() != kind) return;
  if (app.dialog->as<ui::Dialog::CheckEmail>()) welcome::email_check_form(app, ui, false);
  if (app.dialog->as<ui::Dialog::Settings>()) dialogs::settings_dialog(app, ui);
}

}  // namespace app
