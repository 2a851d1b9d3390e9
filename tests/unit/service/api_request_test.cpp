/*
 * Drives the API client against a loopback HTTP server and checks both ends of the exchange: the
 * request as the server recorded it, and the value or short error text the caller gets. A test
 * scripts the server's answer, makes the call, then compares. The fixture resets the server before
 * a test, and tables that count requests reset it again between cases. A failed call carries its
 * text as the error of the result, so failure cases compare exact wording.
 */
#include "service/api_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "debug_log_file.hpp"
#include "service/base_url.hpp"
#include "service/error_texts.hpp"
#include "service_server.hpp"

namespace {

using loopback::DebugLogFile;
using loopback::ScriptedAnswer;
using nlohmann::json;

// The server is held by reference and not owned here, so SetUp clears what an earlier test left in
// it. The log variable is unset on both sides of a test, which keeps transport errors provoked
// here out of a log file named by the caller's environment.
class ApiRequest : public testing::Test {
 protected:
  void SetUp() override {
    server_.reset();
    ::unsetenv("QUORB_DEBUG_LOG");
  }
  void TearDown() override { ::unsetenv("QUORB_DEBUG_LOG"); }

  // Members are initialised in this order, so the server has been obtained before the client is
  // built.
  loopback::LoopbackHttpServer& server_ = loopback::service_server();
  svc::ApiClient client_ = svc::build_client();
};

// The query string reaches the server unchanged as part of the target, while the Origin header
// holds the base alone, with no path after it.
TEST_F(ApiRequest, AddressAndOriginUseTheBaseWithoutTrailingSlashes) {
  ASSERT_TRUE(svc::api_get(client_, "/api/me?x=1").has_value());
  EXPECT_EQ(server_.base(), svc::cached_base_url());
  const auto reqs = server_.requests();
  ASSERT_EQ(1u, reqs.size());
  EXPECT_EQ("/api/me?x=1", reqs[0].target);
  EXPECT_EQ(server_.base(), reqs[0].header("Origin"));
}

TEST_F(ApiRequest, HeadersAndBodyFollowTokenAndBody) {
  struct Case {
    const char* method;
    // Absent and empty differ: without a body no Content-Type goes out, while an empty object is
    // sent as "{}" with the JSON type.
    std::optional<json> body;
    std::optional<std::string> token;
    std::optional<std::string> cookie;
    std::optional<std::string> content_type;
    std::string sent_body;
  } cases[] = {
      {"GET", std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
      {"GET", std::nullopt, "tok-1", "chat_session=tok-1", std::nullopt, ""},
      {"DELETE", std::nullopt, "t", "chat_session=t", std::nullopt, ""},
      {"POST", std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
      {"POST", json{{"name", "a b"}}, std::nullopt, std::nullopt, "application/json", R"({"name":"a b"})"},
      {"PATCH", json{{"content", "x"}}, "t", "chat_session=t", "application/json", R"({"content":"x"})"},
      {"PUT", json::object(), "t", "chat_session=t", "application/json", "{}"},
      // Members go out compact in ascending byte order of the keys, whatever the build order.
      {"POST",
       [] {
         // "Zed" goes first because 'Z' (0x5A) is below 'a' (0x61), and the accented key goes last
         // because its first byte, 0xC3, is above every ASCII letter.
         json b = json::object();
         b["reply_to"] = nullptr;
         b["content"] = "hi\n";
         b["\xC3\xA9t\xC3\xA9"] = 1;
         b["Zed"] = true;
         b["attachments"] = json::array({"1", "2"});
         return b;
       }(),
       std::nullopt, std::nullopt, "application/json",
       "{\"Zed\":true,\"attachments\":[\"1\",\"2\"],\"content\":\"hi\\n\",\"reply_to\":null,"
       "\"\xC3\xA9t\xC3\xA9\":1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " token=" + c.token.value_or("-") + " body=" + c.sent_body);
    server_.reset();
    // Set even when the case has no token, because the client is shared and would otherwise still
    // send the previous case's cookie.
    svc::set_session_token(client_, c.token);
    ASSERT_TRUE(svc::api_request(client_, c.method, "/api/thing", c.body).has_value());
    const auto reqs = server_.requests();
    ASSERT_EQ(1u, reqs.size());
    const auto& r = reqs[0];
    EXPECT_EQ(c.method, r.method);
    EXPECT_EQ(c.cookie, r.header("Cookie"));
    EXPECT_EQ(c.cookie ? 1 : 0, r.header_count("Cookie"));
    EXPECT_EQ(c.content_type, r.header("Content-Type"));
    EXPECT_EQ(c.sent_body, r.body);
    // libcurl can add Expect for large bodies and use chunked encoding when it isn't told the
    // size. Neither may appear, and a body with bytes must state its length, such as 2 for "{}".
    EXPECT_EQ(std::nullopt, r.header("Expect"));
    EXPECT_EQ(std::nullopt, r.header("Transfer-Encoding"));
    EXPECT_EQ("*/*", r.header("Accept"));
    EXPECT_TRUE(r.header("User-Agent").value_or("").starts_with("libcurl/"));
    if (!c.sent_body.empty()) {
      EXPECT_EQ(std::to_string(c.sent_body.size()), r.header("Content-Length"));
    }
  }
}

// In the success cases the whole body must be one JSON value with nothing but whitespace around
// it, so an empty 204 is a bad response too. From 400 up, the text comes from a string member
// "error" of a JSON object; a body of another shape gives the general text.
TEST_F(ApiRequest, EveryAnswerBecomesAValueOrOneShortText) {
  struct Case {
    int status;
    std::string body;
    std::optional<json> value;  // else the error text
    std::string error;
  } cases[] = {
      {200, R"({"ok":true})", json{{"ok", true}}, ""},
      {201, " \r\n\t[1,2] \n", json{1, 2}, ""},
      {200, "\"text\"", json("text"), ""},
      {200, "{\"a\":\"x\xFFy\"}", json{{"a", "x\xEF\xBF\xBDy"}}, ""},  // invalid UTF-8 read as U+FFFD
      {204, "", std::nullopt, svc::texts::kBadResponse},
      {200, "", std::nullopt, svc::texts::kBadResponse},
      {200, "<!doctype html><html></html>", std::nullopt, svc::texts::kBadResponse},
      {200, R"({"a":1} trailing)", std::nullopt, svc::texts::kBadResponse},
      {200, R"({"a":1}{"b":2})", std::nullopt, svc::texts::kBadResponse},
      {200, "\xEF\xBB\xBF{}", std::nullopt, svc::texts::kBadResponse},
      {200, "{\"a\":1 /* c */}", std::nullopt, svc::texts::kBadResponse},
      {400, R"({"error":"name taken"})", std::nullopt, "name taken"},
      {401, R"({"error":""})", std::nullopt, ""},
      {403, R"({"error":"not yours","code":7})", std::nullopt, "not yours"},
      {404, "not found", std::nullopt, svc::texts::kSomethingWentWrong},
      {500, "", std::nullopt, svc::texts::kSomethingWentWrong},
      {400, R"([{"error":"x"}])", std::nullopt, svc::texts::kSomethingWentWrong},
      {422, R"({"error":5})", std::nullopt, svc::texts::kSomethingWentWrong},
      {409, R"({"message":"x"})", std::nullopt, svc::texts::kSomethingWentWrong},
      {400, R"({"error":"x"} extra)", std::nullopt, svc::texts::kSomethingWentWrong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    server_.answer_always(ScriptedAnswer::json(c.status, c.body));
    const auto result = svc::api_get(client_, "/api/x");
    // Branches on the value and not on the error text, because an empty text is a valid failure:
    // the 401 case with "error":"" must still fail, with "" as its text.
    if (c.value) {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(*c.value, *result);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(c.error, result.error());
    }
  }
}

TEST_F(ApiRequest, BodyLongerThanTenMebibytesIsUnreadable) {
  constexpr std::size_t kCap = 10 * 1024 * 1024;
  // Builds a body of exactly the given size. The head used below is 21 bytes, the opening quote
  // makes 22, then size - 24 letters follow and two closing bytes complete it. The size must be at
  // least the head plus 3, or the unsigned subtraction wraps.
  auto body_of = [](std::size_t size, const std::string& head) {
    std::string b = head + "\"";  // {"error":"x","pad":"......"}
    b.append(size - b.size() - 2, 'p');
    return b + "\"}";
  };
  struct Case {
    int status;
    std::size_t size;
    bool readable;
  } cases[] = {{200, kCap, true}, {200, kCap + 1, false}, {400, kCap, true}, {400, kCap + 1, false}};
  // The cap itself is still readable and one byte more is not, for successes and errors alike.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.size));
    const std::string body = body_of(c.size, R"({"error":"big","pad":)");
    ASSERT_EQ(c.size, body.size());
    server_.answer_always(ScriptedAnswer::json(c.status, body));
    const auto result = svc::api_get(client_, "/api/big");
    if (c.status < 400) {
      ASSERT_EQ(c.readable, result.has_value());
      if (!c.readable) {
        EXPECT_EQ(svc::texts::kBadResponse, result.error());
      }
    } else {
      ASSERT_FALSE(result.has_value());
      // An error answer over the cap loses its own text "big" and falls back to the general one.
      EXPECT_EQ(c.readable ? "big" : svc::texts::kSomethingWentWrong, result.error());
    }
  }
}

TEST_F(ApiRequest, RedirectsAreFollowedUpToFive) {
  server_.answer_with([](const loopback::RecordedRequest& r) {
    // The target's last part counts the redirects still to come: /api/hop/2 leads to /api/hop/1,
    // then to /api/hop/0, which answers with JSON.
    const int left = std::stoi(r.target.substr(std::string("/api/hop/").size()));
    if (left == 0) return ScriptedAnswer::json(200, R"({"arrived":true})");
    ScriptedAnswer a;
    a.status = 302;
    a.headers.emplace_back("Location", "/api/hop/" + std::to_string(left - 1));
    return a;
  });
  const auto five = svc::api_get(client_, "/api/hop/5");
  ASSERT_TRUE(five.has_value()) << five.error();
  EXPECT_EQ(json({{"arrived", true}}), *five);
  // The first request plus five redirects, for the targets 5 down to 0.
  EXPECT_EQ(6u, server_.requests().size());

  // One redirect too many counts as a failure to reach the server, not as a bad response.
  const auto six = svc::api_get(client_, "/api/hop/6");
  ASSERT_FALSE(six.has_value());
  EXPECT_EQ(svc::texts::kCantReachServer, six.error());
}

TEST_F(ApiRequest, NoCompleteAnswerInTimeIsATransportErrorWithOneLogLine) {
  svc::AgentSettings quick;
  quick.overall_timeout = std::chrono::milliseconds(300);
  // A new client is needed for the short time-out. The token is set on it afterwards, so that the
  // log check below has a secret to look for.
  client_ = svc::build_client(quick);
  svc::set_session_token(client_, "secret-token");

  struct Case {
    const char* name;
    ScriptedAnswer answer;
  } cases[] = {
      {"answers only after the time-out",
       [] {
         auto a = ScriptedAnswer::json(200, "{}");
         // Longer than the two-second bound below as well, so a client that waited for the answer
         // would fail the timing check.
         a.delay = std::chrono::milliseconds(3000);
         return a;
       }()},
      {"body trickles past the time-out",
       [] {
         // The 102 bytes go out in 11 pieces 100 ms apart, about a second in all. Data keeps
         // arriving at gaps shorter than 300 ms, so a limit on idle time alone would not end the
         // request; the overall limit has to.
         auto a = ScriptedAnswer::json(200, "[" + std::string(100, ' ') + "]");
         a.piece = 10;
         a.piece_delay = std::chrono::milliseconds(100);
         return a;
       }()},
      {"connection closes mid-body",
       [] {
         // A body cut short is reported as a lost connection, not as unreadable JSON.
         auto a = ScriptedAnswer::json(200, R"({"long":"body"})");
         a.cut_after = 5;
         return a;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so the count of one line below applies to that case alone.
    DebugLogFile log;
    server_.answer_always(c.answer);
    const auto started = std::chrono::steady_clock::now();
    const auto result = svc::api_request(client_, "PATCH", "/api/slow?q=1", json{{"a", 1}});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ("can't reach the server \xE2\x80\x94 check your connection", result.error());
    const std::string text = log.text();
    // The line names the method and the path with its query, but must contain neither the server's
    // address nor the session token.
    EXPECT_TRUE(text.starts_with("transport error on PATCH /api/slow?q=1: ")) << text;
    EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << text;
    EXPECT_EQ(std::string::npos, text.find("secret-token"));
    EXPECT_EQ(std::string::npos, text.find(server_.base()));
  }
}

// A server that answers, even with an error status or with something other than JSON, has been
// reached, so neither call counts as a transport error. The log text is also empty if the file was
// never created.
TEST_F(ApiRequest, ErrorAnswersWriteNoLogLine) {
  DebugLogFile log;
  server_.answer_always(ScriptedAnswer::json(500, "{}"));
  ASSERT_FALSE(svc::api_get(client_, "/api/x").has_value());
  server_.answer_always(ScriptedAnswer::json(200, "<html>"));
  ASSERT_FALSE(svc::api_get(client_, "/api/x").has_value());
  EXPECT_EQ("", log.text());
}

// Copies refer to one token, so a change made through either is seen by both, even through the
// const copy. The first request goes out from the copy with the cookie, the second from the
// original after the copy has cleared it.
TEST_F(ApiRequest, CopiesShareTheTokenAndATokenSetLaterGoesOnLaterRequests) {
  const svc::ApiClient copy = client_;
  EXPECT_EQ(std::nullopt, svc::session_token(copy));
  svc::set_session_token(client_, "abc");
  EXPECT_EQ("abc", svc::session_token(copy));
  ASSERT_TRUE(svc::api_get(copy, "/api/me").has_value());
  svc::set_session_token(copy, std::nullopt);
  ASSERT_TRUE(svc::api_get(client_, "/api/me").has_value());
  const auto reqs = server_.requests();
  ASSERT_EQ(2u, reqs.size());
  EXPECT_EQ("chat_session=abc", reqs[0].header("Cookie"));
  EXPECT_EQ(std::nullopt, reqs[1].header("Cookie"));
}

// A null or absent "me" means nobody is signed in and is a success without a user. A user may come
// as an object or as an array with the id first, so [6] gives id 6. An id given as the string "5"
// is refused, not converted.
TEST_F(ApiRequest, FetchMeReadsTheMemberMe) {
  struct Case {
    int status;
    std::string body;
    std::optional<std::int64_t> user_id;  // with no error: absent = no user
    std::string error;
  } cases[] = {
      {200, R"({"me":null})", std::nullopt, ""},
      {200, R"({"other":1})", std::nullopt, ""},
      {200, R"({"me":{"id":5,"handle":"ann"}})", 5, ""},
      {200, R"({"me":[6]})", 6, ""},
      {200, R"({"me":{"id":"5"}})", std::nullopt, svc::texts::kUnexpectedResponse},
      {200, R"({"me":{}})", std::nullopt, svc::texts::kUnexpectedResponse},
      {200, R"({"me":true})", std::nullopt, svc::texts::kUnexpectedResponse},
      {200, "<html>", std::nullopt, svc::texts::kBadResponse},
      {401, R"({"error":"not signed in"})", std::nullopt, "not signed in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server_.reset();
    server_.answer_always(ScriptedAnswer::json(c.status, c.body));
    const auto me = svc::fetch_me(client_);
    ASSERT_EQ(1u, server_.requests().size());
    EXPECT_EQ("GET", server_.requests()[0].method);
    EXPECT_EQ("/api/me", server_.requests()[0].target);
    // In this table an empty error text marks a success, so a failure with an empty text can't be
    // listed here.
    if (!c.error.empty()) {
      ASSERT_FALSE(me.has_value());
      EXPECT_EQ(c.error, me.error());
      continue;
    }
    ASSERT_TRUE(me.has_value()) << me.error();
    // Two layers: the outer one says whether the call succeeded, the inner one whether there is a
    // user.
    ASSERT_EQ(c.user_id.has_value(), me->has_value());
    if (c.user_id) {
      EXPECT_EQ(*c.user_id, (*me)->id);
    }
  }
}

}  // namespace
