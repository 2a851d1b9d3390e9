/*
 * Checks how the voice preferences are read from JSON and written in three forms: the stored text,
 * the query of a page address and the options for joining a call. Reading is all or nothing, and a
 * text that is refused leaves the plain defaults. The stored form has to survive its own strict
 * reader, so the tests send it back through voice_prefs_from_json. The three writers treat the
 * volume differently, which is where they are easiest to mix up.
 */
#include "calls/voice_prefs.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using calls::VoicePrefs;

// Starts from the defaults, so a case names only what differs from them. Any callable that takes a
// VoicePrefs& will do.
VoicePrefs with(auto change) {
  VoicePrefs p;
  change(p);
  return p;
}

TEST(VoicePrefs, StrictReading) {
  const VoicePrefs defaults;
  struct Case {
    const char* name;
    const char* text;
    std::optional<VoicePrefs> expected;  // none: an error
  };
  // Known members must have the right type and appear once; unknown ones are passed over, even
  // when repeated. An array fills the members in their order, so [true] sets only muted, and a
  // seventh element is an error. 1e39 is beyond the largest float, about 3.4e38, and is accepted
  // as infinity.
  const Case cases[] = {
      {"only vol", R"({"vol":0.5})", with([](VoicePrefs& p) { p.vol = 0.5f; })},
      {"all members", R"( {"muted":true,"deaf":true,"mic":"M","speaker":"S","noise":false,"vol":0} )",
       VoicePrefs{true, true, "M", "S", false, 0.0f}},
      {"unknown member of any type", R"({"x":[1,{"vol":"no"}],"muted":true})",
       with([](VoicePrefs& p) { p.muted = true; })},
      {"unknown member twice", R"({"x":1,"x":2})", defaults},
      {"integer volume", R"({"vol":1})", defaults},
      {"volume beyond float", R"({"vol":1e39})",
       with([](VoicePrefs& p) { p.vol = std::numeric_limits<float>::infinity(); })},
      {"array of six", R"([true,false,"a","b",false,0.25])", VoicePrefs{true, false, "a", "b", false, 0.25f}},
      {"short array", R"([true])", with([](VoicePrefs& p) { p.muted = true; })},
      {"empty array", "[]", defaults},
      {"seven elements", R"([true,false,"a","b",false,0.25,1])", std::nullopt},
      {"muted as a number", R"({"muted":1,"vol":0.5})", std::nullopt},
      {"mic null", R"({"mic":null})", std::nullopt},
      {"vol as text", R"({"vol":"1"})", std::nullopt},
      {"wrong type in array", R"([true,"no"])", std::nullopt},
      {"member twice", R"({"muted":true,"muted":false})", std::nullopt},
      {"nested key equal to a member is fine", R"({"x":{"vol":1},"vol":0.5})",
       with([](VoicePrefs& p) { p.vol = 0.5f; })},
      {"a number", "5", std::nullopt},
      {"not JSON", "{mic", std::nullopt},
      {"two values", "{} {}", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = calls::voice_prefs_from_json(c.text);
    if (c.expected) {
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(*got, *c.expected);
    } else {
      EXPECT_FALSE(got.has_value());
    }
  }
}

TEST(VoicePrefs, LoadingFallsBackToAllDefaults) {
  EXPECT_EQ(calls::voice_prefs_or_defaults(std::nullopt), VoicePrefs{});
  // The volume of 0.5 is valid, but it is lost with the rest because muted is a number: nothing is
  // kept from a refused text.
  EXPECT_EQ(calls::voice_prefs_or_defaults(R"({"muted":1,"vol":0.5})"), VoicePrefs{});
  const VoicePrefs defaults;
  EXPECT_FALSE(defaults.muted);
  EXPECT_FALSE(defaults.deaf);
  EXPECT_TRUE(defaults.noise);
  EXPECT_EQ(defaults.vol, 1.0f);
}

TEST(VoicePrefs, StoredForm) {
  struct Case {
    VoicePrefs prefs;
    const char* stored;
  };
  // The volume is written with the fewest digits that give the same float back, so 0.85f is stored
  // as 0.85 and not as the longer value of its double. Whole numbers keep a decimal point, as in
  // 1.0 and 0.0.
  const Case cases[] = {
      {VoicePrefs{}, R"({"muted":false,"deaf":false,"mic":"","speaker":"","noise":true,"vol":1.0})"},
      {VoicePrefs{true, true, R"(USB Mic "1")", "Out\\1", false, 0.85f},
       R"({"muted":true,"deaf":true,"mic":"USB Mic \"1\"","speaker":"Out\\1","noise":false,"vol":0.85})"},
      {with([](VoicePrefs& p) { p.vol = 0.0f; }),
       R"({"muted":false,"deaf":false,"mic":"","speaker":"","noise":true,"vol":0.0})"},
      {with([](VoicePrefs& p) { p.vol = 1e-7f; }),
       R"({"muted":false,"deaf":false,"mic":"","speaker":"","noise":true,"vol":1e-07})"},
      // A null would make the next start reset every preference.
      {with([](VoicePrefs& p) {
         p.muted = true;
         p.vol = std::numeric_limits<float>::infinity();
       }),
       R"({"muted":true,"deaf":false,"mic":"","speaker":"","noise":true,"vol":1.0})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(calls::voice_prefs_to_json(c.prefs), c.stored);
    const auto back = calls::voice_prefs_from_json(c.stored);
    ASSERT_TRUE(back.has_value());
    // The volume is left out of the comparison because the infinite one is stored as 1.0 and comes
    // back changed.
    EXPECT_EQ(back->muted, c.prefs.muted);
    EXPECT_EQ(back->mic, c.prefs.mic);
  }
}

TEST(VoicePrefs, RoundTripKeepsEveryFloat) {
  // None of these values has an exact binary form, so too few digits in the text would show up as
  // a different float. The comparison is therefore exact, without a tolerance.
  for (const float v : {0.05f, 0.1f, 0.85f, 0.95f, 1.0f / 3.0f, 0.7f}) {
    SCOPED_TRACE(v);
    const auto back =
        calls::voice_prefs_from_json(calls::voice_prefs_to_json(with([&](VoicePrefs& p) { p.vol = v; })));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->vol, v);
  }
}

TEST(VoicePrefs, BrokenDeviceNameIsStoredReadably) {
  // The byte \xff cannot occur in UTF-8 and JSON text must be valid, so it is replaced by U+FFFD
  // (ef bf bd) while the rest of the name stays.
  const auto text = calls::voice_prefs_to_json(with([](VoicePrefs& p) { p.mic = "bad \xff name"; }));
  const auto back = calls::voice_prefs_from_json(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->mic, "bad \xef\xbf\xbd name");
}

TEST(VoicePrefs, PageAddressQuery) {
  struct Case {
    VoicePrefs prefs;
    const char* query;
  };
  // Names are encoded as form data: a space becomes +, each byte of a UTF-8 character is escaped
  // by itself (c3 b6 gives %C3%B6), and * - . _ stay while ~ and / do not. The volume is a plain
  // decimal without an exponent, so 1e-7f is 0.0000001 and 1.0 is just 1.
  const Case cases[] = {
      {VoicePrefs{}, "&appmuted=false&appdeaf=false&appmic=&appspk=&appnoise=true&appvol=1"},
      {VoicePrefs{true, false, R"(USB Mic "1")", "Kopfh\xc3\xb6rer 2", false, 0.85f},
       "&appmuted=true&appdeaf=false&appmic=USB+Mic+%221%22&appspk=Kopfh%C3%B6rer+2&appnoise=false&appvol=0."
       "85"},
      {with([](VoicePrefs& p) {
         p.mic = "a*b-c.d_e~f/g";
         p.vol = 1e-7f;
       }),
       "&appmuted=false&appdeaf=false&appmic=a*b-c.d_e%7Ef%2Fg&appspk=&appnoise=true&appvol=0.0000001"},
      {with([](VoicePrefs& p) { p.vol = 0.0f; }),
       "&appmuted=false&appdeaf=false&appmic=&appspk=&appnoise=true&appvol=0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(calls::voice_prefs_query(c.prefs), c.query);
  }
}

TEST(VoicePrefs, JoinOptions) {
  struct Case {
    VoicePrefs prefs;
    bool dark;
    const char* options;
  };
  // Here the members are in alphabetical order and the volume is widened to double first, so 0.8f
  // shows as 0.800000011920929. NaN becomes null, whereas the stored form puts 1.0 for an infinite
  // volume.
  const Case cases[] = {
      {VoicePrefs{}, true,
       R"({"deaf":false,"mic":"","muted":false,"noise":true,"speaker":"","theme":"dark","vol":1.0})"},
      {VoicePrefs{true, true, R"(USB Mic "1")", "a\\b", false, 0.8f}, false,
       R"({"deaf":true,"mic":"USB Mic \"1\"","muted":true,"noise":false,"speaker":"a\\b","theme":"light","vol":0.800000011920929})"},
      {with([](VoicePrefs& p) { p.vol = std::numeric_limits<float>::quiet_NaN(); }), true,
       R"({"deaf":false,"mic":"","muted":false,"noise":true,"speaker":"","theme":"dark","vol":null})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    EXPECT_EQ(calls::join_options_json(c.prefs, c.dark), c.options);
  }
}

}  // namespace
