/*
 * Checks two helpers for balloon text: one cuts UTF-8 to a number of UTF-16 units, the other
 * escapes markup.
 */
#include "notify/balloon_text.hpp"

#include <gtest/gtest.h>

namespace {

TEST(CutToUtf16Units, KeepsWholeCharactersAndValidUtf8) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair
  const std::string hebrew = "\xD7\xA9";         // U+05E9, one unit
  // The limit counts UTF-16 units, not bytes. 62 letters and the emoji need 62 + 2 = 64 units, one
  // more than 63, so the whole emoji goes; with 61 letters the sum is 63 and it stays.
  const struct {
    const char* name;
    std::string text;
    std::size_t units;
    std::string want;
  } cases[] = {
      {"short text unchanged", "hello", 63, "hello"},
      {"cut at the limit", std::string(70, 'a'), 63, std::string(63, 'a')},
      {"a pair that would straddle the limit is left out", std::string(62, 'a') + emoji, 63,
       std::string(62, 'a')},
      {"a pair that fits exactly is kept", std::string(61, 'a') + emoji + "b", 63,
       std::string(61, 'a') + emoji},
      {"two-byte characters count one unit", std::string(3, 'a') + hebrew + hebrew, 4, "aaa" + hebrew},
      {"malformed bytes become U+FFFD", "a\xC3(b", 10, "a\xEF\xBF\xBD(b"},
      {"a truncated sequence at the end", "ab\xF0\x9F", 10, "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"zero units", "abc", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(notify::cut_to_utf16_units(c.text, c.units), c.want);
  }
}

TEST(EscapeBodyMarkup, EscapesTheThreeMarkupCharactersOnly) {
  // An &amp; already in the input is escaped again, so it is treated as literal text.
  EXPECT_EQ(notify::escape_body_markup("a & b < c > d \"e\" 'f' &amp;"),
            "a &amp; b &lt; c &gt; d \"e\" 'f' &amp;amp;");
}

}  // namespace
