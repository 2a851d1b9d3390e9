/*
 * Converts VoicePrefs to and from text. Reading goes through voice_prefs_from_json, which takes an
 * object or an array and hands each value to set_field by its index in kMembers; the result is
 * either a complete VoicePrefs or an error, never a half-filled one. Writing has three forms,
 * which differ in how they spell the volume: the stored JSON, the page address and the join
 * options.
 */
#include "calls/voice_prefs.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "service/form_urlencoded.hpp"

namespace calls {

namespace {

using nlohmann::json;

// The index here is also the case number in set_field and the position in the array form, so this
// order and those cases must change together.
constexpr std::array<const char*, 6> kMembers = {"muted", "deaf", "mic", "speaker", "noise", "vol"};

std::string json_string(const std::string& text) {
  // Device names come from the system and may hold broken UTF-8; replace rather than throw.
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Out-of-range doubles become infinite rather than taking the undefined conversion.
float to_float(double d) {
  // Halfway between the largest finite float and 2^128, the next step up: a positive value below
  // it still rounds to a finite float.
  constexpr double kHalfPastMax = 3.4028235677973366e38;
  if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
  if (d >= kHalfPastMax) return std::numeric_limits<float>::infinity();
  if (d <= -kHalfPastMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

// Sets field `index` from `value`; false when the value has the wrong type.
bool set_field(VoicePrefs& prefs, std::size_t index, const json& value) {
  switch (index) {
    case 0:
    case 1:
    case 4: {
      if (!value.is_boolean()) return false;
      bool& field = index == 0 ? prefs.muted : index == 1 ? prefs.deaf : prefs.noise;
      field = value.get<bool>();
      return true;
    }
    case 2:
    case 3:
      if (!value.is_string()) return false;
      (index == 2 ? prefs.mic : prefs.speaker) = value.get<std::string>();
      return true;
    case 5:
      if (!value.is_number()) return false;
      prefs.vol = to_float(value.get<double>());
      return true;
    default: return false;
  }
}

}  // namespace

std::expected<VoicePrefs, std::string> voice_prefs_from_json(std::string_view text) {
  // The parser keeps only the last of two equal keys, so duplicates are caught while parsing.
  bool duplicate = false;
  std::set<std::string> seen;
  const json::parser_callback_t watch = [&](int depth, json::parse_event_t event, json& parsed) {
    // Depth 1 is the outermost object, so equal names inside a nested value do not count.
    // Returning true keeps each parsed value.
    if (event != json::parse_event_t::key || depth != 1) return true;
    const auto key = parsed.get<std::string>();
    if (std::ranges::find(kMembers, key) != kMembers.end() && !seen.insert(key).second) duplicate = true;
    return true;
  };
  json value;
  try {
    value = json::parse(text, watch);
  } catch (const json::exception& e) {
    return std::unexpected(std::string("voice: ") + e.what());
  }
  VoicePrefs prefs;
  if (value.is_object()) {
    if (duplicate) return std::unexpected(std::string("voice: a member given twice"));
    // Walks the known names, not the object's own, so unknown members are passed over and absent
    // ones keep their defaults.
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
      const auto it = value.find(kMembers[i]);
      if (it != value.end() && !set_field(prefs, i, *it))
        return std::unexpected(fmt::format("voice: \"{}\" has the wrong type", kMembers[i]));
    }
    return prefs;
  }
  if (value.is_array()) {
    if (value.size() > kMembers.size()) return std::unexpected(std::string("voice: too many elements"));
    // A short array is fine: [true, false, "USB"] sets muted, deaf and mic, and the other three
    // fields keep their defaults.
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!set_field(prefs, i, value[i]))
        return std::unexpected(fmt::format("voice: element {} has the wrong type", i));
    }
    return prefs;
  }
  return std::unexpected(std::string("voice: not an object or array"));
}

VoicePrefs voice_prefs_or_defaults(std::optional<std::string_view> text) {
  if (!text) return {};
  // One bad member discards the good ones too: {"muted":true,"vol":"x"} gives muted false.
  return voice_prefs_from_json(*text).value_or(VoicePrefs{});
}

std::string plain_float(float value) {
  // Fixed notation fits the buffer for every float: the largest has 39 digits, and the smallest
  // takes 47 characters.
  std::array<char, 64> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
  return std::string(buf.data(), r.ec == std::errc() ? r.ptr : buf.data());
}

std::string json_float(float value) {
  std::array<char, 64> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  std::string out(buf.data(), r.ec == std::errc() ? r.ptr : buf.data());
  // Whole numbers come out bare, as in "1", and get the ".0"; "1e-07" already has an exponent and
  // is left alone.
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

std::string voice_prefs_to_json(const VoicePrefs& prefs) {
  // This has to come before json_float, since to_chars spells such values "inf" or "nan", which
  // JSON does not accept.
  const float vol = std::isfinite(prefs.vol) ? prefs.vol : 1.0f;
  // json_string brings its own quotes and escapes, so the two device names stand unquoted in the
  // format.
  return fmt::format(R"({{"muted":{},"deaf":{},"mic":{},"speaker":{},"noise":{},"vol":{}}})", prefs.muted,
                     prefs.deaf, json_string(prefs.mic), json_string(prefs.speaker), prefs.noise,
                     json_float(vol));
}

// Encoding keeps an & in a device name from being read as the start of another parameter.
std::string voice_prefs_query(const VoicePrefs& prefs) {
  return fmt::format("&appmuted={}&appdeaf={}&appmic={}&appspk={}&appnoise={}&appvol={}", prefs.muted,
                     prefs.deaf, svc::form_urlencode(prefs.mic), svc::form_urlencode(prefs.speaker),
                     prefs.noise, plain_float(prefs.vol));
}

std::string join_options_json(const VoicePrefs& prefs, bool dark_theme) {
  // nlohmann's default object sorts its keys, and writes doubles shortest with a ".0" and
  // non-finite ones as null.
  json options = {{"deaf", prefs.deaf},
                  {"mic", prefs.mic},
                  {"muted", prefs.muted},
                  {"noise", prefs.noise},
                  {"speaker", prefs.speaker},
                  {"theme", dark_theme ? "dark" : "light"},
                  {"vol", static_cast<double>(prefs.vol)}};
  return options.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace calls
