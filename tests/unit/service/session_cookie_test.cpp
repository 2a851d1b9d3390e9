/*
 * Runs a table of response headers through session_cookie_in and compares the token it finds.
 * Header names match in any case, but the cookie name must match exactly and stand at the very
 * start of the value.
 */
#include "service/session_cookie.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(SessionCookie, TakesTheLastNonEmptyChatSessionValueWithoutAttributes) {
  struct Case {
    const char* name;
    // Order matters: with "first" and then "second" the later wins, yet an empty later value does
    // not displace "kept".
    std::vector<svc::HttpHeader> headers;
    // No token and an empty one both give nullopt. "a=b==" shows that the value runs to the first
    // semicolon, not to a second equals sign.
    std::optional<std::string> token;
  } cases[] = {
      {"none", {}, std::nullopt},
      {"plain", {{"Set-Cookie", "chat_session=abc"}}, "abc"},
      {"attributes stripped", {{"set-cookie", "chat_session=abc; Path=/; HttpOnly; Secure"}}, "abc"},
      {"empty value skipped", {{"Set-Cookie", "chat_session=; Max-Age=0; Path=/"}}, std::nullopt},
      {"empty without attributes", {{"Set-Cookie", "chat_session="}}, std::nullopt},
      {"last one wins",
       {{"Set-Cookie", "chat_session=first"}, {"SET-COOKIE", "chat_session=second; Path=/"}},
       "second"},
      {"a later empty one keeps the earlier",
       {{"Set-Cookie", "chat_session=kept"}, {"Set-Cookie", "chat_session=; Max-Age=0"}},
       "kept"},
      {"other cookies ignored",
       {{"Set-Cookie", "theme=dark"}, {"Set-Cookie", "xchat_session=no"}},
       std::nullopt},
      {"prefix is case-sensitive", {{"Set-Cookie", "Chat_Session=no"}}, std::nullopt},
      {"only the start counts", {{"Set-Cookie", "a=1; chat_session=no"}}, std::nullopt},
      {"value may hold '='", {{"Set-Cookie", "chat_session=a=b==; Path=/"}}, "a=b=="},
      {"other headers ignored",
       {{"Cookie", "chat_session=no"}, {"X-Set-Cookie", "chat_session=no"}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    svc::HttpAnswer answer;
    answer.headers = c.headers;
    EXPECT_EQ(c.token, svc::session_cookie_in(answer));
  }
}

}  // namespace
