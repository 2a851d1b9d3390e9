/*
 * Checks how the call window's command line becomes a mode and a set of window settings.
 * parse_arguments yields either the parsed result or an exit code; parse_decimal and parse_colour
 * define how its optional numeric arguments are read, and they accept sloppy input instead of
 * failing. wipe_handoff_token is separate and overwrites part of an address in the caller's own
 * buffer.
 */
#include "call_window/call_args.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using callwin::Mode;

// When exit_code is not -1, parsing must fail with it and mode is not looked at.
struct ModeCase {
  const char* name;
  std::vector<std::string> args;
  int exit_code;  // -1: a mode was chosen
  Mode mode;
};

// A first argument of exactly --devices wins whatever follows. Otherwise four arguments are the
// minimum, and those after the sixth are ignored.
TEST(CallArgs, ModesAndUsageErrors) {
  const ModeCase cases[] = {
      {"no argument", {}, callwin::kExitUsage, Mode::Window},
      {"devices", {"--devices"}, -1, Mode::Devices},
      {"devices ignores the rest", {"--devices", "a", "b", "c", "d", "e", "f"}, -1, Mode::Devices},
      {"switch in other case is not the listing", {"--DEVICES"}, callwin::kExitUsage, Mode::Window},
      {"three arguments", {"http://x/", "t", "/d"}, callwin::kExitUsage, Mode::Window},
      {"four arguments", {"http://x/", "t", "/d", "http://x"}, -1, Mode::Window},
      {"extra arguments ignored", {"u", "t", "d", "o", "0", "ffffff", "more", "and more"}, -1, Mode::Window},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = callwin::parse_arguments(c.args);
    if (c.exit_code >= 0) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), c.exit_code);
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->mode, c.mode);
    }
  }
}

// The order is page address, title, data directory, trusted origin, parent, background. An empty
// address becomes about:blank, and " -12x" is read as -12.
TEST(CallArgs, WindowArgumentsAreReadInPlace) {
  const std::vector<std::string> args = {"",      "Voice · Group", "/tmp/web", "http://127.0.0.1:8080",
                                         " -12x", "1e1f22"};
  const auto got = callwin::parse_arguments(args);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->window.page_url, "about:blank");
  EXPECT_EQ(got->window.title, "Voice · Group");
  EXPECT_EQ(got->window.data_dir, "/tmp/web");
  EXPECT_EQ(got->window.trusted_origin, "http://127.0.0.1:8080");
  EXPECT_EQ(got->window.parent, -12);
  EXPECT_TRUE(got->window.has_background);
  EXPECT_EQ(got->window.background, 0x1E1F22u);

  // The last two arguments are optional. Without them parent is 0, and has_background is false,
  // which tells a missing colour from black.
  const auto four = callwin::parse_arguments(std::vector<std::string>(args.begin(), args.begin() + 4));
  ASSERT_TRUE(four.has_value());
  EXPECT_EQ(four->window.parent, 0);
  EXPECT_FALSE(four->window.has_background);
}

// Leading blanks and one sign are accepted, but digits must follow the sign directly, so "- 5" is
// 0. Values out of range stop at the nearest 64-bit limit instead of wrapping.
TEST(CallArgs, ParentIsASignedDecimalThatStopsAtTheFirstNonDigit) {
  const struct {
    const char* text;
    std::int64_t value;
  } cases[] = {
      {"", 0},
      {"0", 0},
      {"4194311", 4194311},
      {"  \t42", 42},
      {"+7", 7},
      {"-7", -7},
      {"12abc", 12},
      {"0x1A", 0},
      {"abc", 0},
      {"- 5", 0},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"-99999999999999999999", INT64_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(callwin::parse_decimal(c.text), c.value);
  }
}

// The number is read as 32 bits and then cut to its low 24: 7f1e1f22 loses the 7f. Nine f digits
// saturate at FFFFFFFF and -1 wraps to the same value, so both give FFFFFF.
TEST(CallArgs, ColourKeepsTheLow24BitsOfAHexNumber) {
  const struct {
    const char* text;
    std::uint32_t value;
  } cases[] = {
      {"1e1f22", 0x1E1F22},
      {"161616", 0x161616},
      {"F6F6F4", 0xF6F6F4},
      {"0x00ff00", 0x00FF00},
      {"  ff", 0x0000FF},
      {"", 0},           // no digits: black
      {"zz", 0},         // no digits: black
      {"12zz34", 0x12},  // stops at the first non-digit
      {"7f1e1f22", 0x1E1F22},
      {"fffffffff", 0xFFFFFF},  // saturates at 32 bits
      {"-1", 0xFFFFFF},
      {"0x", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(callwin::parse_colour(c.text), c.value);
  }
}

// The token runs from the end of the handoff path to the next ?, # or the end of the string. Each
// of its characters becomes an asterisk, and the return value is how many were replaced, 0 when
// there is no token.
TEST(CallArgs, HandoffTokenIsWipedInPlace) {
  const struct {
    const char* address;
    const char* after;
    std::size_t wiped;
  } cases[] = {
      {"http://h:1/api/handoff/s3cr3t?to=%2F%3Fappcall%3D1",
       "http://h:1/api/handoff/******?to=%2F%3Fappcall%3D1", 6},
      {"http://h/api/handoff/abc#x", "http://h/api/handoff/***#x", 3},
      {"http://h/api/handoff/abc", "http://h/api/handoff/***", 3},
      {"http://h/api/handoff/?to=x", "http://h/api/handoff/?to=x", 0},
      {"http://h/call?x=1", "http://h/call?x=1", 0},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // The function writes through the pointer, so it gets a private copy and not the string
    // literal, which must not be modified.
    std::string buffer = c.address;
    EXPECT_EQ(callwin::wipe_handoff_token(buffer.data()), c.wiped);
    EXPECT_EQ(buffer, c.after);
    EXPECT_EQ(std::strlen(buffer.c_str()), std::strlen(c.address));
  }
  EXPECT_EQ(callwin::wipe_handoff_token(nullptr), 0u);
}

}  // namespace
