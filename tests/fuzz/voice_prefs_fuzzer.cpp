// The stored voice preferences are read back from a settings file anyone may have edited.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calls/voice_prefs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto prefs = calls::voice_prefs_from_json(text);
  if (!prefs) return 0;
  // What was read must write out and read back: the stored form is always readable.
  const auto again = calls::voice_prefs_from_json(calls::voice_prefs_to_json(*prefs));
  if (!again || again->muted != prefs->muted || again->deaf != prefs->deaf || again->noise != prefs->noise) {
    __builtin_trap();
  }
  return 0;
}
