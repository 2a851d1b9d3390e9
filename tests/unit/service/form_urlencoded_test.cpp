#include "service/form_urlencoded.hpp"

#include <gtest/gtest.h>

namespace {

TEST(FormUrlencode, KeepsOnlyTheUnreservedSetAndEscapesEveryOtherByte) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"azAZ09", "azAZ09"},
      {"*-._", "*-._"},
      {" ", "+"},
      {"a b&c", "a+b%26c"},
      {"~!'()", "%7E%21%27%28%29"},  // kept by other escapers, not here
      {"/?=+%#", "%2F%3F%3D%2B%25%23"},
      {"\xC3\xBC", "%C3%BC"},  // ü as its UTF-8 bytes, upper-case hex
      {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},
      {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
      {"x\ty\n", "x%09y%0A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, svc::form_urlencode(c.in));
  }
}

}  // namespace
