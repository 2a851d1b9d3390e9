/*
 * Chooses the screen for the state of the account and fills the dialog frame with the open
 * dialog's contents. The frame calls the two parts separately, the screen first, and both work on
 * state held in the application object. An open dialog is a variant whose index picks the title
 * and whose type picks the body. Because the header or a body can close or replace the dialog
 * while it runs, the dispatch looks again at what is open after each step.
 */
#include "shell/screens.hpp"

#include <iterator>

#include "chat/main_layout.hpp"
#include "dialogs/add_group_dialog.hpp"
#include "dialogs/channel_dialogs.hpp"
#include "dialogs/confirm_dialog.hpp"
#include "dialogs/group_settings_dialog.hpp"
#include "dialogs/invitation_dialog.hpp"
#include "dialogs/invite_dialog.hpp"
#include "dialogs/new_message_dialog.hpp"
#include "dialogs/picture_viewer.hpp"
#include "dialogs/settings_dialog.hpp"
#include "images/picture_cache.hpp"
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
  // Kinds whose header depends on their group draw it themselves.
  if (app.dialog->as<ui::Dialog::GroupSettings>()) return dialogs::group_settings_dialog(app, ui);
  if (app.dialog->as<ui::Dialog::Invite>()) return dialogs::invite_dialog(app, ui);
  const theme::Palette palette = theme::Palette::of(app.dark_theme);
  // Indexed by the variant's index, so the order must match the alternatives of ui::Dialog::Kind.
  // The assertion below catches a missing title but not two that are swapped. "Group settings" and
  // "Invite" only hold their places, since those kinds have returned already.
  static constexpr const char* kTitles[] = {
      "Add a group",    "New message",   "Settings", "Group settings", "Invite",     "Create channel",
      "Rename channel", "Channel topic", "Confirm",  "Picture",        "Invitation", "Check your email"};
  static_assert(std::size(kTitles) == std::variant_size_v<ui::Dialog::Kind>);
  const std::size_t kind = app.dialog->kind.index();
  // Some kinds carry their title; the header may close the dialog, so it gets a copy.
  std::string title = kTitles[kind];
  if (const auto* confirm = app.dialog->as<ui::Dialog::Confirm>()) title = confirm->title;
  if (const auto* viewer = app.dialog->as<ui::Dialog::PictureViewer>()) title = viewer->title;
  if (const auto* invitation = app.dialog->as<ui::Dialog::Invitation>())
    title = invitation->call ? "Join the call?" : "You've been invited";
  if (ui::dialog_header(ui, palette, app.dialog, title)) return;
  // The header may have closed the dialog or put another kind in its place. The title on screen
  // would not fit a new kind, so its body waits for the next frame.
  if (!app.dialog || app.dialog->kind.index() != kind) return;
  // Each body may close the dialog, so every line asks again whether its kind is open.
  if (ui::open_dialog_as<ui::Dialog::CheckEmail>(app.dialog)) welcome::email_check_form(app, ui, false);
  if (ui::open_dialog_as<ui::Dialog::AddGroup>(app.dialog)) dialogs::add_group_dialog(app, ui, palette);
  if (ui::open_dialog_as<ui::Dialog::NewMessage>(app.dialog)) dialogs::new_message_dialog(app, ui, palette);
  if (ui::open_dialog_as<ui::Dialog::CreateChannel>(app.dialog))
    dialogs::create_channel_dialog(app, ui, palette);
  // Two kinds share this body, so it is reached when either is open.
  if (ui::open_dialog_as<ui::Dialog::RenameChannel>(app.dialog) ||
      ui::open_dialog_as<ui::Dialog::ChannelTopic>(app.dialog))
    dialogs::channel_text_dialog(app, ui, palette);
  if (ui::open_dialog_as<ui::Dialog::Confirm>(app.dialog)) dialogs::confirm_dialog(app, ui, palette);
  if (ui::open_dialog_as<ui::Dialog::PictureViewer>(app.dialog))
    dialogs::picture_viewer_dialog(app, ui, palette, images::picture_cache());
  if (ui::open_dialog_as<ui::Dialog::Invitation>(app.dialog)) dialogs::invitation_dialog(app, ui, palette);
  if (ui::open_dialog_as<ui::Dialog::Settings>(app.dialog)) dialogs::settings_dialog(app, ui);
}

}  // namespace app
