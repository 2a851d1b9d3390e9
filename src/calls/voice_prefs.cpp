#include "calls/voice_prefs.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

namespace calls {

namespace {

template <class T, class Check>
void take(const nlohmann::json& object, const char* key, T& field, Check is_kind) {
  const auto it = object.find(key);
  if (it != object.end() && is_kind(*it)) field = it->template get<T>();
}

}  // namespace

VoicePrefs voice_prefs_from_text(std::optional<std::string_view> text) {
  VoicePrefs prefs;
  if (!text) return prefs;
  const auto value = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return prefs;
  const auto is_string = [](const nlohmann::json& v) { return v.is_string(); };
  const auto is_bool = [](const nlohmann::json& v) { return v.is_boolean(); };
  take(value, "mic", prefs.mic, is_string);
  take(value, "speaker", prefs.speaker, is_string);
  take(value, "muted", prefs.muted, is_bool);
  take(value, "deafened", prefs.deafened, is_bool);
  take(value, "noise_suppression", prefs.noise_suppression, is_bool);
  take(value, "volume", prefs.volume, [](const nlohmann::json& v) { return v.is_number(); });
  if (!std::isfinite(prefs.volume) || prefs.volume < 0.0) prefs.volume = 1.0;
  return prefs;
}

std::string voice_prefs_to_text(const VoicePrefs& prefs) {
  nlohmann::json value = {{"mic", prefs.mic},
                          {"speaker", prefs.speaker},
                          {"muted", prefs.muted},
                          {"deafened", prefs.deafened},
                          {"noise_suppression", prefs.noise_suppression},
                          {"volume", prefs.volume}};
  // Device names come from the system and may hold broken UTF-8; replace rather than throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace calls
