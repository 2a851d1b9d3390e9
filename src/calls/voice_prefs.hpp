#pragma once

// The user's call settings (devices, mute, deafen, noise suppression, volume): how they are
// stored in the setting "voice", read back strictly, and handed to a call page, either in its
// address or in the join command of an adopted standby window.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace calls {

// Empty device names mean the system's default device. The member order is the stored order.
struct VoicePrefs {
  bool muted = false;
  bool deaf = false;
  std::string mic;
  std::string speaker;
  bool noise = true;
  float vol = 1.0f;

  bool operator==(const VoicePrefs&) const = default;
};

// One JSON value: an object of known members (unknown ones skipped) or an array of the fields
// in order. A member of the wrong type, a member twice or more than six elements is an error.
std::expected<VoicePrefs, std::string> voice_prefs_from_json(std::string_view text);
inline std::expected<VoicePrefs, std::string> read_voice_prefs(std::string_view text) {
  return voice_prefs_from_json(text);
}
// The stored text read at start: nothing, or anything that does not read, gives the defaults.
VoicePrefs voice_prefs_or_defaults(std::optional<std::string_view> text);

// The compact stored form, members in field order; the volume as its shortest decimal with a
// ".0" for whole numbers. A volume that is not finite is stored as 1.0, since the strict reader
// would turn a stored null into all defaults.
std::string voice_prefs_to_json(const VoicePrefs& prefs);

// "&appmuted=..&appdeaf=..&appmic=..&appspk=..&appnoise=..&appvol=.." for the call page
// address; the names form-urlencoded, the volume in plain decimals without a trailing ".0".
std::string voice_prefs_query(const VoicePrefs& prefs);

// The options of the join command: keys in alphabetical order, the volume widened to double
// (0.8 gives 0.800000011920929), null when not finite.
std::string join_options_json(const VoicePrefs& prefs, bool dark_theme);

// The shortest decimal that reads back as the same 32-bit value: in plain digits for the page
// address ("1", "0.85"), or as a JSON number ("1.0", "0.85", "1e-07").
std::string plain_float(float value);
std::string json_float(float value);

}  // namespace calls
