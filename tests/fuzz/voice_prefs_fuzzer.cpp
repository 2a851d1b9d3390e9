// The stored voice preferences are read back from a settings file anyone may have edited.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calls/voice_prefs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto prefs = calls::voice_prefs_from_text(text);
  // What was read must write out and read back to the same value.
  const auto again = calls::voice_prefs_from_text(calls::voice_prefs_to_text(prefs));
  if (again.muted != prefs.muted || again.deafened != prefs.deafened ||
      again.noise_suppression != prefs.noise_suppression) {
    __builtin_trap();
  }
  return 0;
}
