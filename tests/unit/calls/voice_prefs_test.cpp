#include "calls/voice_prefs.hpp"

#include <gtest/gtest.h>

namespace {

TEST(VoicePrefs, ReadLeniently) {
  const calls::VoicePrefs defaults;
  calls::VoicePrefs custom;
  custom.mic = "USB mic";
  custom.muted = true;
  custom.volume = 0.25;
  struct Case {
    const char* name;
    std::optional<std::string> text;
    calls::VoicePrefs expected;
  };
  const Case cases[] = {
      {"absent", std::nullopt, defaults},
      {"not JSON", "{mic", defaults},
      {"not an object", "[1,2]", defaults},
      {"some members", R"({"mic":"USB mic","muted":true,"volume":0.25})", custom},
      {"wrong kinds keep defaults", R"({"mic":5,"muted":"yes","noise_suppression":null,"volume":"loud"})",
       defaults},
      {"negative volume", R"({"volume":-2})", defaults},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = c.text ? std::optional<std::string_view>(*c.text) : std::nullopt;
    EXPECT_EQ(calls::voice_prefs_from_text(text), c.expected);
  }
  EXPECT_TRUE(defaults.noise_suppression);
  EXPECT_DOUBLE_EQ(defaults.volume, 1.0);
}

TEST(VoicePrefs, RoundTrip) {
  calls::VoicePrefs prefs;
  prefs.mic = "Mic \xd7\x90";
  prefs.speaker = "Headset";
  prefs.deafened = true;
  prefs.noise_suppression = false;
  prefs.volume = 0.75;
  const auto text = calls::voice_prefs_to_text(prefs);
  EXPECT_EQ(calls::voice_prefs_from_text(text), prefs);
}

TEST(VoicePrefs, BrokenDeviceNameDoesNotThrow) {
  calls::VoicePrefs prefs;
  prefs.mic = "bad \xff name";
  const auto text = calls::voice_prefs_to_text(prefs);
  EXPECT_NE(calls::voice_prefs_from_text(text).mic, "");
}

}  // namespace
