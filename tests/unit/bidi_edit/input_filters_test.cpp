/*
 * Runs tables of text through the helpers that cut or filter typed input and compares the exact
 * bytes returned. Limits count characters or kept digits, not bytes, so multi-byte text must not
 * be split in the middle. Ill-formed input is part of the tables because the helpers must cope
 * with it.
 */
#include "bidi_edit/input_filters.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Larger than any text here, so it never cuts. It also marks the rows where the unlimited
// digits_only must give the same answer.
constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

// The limit applies to the digits kept, not to the characters read: "12a3 45 678" with 6 skips the
// letter and the blanks and still yields 123456.
TEST(InputFilters, DigitsKeepOnlyAsciiDigits) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string digits;
  };
  const Case cases[] = {
      {"12a3 45 678", 6, "123456"},
      {"", 6, ""},
      {"\xd9\xa1\xd9\xa2\xd9\xa3", 6, ""},  // Arabic-Indic digits
      {"\xef\xbc\x91\xef\xbc\x92"
       "3",
       6, "3"},  // fullwidth digits are dropped
      {"+972-5", kAll, "9725"},
      {"code: 0042", 3, "004"},
      {"1\xd7\xa9"
       "2\xf0\x9f\x98\x80"
       "3",
       kAll, "123"},  // digits around Hebrew and emoji
      {"123", 0, ""},
      {"\xff"
       "9\xc3",
       kAll, "9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(bidi::digits_only_max(c.text, c.max), c.digits);
    if (c.max == kAll) {
      EXPECT_EQ(bidi::digits_only(c.text), c.digits);
    }
  }
}

// A truncated sequence counts byte by byte: x followed by F0 9F 98 is four characters, so a limit
// of 2 keeps x and F0.
TEST(InputFilters, TakeCharsCountsCharactersNotBytes) {
  struct Case {
    std::string text;
    std::size_t n;
    std::string taken;
  };
  const Case cases[] = {
      {"Blue", 2, "Bl"},
      {"Blue", 10, "Blue"},
      {"Blue", 0, ""},
      {"", 3, ""},
      {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", 2, "\xd7\xa9\xd7\x9c"},  // Hebrew: two bytes each
      {"\xf0\x9f\x98\x80x", 1, "\xf0\x9f\x98\x80"},                 // emoji above U+FFFF
      {"a\xe2\x82\xac"
       "b",
       2, "a\xe2\x82\xac"},
      // Broken sequences count one byte per character and are never extended into the next one.
      {"\xe2\x82"
       "b",
       1, "\xe2"},
      {"\xff\xfe"
       "c",
       2, "\xff\xfe"},
      {"x\xf0\x9f\x98", 2, "x\xf0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " n=" << c.n);
    EXPECT_EQ(bidi::take_chars(c.text, c.n), c.taken);
  }
}

// Each text has its own limit, and what the first leaves unused is not passed on: an empty first
// text with limit 1 still gives only "Sk" for limit 2.
TEST(InputFilters, TakeCharsChainedJoinsBothPrefixes) {
  EXPECT_EQ(bidi::take_chars_chained("Blue", 1, "Sky", 1), "BS");
  EXPECT_EQ(bidi::take_chars_chained("\xd7\x93\xd7\x9f", 1, "\xf0\x9f\x8c\x8a!", 1),
            "\xd7\x93\xf0\x9f\x8c\x8a");
  EXPECT_EQ(bidi::take_chars_chained("", 1, "Sky", 2), "Sk");
  EXPECT_EQ(bidi::take_chars_chained("ab", 5, "", 1), "ab");
}

// Surrogates and values above U+10FFFF cannot be encoded in UTF-8 and come out as U+FFFD, the
// bytes EF BF BD.
TEST(InputFilters, CharsToStringEncodesEveryPlane) {
  struct Case {
    std::vector<char32_t> chars;
    std::string text;
  };
  const Case cases[] = {
      {{}, ""},
      {{U'a', U'@', 0x7F}, "a@\x7f"},
      {{0x5E9, 0x20AC, 0x1F600}, "\xd7\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {{0x10FFFF}, "\xf4\x8f\xbf\xbf"},
      {{0xD800, U'x', 0x110000}, "\xef\xbf\xbdx\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(bidi::chars_to_string(c.chars), c.text);
  }
}

}  // namespace
