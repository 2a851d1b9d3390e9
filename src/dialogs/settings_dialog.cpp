/*
 * Draws the body of the open Settings dialog afresh each frame: the tab strip, then the one tab
 * that form.tab names. The tabs edit the form in place, and it lives inside app.dialog, so typed
 * values, the error line and the busy flag outlast the frame. Requests go out through
 * submit_profile and submit_account, which share the busy flag so that one runs at a time. A
 * sign-out click is passed up as a bool and acted on after everything else, because it destroys
 * the form the other code refers to.
 */
#include "dialogs/settings_dialog.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>


#include "app/settings.hpp"
#include "dialogs/menus.hpp"
#include "richtext/translated_display.hpp"
#include "service/picture_target.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "ui/avatars.hpp"
#include "ui/dialog_host.hpp"
#include "ui/icons.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"
#include "unicode/utf8.hpp"

namespace dialogs {

namespace {

constexpr float kTabsRounding = 12.0f;
// The inset on both sides and the two gaps between three cells add up to 2 * 4 + 2 * 4 = 16, which
// settings_tabs subtracts as a literal; change these values and that number together.
constexpr float kTabsInset = 4.0f;
constexpr float kTabsGap = 4.0f;
constexpr float kCellRounding = 9.0f;
constexpr float kAfterTabs = 16.0f;
constexpr float kSignOutRounding = 10.0f;
// With a size of 14 the icon spans 11 to 25 from the button's left edge, which leaves 7 before the
// label at 32.
constexpr float kSignOutIconCentre = 18.0f;
constexpr float kSignOutIconSize = 14.0f;
constexpr float kSignOutLabelLeft = 32.0f;
// Added to the label's width: 32 on its left (kSignOutLabelLeft) and 16 on its right.
constexpr float kSignOutPadding = 48.0f;
constexpr float kButtonPadding = 36.0f;

// The position of a label is the value stored in form.tab, and the switch in settings_dialog
// relies on this order.
constexpr std::array<std::string_view, 3> kTabLabels = {"Profile", "Account", "Notifications"};

// The example address in the e-mail field's hint.
constexpr std::string_view kEmailHint = "you@example.com";

const tk::FontId kLabelFont = tk::FontId::proportional(14);

// The three tabs over the full width; a click picks a tab and clears the error line.
void settings_tabs(tk::Ui& ui, const theme::Palette& p, ui::SettingsForm& form) {
  const float width = ui.available_width();
  const tk::Rect row = ui.allocate_space({width, kSettingsTabsHeight});
  ui.painter().rect_filled(row, kTabsRounding, p.card);
  ui::paint_outline_rect(ui.painter(), row, kTabsRounding, p.card_border);
  const tk::Rect inner = row.shrink(kTabsInset);
  // A row 416 wide has an inner width of 408: three cells of 133.3 and two gaps of 4.
  const float cell_width = (width - 16.0f) / 3.0f;
  for (std::size_t i = 0; i < kTabLabels.size(); ++i) {
    const float left = inner.left() + static_cast<float>(i) * (cell_width + kTabsGap);
    const tk::Rect cell({left, inner.top()}, {left + cell_width, inner.bottom()});
    const tk::Response r = ui::clickable_area_text_id(ui, cell, "set-tab", i);
    // Read before this cell's click is handled, so a newly picked tab is highlighted from the next
    // frame on, while the body below already changes in this one.
    const bool selected = form.tab == i;
    if (selected) {
      ui.painter().rect_filled(cell, kCellRounding, p.raised);
      ui::paint_outline_rect(ui.painter(), cell, kCellRounding, p.border);
    }
    richtext::layout_translated(ui.painter(), ui.ctx().fonts(), cell.center(), tk::Align2::center_center(),
                                kTabLabels[i], kLabelFont, selected || r.hovered ? p.text : p.text_dim);
    if (r.clicked()) {
      form.tab = static_cast<std::uint8_t>(i);
      // The Profile tab and the guest's Account tab show the same error string, so a message from
      // one must not carry over to the other.
      form.error.clear();
    }
  }
  ui.add_space(kAfterTabs);
}

// A missing address and an empty one both count as none; callers check this before they
// dereference user.mail.
bool has_mail(const svc::User& user) {
  return user.mail && !user.mail->empty();
}

// The red "Sign out" button at the left end of the row; true when clicked.
bool sign_out_button(tk::Ui& ui, const theme::Palette& p, const tk::Rect& row) {
  // Measured on the translated label, so the button fits the language shown: a label 50 wide gives
  // a button 98 wide.
  const float label_width =
      ui::translated_galley(ui.ctx().fonts(), "Sign out", kLabelFont, p.danger)->size().x;
  const tk::Rect button(row.min, {row.min.x + label_width + kSignOutPadding, row.max.y});
  const tk::Response r = ui::clickable_area(ui, button, "pf-out");
  ui.painter().rect_filled(button, kSignOutRounding,
                           ui::color_with_opacity(p.danger, r.hovered ? 0.20f : 0.12f));
  const float middle = button.center().y;
  ui::paint_icon(ui.painter(), ui::Icon::SignOut,
                 tk::Rect::from_center_size({button.min.x + kSignOutIconCentre, middle},
                                            {kSignOutIconSize, kSignOutIconSize}),
                 p.danger, ui::kIconStroke);
  richtext::layout_translated(ui.painter(), ui.ctx().fonts(), {button.min.x + kSignOutLabelLeft, middle},
                              tk::Align2{0.0f, 0.5f}, "Sign out", kLabelFont, p.danger);
  return r.clicked();
}

// What the Profile tab asks for after this frame's drawing.
struct ProfileClicks {
  bool submit = false;
  bool sign_out = false;
};

// Edits the form and reports clicks, but leaves the save and the sign-out to settings_dialog. The
// file picker is the one action started from here.
ProfileClicks profile_tab(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p, ui::SettingsForm& form,
                          const svc::User& me) {
  ProfileClicks out;
  // A copy of me with the form's unsaved name, colour and picture, so the avatar shows the edits
  // before they are saved.
  svc::User preview = me;
  // The "?" stands in for a blank name in the preview alone; form.name keeps what was typed.
  preview.name = utf8::trim_white_space(form.name).empty() ? std::string("?") : form.name;
  preview.color = form.color;
  preview.avatar = form.picture_shown;
  const ui::PictureBlockClicks picture =
      ui::avatar_picture_block(ui, p, "pf-pic", preview, form.picture_shown.has_value());
  if (picture.upload) app.start_file_picker(svc::PictureTarget::Profile, 0);
  if (picture.remove) {
    form.picture_shown.reset();
    // A set value, not nullopt: profile_body writes the "avatar" key whenever the optional is set,
    // so nullopt here would leave the removal out of the save.
    form.avatar_to_save = std::string();
  }

  ui.add_space(12.0f);
  ui::field_caption(ui, p, "Display name");
  const tk::TextEditOutput name = ui::text_field_row(ui, p, form.name, "", "pf-name", false);
  ui.add_space(10.0f);
  ui::field_caption(ui, p, "Username");
  const tk::TextEditOutput handle = ui::text_field_row(ui, p, form.handle, "", "pf-handle", false);
  ui.add_space(10.0f);
  ui::field_caption(ui, p, "Color");
  ui::color_swatch_grid(ui, p, "pf-color", form.color);
  if (!me.guest && has_mail(me)) {
    ui.add_space(6.0f);
    ui::note_box(ui, p, p.text_dim, "Email  ", *me.mail);
  }
  ui::dialog_error_line(ui, p, form.error);
  ui.add_space(14.0f);

  const tk::Rect row = ui.allocate_space({ui.available_width(), kSettingsButtonRow});
  // At least kSettingsSaveMinWidth: a label 40 wide needs 76 and gets 90, one 70 wide gets 106.
  const float save_width = std::max(
      ui::translated_galley(ui.ctx().fonts(), "Save", theme::font_regular(15), p.on_primary)->size().x +
          kButtonPadding,
      kSettingsSaveMinWidth);
  const bool save = ui::primary_button(ui, tk::Rect({row.max.x - save_width, row.min.y}, row.max), "pf-save",
                                       "Save", p, !form.busy);
  // Shares the row with Save, one at each end. A guest gets no sign-out entry on either tab.
  if (!me.guest) out.sign_out = sign_out_button(ui, p, row);
  const tk::Context& ctx = ui.ctx();
  // Submitting the name or the username field counts as Save. Unlike the button it is not held
  // back by form.busy here; submit_profile turns it down while a save runs.
  out.submit = save || ui::field_submitted(ctx, name) || ui::field_submitted(ctx, handle);
  return out;
}

// One form for both ways out of guest mode; form.create_account picks the captions, the extra rows
// and the request. It submits by itself, so it has nothing to return.
void guest_account_tab(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p, ui::SettingsForm& form) {
  ui::note_box(ui, p, p.accent, "You're using guest mode. ",
               "This device remembers you. On another device you start over.");
  ui.add_space(12.0f);
  const tk::Rect modes = ui.allocate_space({ui.available_width(), kSettingsTabsHeight});
  if (const auto chosen = ui::segmented_tabs(ui, modes, "acc-mode", "Create account", "Sign in",
                                             form.create_account ? 0 : 1, p)) {
    // Index 0 is "Create account", matching the order of the labels and the selected index passed
    // in above.
    form.create_account = *chosen == 0;
    form.error.clear();
  }
  ui.add_space(12.0f);
  ui::field_caption(ui, p, "Email");
  const tk::TextEditOutput email = ui::text_field_row(ui, p, form.email, kEmailHint, "acc-email", false);
  ui.add_space(10.0f);
  ui::field_caption(ui, p, "Password");
  const tk::TextEditOutput password = ui::text_field_row(ui, p, form.password, "", "acc-pass", true);
  // The checkbox is drawn for a new account only, but form.keep_guest holds its value while hidden
  // and submit_account passes it along in both modes.
  if (form.create_account) {
    ui.add_space(8.0f);
    ui::wrapped_label(ui, "Password at least 8 characters.", tk::FontId::proportional(13), p.text_faint);
    ui.add_space(6.0f);
    ui::check_row(ui, p, "acc-keep", form.keep_guest,
                  "Turn this guest into the account \u2014 keep my groups and messages");
  }
  ui::dialog_error_line(ui, p, form.error);
  ui.add_space(14.0f);
  const bool go =
      ui::action_button_row(ui, p, "acc-go", form.create_account ? "Create account" : "Sign in", !form.busy);
  const tk::Context& ctx = ui.ctx();
  // A submitted field can arrive while the button is disabled; the busy check in submit_account
  // keeps it from starting a second request.
  if (go || ui::field_submitted(ctx, email) || ui::field_submitted(ctx, password)) submit_account(app, form);
}

// True when "Sign out" was clicked.
bool account_tab(tk::Ui& ui, const theme::Palette& p, const svc::User& me) {
  // Without an address the handle identifies the account, so the handle "sam" is shown as "@sam".
  const std::string who = has_mail(me) ? *me.mail : "@" + me.handle;
  // A built-in translation rule matches this sentence once it is filled in, so a change to the
  // English wording needs the same change in that pattern.
  ui::note_box(ui, p, p.online, "Signed in as ",
               fill_in("{}. Your groups and messages are tied to this account and work on any device.", who));
  ui.add_space(14.0f);
  return ui::action_button_row(ui, p, "acc-out", "Sign out", true);
}

// These switches have no Save step: when check_row reports a change the flag in app already holds
// the new value, and it is written to the settings at once.
void notifications_tab(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p) {
  if (ui::check_row(ui, p, "n-desk", app.notifications_on,
                    "Desktop notifications for direct messages and mentions \u2014 also while the app is "
                    "closed to the tray")) {
    app::write_setting("notify", app.notifications_on ? "1" : "0");
  }
  ui.add_space(8.0f);
  if (ui::check_row(ui, p, "n-sound", app.sound_on, "Play a sound for direct messages and mentions")) {
    app::write_setting("sound", app.sound_on ? "1" : "0");
  }
}

}  // namespace

nlohmann::json profile_body(const ui::SettingsForm& form, const svc::User& me) {
  nlohmann::json body = nlohmann::json::object();
  // Sent as typed, without the trimming that the preview uses to detect a blank name.
  body["name"] = form.name;
  body["color"] = form.color;
  // Only the comparison is trimmed: for the handle "sam", typing " sam " counts as unchanged and
  // leaves the key out.
  if (utf8::trim_white_space(form.handle) != me.handle) body["handle"] = form.handle;
  // Kept in the form until the save succeeds (ProfileSaved empties it): a refused save must not
  // lose the picture the dialog goes on showing.
  if (form.avatar_to_save) body["avatar"] = *form.avatar_to_save;
  return body;
}

bool submit_profile(app::ChatApp& app, ui::SettingsForm& form) {
  // While a request runs this returns before touching the form, so the error line and the fields
  // stay as they are.
  if (form.busy) return false;
  form.busy = true;
  form.error.clear();
  app.start_save_profile(profile_body(form, app.me.value_or(svc::User{})));
  return true;
}

bool submit_account(app::ChatApp& app, ui::SettingsForm& form) {
  if (form.busy) return false;
  form.busy = true;
  form.error.clear();
  // The mode string is the only difference between the two requests; address, password and
  // keep_guest are passed either way.
  app.start_account_sign_in(form.create_account ? "signup" : "login", form.email, form.password,
                            form.keep_guest);
  return true;
}

void settings_dialog(app::ChatApp& app, tk::Ui& ui) {
  // Null when no dialog or a different one is open; nothing is drawn then.
  auto* settings = ui::open_dialog_as<ui::Dialog::Settings>(app.dialog);
  if (!settings) return;
  ui::SettingsForm& form = settings->form;
  const theme::Palette p = theme::Palette::of(app.dark_theme);
  // A copy, so the references handed to the tabs do not depend on app.me staying as it is during
  // the frame.
  const svc::User me = app.me.value_or(svc::User{});

  // Drawn before the switch, which reads the tab this call may just have changed.
  settings_tabs(ui, p, form);
  bool sign_out = false;
  switch (form.tab) {
    case 0: {
      const ProfileClicks clicks = profile_tab(app, ui, p, form, me);
      if (clicks.submit) submit_profile(app, form);
      sign_out = clicks.sign_out;
      break;
    }
    case 1:
      if (me.guest) {
        guest_account_tab(app, ui, p, form);
      } else {
        sign_out = account_tab(ui, p, me);
      }
      break;
    case 2: notifications_tab(app, ui, p); break;
    default: break;
  }
  // Last: signing out drops the dialog and its form.
  if (sign_out) {
    // From here on settings and form dangle, so nothing below may use them.
    app.dialog.reset();
    app.sign_out();
  }
}

}  // namespace dialogs
