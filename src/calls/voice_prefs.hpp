#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calls {

// The user's call settings, kept as JSON in the setting "voice". Empty device names mean the
// system's default device.
struct VoicePrefs {
  std::string mic;
  std::string speaker;
  bool muted = false;
  bool deafened = false;
  bool noise_suppression = true;
  double volume = 1.0;

  bool operator==(const VoicePrefs&) const = default;
};

// The stored text read leniently: members that are missing or of another type keep their
// defaults; no text or text that is not a JSON object gives the defaults.
VoicePrefs voice_prefs_from_text(std::optional<std::string_view> text);
std::string voice_prefs_to_text(const VoicePrefs& prefs);

}  // namespace calls
