#include "ui/devices_panel.hpp"

#include "app/chat_app.hpp"
#include "calls/call_commands.hpp"
#include "theme/palette.hpp"

namespace app {

void ChatApp::audio_devices_dialog(tk::Ui& ui, ui::Popup::DeviceKind kind) {
  const bool input = kind == ui::Popup::DeviceKind::Input;
  const std::vector<std::string>* names = nullptr;
  if (devices) names = input ? &devices->inputs : &devices->outputs;
  std::string& current = input ? voice_prefs.mic : voice_prefs.speaker;
  const auto done = ui::devices_panel(ui, theme::Palette::of(dark_theme), kind, names, current,
                                      voice_prefs.noise, voice_prefs.vol);
  if (done.chosen) {
    // The marked device too: choosing it again resends it to a call that may have lost it.
    current = *done.chosen;
    send_call_command(input ? calls::mic_command(current) : calls::speaker_command(current));
    save_voice_prefs(voice_prefs);
    popup.reset();
    set_flash(input ? "Microphone changed" : "Output changed");
    return;
  }
  if (done.noise_toggled) {
    save_voice_prefs(voice_prefs);
    send_call_command(calls::noise_command(voice_prefs.noise));
  }
  if (done.volume_changed) send_call_command(calls::volume_command(voice_prefs.vol));
  // The volume is saved once per release rather than at every step of a drag.
  if (done.released) save_voice_prefs(voice_prefs);
}

}  // namespace app
