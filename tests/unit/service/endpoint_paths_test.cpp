/*
 * Checks that text typed by a user is escaped so that it can't change the structure of a request
 * path or query.
 */
#include "service/endpoint_paths.hpp"

#include <gtest/gtest.h>

namespace {

TEST(PercentEncode, KeepsTheUnreservedSetAndEscapesEveryOtherByte) {
  // The last input is given with its length because it starts with a NUL byte, which would end a
  // plain C string at once.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"azAZ09", "azAZ09"},
      {"-._~", "-._~"},
      {" ", "%20"},  // never "+": in a path that is a plus sign
      {"12a 456", "12a%20456"},
      {"abc#def", "abc%23def"},
      {"/?=+%&*", "%2F%3F%3D%2B%25%26%2A"},
      {"\xC3\xBC", "%C3%BC"},
      {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, svc::percent_encode(c.in));
  }
}

// Dots are left alone by percent_encode, so the invite path has to escape them itself when the
// whole code is "." or "..". Within a longer code, as in "a.b", they stay.
TEST(EndpointPaths, UserTextStaysOneSegmentOrOneQueryValue) {
  struct Case {
    std::string path, expected;
  } cases[] = {
      {svc::invite_path("123456"), "/api/invite/123456"},
      {svc::invite_path("a/b?x#y"), "/api/invite/a%2Fb%3Fx%23y"},
      // Dot segments would be folded into the parent path by the HTTP library.
      {svc::invite_path("."), "/api/invite/%2E"},
      {svc::invite_path(".."), "/api/invite/%2E%2E"},
      {svc::invite_path("a.b"), "/api/invite/a.b"},
      {svc::user_search_path("ann b&q=1"), "/api/users/search?q=ann%20b%26q%3D1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.path, c.expected);
  }
}

}  // namespace
