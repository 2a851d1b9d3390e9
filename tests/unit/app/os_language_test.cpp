/*
 * Checks how locale variables decide whether the interface is Hebrew. Each row is a small
 * environment of its own, handed to ui_language_is_hebrew through a lookup function, so the real
 * process environment plays no part.
 */
#include "app/os_language.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(OsLanguage, FirstSetVariableDecides) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool hebrew;
  };
  // Only the first non-empty LANGUAGE entry counts: "en:he" answers no, and LANG is not consulted
  // afterwards.
  const Case cases[] = {
      {"nothing set", {}, false},
      {"LANG Hebrew", {{"LANG", "he_IL.UTF-8"}}, true},
      {"old code", {{"LANG", "iw_IL"}}, true},
      {"bare code", {{"LC_MESSAGES", "he"}}, true},
      {"modifier", {{"LANG", "he@euro"}}, true},
      {"LANGUAGE first entry", {{"LANGUAGE", "he:en"}, {"LANG", "en_US.UTF-8"}}, true},
      {"LANGUAGE later entry does not count", {{"LANGUAGE", "en:he"}, {"LANG", "he_IL"}}, false},
      {"LANGUAGE leading empty entry skipped", {{"LANGUAGE", ":he"}}, true},
      {"empty LANGUAGE falls through", {{"LANGUAGE", ""}, {"LC_ALL", "he_IL"}}, true},
      {"LC_ALL beats LANG", {{"LC_ALL", "en_GB"}, {"LANG", "he_IL"}}, false},
      {"LC_MESSAGES beats LANG", {{"LC_MESSAGES", "he_IL"}, {"LANG", "en_US"}}, true},
      {"prefix only is not Hebrew", {{"LANG", "hel_GR"}}, false},
      {"C locale", {{"LANG", "C.UTF-8"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lookup = [&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      // An unset variable gives nullptr, an empty one an empty string; both must let the search go
      // on.
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(app::ui_language_is_hebrew(lookup), c.hebrew);
  }
}

}  // namespace
