/*
 * Draws the signed-in user's strip at the foot of the sidebar and holds the rules that tie mute
 * and deafen together. The controls are fixed distances from the sidebar's right edge, and the
 * name area takes what remains on the left. Both toggles edit app.voice_prefs in place, save it,
 * then send call commands, while user_bar reads the same object through a reference as it draws.
 * The name area and the gear both lead to the same settings call.
 */
#include "chat/user_bar.hpp"

#include <array>
#include <string>

#include "calls/call_commands.hpp"
#include "chat/main_layout.hpp"
#include "dialogs/menus.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "ui/avatars.hpp"
#include "ui/dialog_host.hpp"
#include "ui/icons.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace chat {

namespace {

constexpr float kToggleRounding = 10.0f;
constexpr float kToggleIcon = 17.0f;
constexpr float kChevronRounding = 6.0f;
constexpr float kAvatarDiameter = 30.0f;
constexpr float kAvatarCentre = 29.0f;  // from the sidebar's left edge
// The avatar covers 14 to 44 from the sidebar's left edge, so the text starts 10 points after it.
constexpr float kTextLeft = 54.0f;
constexpr float kTextGap = 6.0f;
constexpr float kMeInset = 8.0f;

// Both distances are measured leftwards from the right edge, so the first must be the larger. With
// the edge at 300, the microphone's 144 and 112 give a rectangle from 156 to 188.
tk::Rect control(const tk::Rect& sidebar, float cy, float from_right_left, float from_right_right) {
  return tk::Rect({sidebar.right() - from_right_left, cy - kUserBarButtonHalf},
                  {sidebar.right() - from_right_right, cy + kUserBarButtonHalf});
}

// A toggle that shows the red tint and the crossed-out icon while it is on.
tk::Response voice_toggle(tk::Ui& ui, const theme::Palette& p, const tk::Rect& rect, std::string_view id,
                          bool on, ui::Icon on_icon, ui::Icon off_icon) {
  // The tint goes down before icon_button paints, so the icon ends up on top of it.
  if (on) ui.painter().rect_filled(rect, kToggleRounding, ui::color_with_opacity(p.danger, kOnTint));
  return ui::icon_button(ui, rect, id, on ? on_icon : off_icon, on ? p.danger : p.text_dim, p.button,
                         kToggleRounding, kToggleIcon);
}

void me_button(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const tk::Rect& sidebar, float cy) {
  const float ls = sidebar.left();
  // The right edge stops 148 points from the sidebar's, 4 short of the microphone toggle at 144.
  // Moving either constant must keep that gap, or the click areas overlap.
  const tk::Rect area({ls + kMeInset, sidebar.bottom() - kUserBarHeight + kMeInset},
                      {sidebar.right() - kMeButtonRight, sidebar.bottom() - kMeInset});
  const tk::Response r = ui::clickable_area(ui, area, "me-btn");
  if (r.hovered) ui.painter().rect_filled(area, kToggleRounding, p.button);

  // Without a signed-in record the button still draws: an empty name and "@" alone.
  const svc::User me = app.me.value_or(svc::User{});
  tk::Fonts& fonts = ui.ctx().fonts();
  ui::paint_avatar(fonts, ui.painter(), ls + kAvatarCentre, cy, kAvatarDiameter, me);
  // The user sees themself online whatever the stored presence says.
  const tk::Rect avatar =
      tk::Rect::from_center_size({ls + kAvatarCentre, cy}, {kAvatarDiameter, kAvatarDiameter});
  // The last colour follows what lies under the avatar: p.button while the hover fill above is
  // painted, p.card otherwise.
  ui::paint_presence_dot(ui.painter(), avatar, true, p, r.hovered ? p.button : p.card);

  // For a sidebar from 0 to 300 this is 152 - 54 - 6 = 92 points, the limit at which both the name
  // and the handle line are cut.
  const float width = (sidebar.right() - kMeButtonRight) - (ls + kTextLeft) - kTextGap;
  const ui::Galley name =
      ui::translated_truncated_galley(fonts, me.name, theme::font_medium(14), p.text, width);
  ui.painter().galley({ls + kTextLeft, cy - kUserBarButtonHalf}, name, p.text);
  const std::string second = (me.guest ? "guest \u00b7 @" : "@") + me.handle;
  const ui::Galley handle =
      ui::translated_truncated_galley(fonts, second, tk::FontId::proportional(12), p.text_faint, width);
  ui.painter().galley({ls + kTextLeft, cy + 1}, handle, p.text_faint);

  richtext::hover_translated(r, "Profile & settings");
  if (r.clicked()) dialogs::open_settings(app, 0);
}

}  // namespace

tk::Response chevron_button(tk::Ui& ui, const tk::Rect& rect, std::string_view id, const theme::Palette& p) {
  const tk::Response r = ui::clickable_area(ui, rect, id);
  if (r.hovered) ui.painter().rect_filled(rect, kChevronRounding, p.button);
  const tk::Vec2 c = rect.center();
  // y grows downwards, so the middle point with the smaller y is the tip and the chevron points
  // up.
  const std::array<tk::Vec2, 3> chevron{{{c.x - 4, c.y + 2}, {c.x, c.y - 2}, {c.x + 4, c.y + 2}}};
  ui.painter().path(chevron, false, tk::Color32::kTransparent,
                    tk::Stroke{1.5f, r.hovered ? p.text : p.text_faint});
  return r;
}

// Keeps the rule that deaf implies muted. From muted and deaf, one click clears both; from
// neither, it sets muted alone. Both values are sent because unmuting may have changed both.
void toggle_mute(app::ChatApp& app) {
  auto& prefs = app.voice_prefs;
  prefs.muted = !prefs.muted;
  if (!prefs.muted) prefs.deaf = false;
  app::save_voice_prefs(prefs);
  app.send_call_command(calls::deaf_command(prefs.deaf));
  app.send_call_command(calls::mute_command(prefs.muted));
}

// The earlier mute state isn't remembered: someone who was muted, deafens and then undeafens ends
// up unmuted.
void toggle_deaf(app::ChatApp& app) {
  auto& prefs = app.voice_prefs;
  prefs.deaf = !prefs.deaf;
  prefs.muted = prefs.deaf;
  app::save_voice_prefs(prefs);
  app.send_call_command(calls::deaf_command(prefs.deaf));
}

void user_bar(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const tk::Rect& sidebar) {
  const float top = sidebar.bottom() - kUserBarHeight;
  const float cy = sidebar.bottom() - kUserBarHeight / 2;
  ui.painter().line_segment({sidebar.left(), top}, {sidebar.right(), top}, tk::Stroke{1.0f, p.card_border});

  // A reference and not a copy: unmuting while deaf clears deaf before the headphones toggle is
  // drawn, so that one is right in the same frame. A click on the headphones changes muted after
  // the microphone was drawn, which shows it on the next frame.
  const auto& prefs = app.voice_prefs;
  const tk::Rect mic = control(sidebar, cy, kMicLeft, kMicRight);
  const tk::Response mic_r = voice_toggle(ui, p, mic, "ub-mic", prefs.muted, ui::Icon::MicOff, ui::Icon::Mic);
  richtext::hover_translated(mic_r, prefs.muted ? "Unmute" : "Mute");
  if (mic_r.clicked()) toggle_mute(app);

  const tk::Response mic_dev =
      chevron_button(ui, control(sidebar, cy, kMicDevLeft, kMicDevRight), "ub-mic-dev", p);
  richtext::hover_translated(mic_dev, "Input device");
  // The menu is anchored to the toggle's left edge, not to the chevron's. The lift of 23 is the
  // half height of 17 plus the gap of 6. The flag is true for input and false for output devices.
  if (mic_dev.clicked()) app.open_device_menu(true, mic.left(), cy - kDeviceMenuLift);

  const tk::Rect deaf = control(sidebar, cy, kDeafLeft, kDeafRight);
  const tk::Response deaf_r =
      voice_toggle(ui, p, deaf, "ub-deaf", prefs.deaf, ui::Icon::HeadphonesOff, ui::Icon::Headphones);
  richtext::hover_translated(deaf_r, prefs.deaf ? "Undeafen" : "Deafen");
  if (deaf_r.clicked()) toggle_deaf(app);

  const tk::Response deaf_dev =
      chevron_button(ui, control(sidebar, cy, kDeafDevLeft, kDeafDevRight), "ub-deaf-dev", p);
  richtext::hover_translated(deaf_dev, "Output device");
  if (deaf_dev.clicked()) app.open_device_menu(false, deaf.left(), cy - kDeviceMenuLift);

  me_button(ui, p, app, sidebar, cy);

  const tk::Response gear =
      ui::icon_button(ui, control(sidebar, cy, kGearLeft, kGearRight), "me-gear", ui::Icon::Gear, p.text_dim,
                      p.button, kToggleRounding, kToggleIcon);
  richtext::hover_translated(gear, "Settings");
  if (gear.clicked()) dialogs::open_settings(app, 0);
}

}  // namespace chat
