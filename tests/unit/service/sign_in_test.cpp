/*
 * Exercises the two ways to sign in against the loopback server, looking at the request sent, the
 * result returned and the session token the client holds afterwards. authenticate() reads a user
 * from the answer and, for sign-up and login, also insists on a held session. account_sign_in()
 * judges by the status alone and reports an event. Both take a session cookie from a successful
 * answer and leave the held token alone on an error. The server is shared by the whole process, so
 * each test starts by resetting it.
 */
#include "service/sign_in.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "debug_log_file.hpp"
#include "service/error_texts.hpp"
#include "service_server.hpp"

namespace {

using loopback::ScriptedAnswer;

// Every cookie becomes its own Set-Cookie header in the given order, which lets a row test that
// the last one wins.
ScriptedAnswer answer(int status, std::vector<std::string> cookies, std::string body) {
  auto a = ScriptedAnswer::json(status, std::move(body));
  for (auto& c : cookies) a.headers.emplace_back("Set-Cookie", std::move(c));
  return a;
}

class SignIn : public testing::Test {
 protected:
  void SetUp() override { server_.reset(); }
  // Declared before client_ on purpose: members are initialised in order, and service_server()
  // sets QUORB_SERVER, which must be in place before build_client() runs.
  loopback::LoopbackHttpServer& server_ = loopback::service_server();
  svc::ApiClient client_ = svc::build_client();
};

// An unknown kind such as "anything" is posted as a login. The guest form carries just colour and
// name, so the language flag has no effect on it.
TEST_F(SignIn, EachKindPostsItsFormWithoutCookie) {
  struct Case {
    const char* kind;
    bool hebrew;
    std::string path, body;
  } cases[] = {
      {"guest", true, "/api/guest", R"({"color":3,"name":"Ann B"})"},
      {"signup", false, "/api/signup",
       R"({"email":"a@b.c","keep_guest":false,"lang":"en","name":"Ann B","password":"p w","username":"a@b.c"})"},
      {"signup", true, "/api/signup",
       R"({"email":"a@b.c","keep_guest":false,"lang":"he","name":"Ann B","password":"p w","username":"a@b.c"})"},
      {"login", false, "/api/login",
       R"({"email":"a@b.c","keep_guest":false,"lang":"en","name":"Ann B","password":"p w","username":"a@b.c"})"},
      {"anything", true, "/api/login",
       R"({"email":"a@b.c","keep_guest":false,"lang":"he","name":"Ann B","password":"p w","username":"a@b.c"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.hebrew ? " he" : " en"));
    server_.reset();
    server_.answer_always(answer(200, {"chat_session=new"}, R"({"me":{"id":1}})"));
    // A token is held on purpose; without it, the missing Cookie header checked below would prove
    // nothing.
    svc::set_session_token(client_, "held-token");
    ASSERT_TRUE(svc::authenticate(client_, c.kind, "a@b.c", "p w", "Ann B", 3, c.hebrew).has_value());
    const auto reqs = server_.requests();
    ASSERT_EQ(1u, reqs.size());
    EXPECT_EQ("POST", reqs[0].method);
    EXPECT_EQ(c.path, reqs[0].target);
    EXPECT_EQ(c.body, reqs[0].body);
    // QUORB_SERVER ends in two slashes, so this equality also shows that they were stripped.
    EXPECT_EQ(server_.base(), reqs[0].header("Origin"));
    EXPECT_EQ("application/json", reqs[0].header("Content-Type"));
    EXPECT_EQ(std::nullopt, reqs[0].header("Cookie"));
  }
}

TEST_F(SignIn, AnswersGiveTheUserOrAnErrorAndTheCookieRuleFillsTheHolder) {
  struct Case {
    const char* name;
    const char* kind;
    // With "old" held, a login answer without a cookie still succeeds and gives user 5. With
    // nothing held, the same answer is kNoSession. So the check is on the token held after the
    // answer, not on the cookie itself.
    std::optional<std::string> held_before;
    ScriptedAnswer served;
    std::optional<std::int64_t> user_id;  // else error
    std::string error;
    // Checked for failures too. A 200 answer with the body "<html>" is an error yet leaves "tok"
    // held, because the cookie is taken regardless of the body, while a 401 or 500 leaves the
    // holder as it was.
    std::optional<std::string> held_after;
  } cases[] = {
      {"guest without cookie", "guest", std::nullopt, answer(200, {}, R"({"me":{"id":5}})"), 5, "",
       std::nullopt},
      {"guest in array form", "guest", std::nullopt, answer(200, {"chat_session=g"}, R"({"me":[9]})"), 9, "",
       "g"},
      {"sign-up without cookie", "signup", std::nullopt, answer(200, {}, R"({"me":{"id":5}})"), std::nullopt,
       svc::texts::kNoSession, std::nullopt},
      {"sign-in with an empty cookie", "login", std::nullopt,
       answer(200, {"chat_session=; Path=/; HttpOnly"}, R"({"me":{"id":5}})"), std::nullopt,
       svc::texts::kNoSession, std::nullopt},
      {"sign-in without cookie keeps an earlier token", "login", "old", answer(200, {}, R"({"me":{"id":5}})"),
       5, "", "old"},
      {"token without attributes", "login", std::nullopt,
       answer(200, {"chat_session=tok; Path=/; HttpOnly; SameSite=Lax"}, R"({"me":{"id":7}})"), 7, "", "tok"},
      {"last of two cookies", "signup", std::nullopt,
       answer(200, {"chat_session=first", "theme=x", "chat_session=second"}, R"({"me":{"id":7}})"), 7, "",
       "second"},
      {"token kept when the body is bad", "login", std::nullopt, answer(200, {"chat_session=tok"}, "<html>"),
       std::nullopt, svc::texts::kBadResponse, "tok"},
      {"me absent", "login", std::nullopt, answer(200, {"chat_session=tok"}, "{}"), std::nullopt,
       svc::texts::kUnexpectedResponse, "tok"},
      {"me null", "guest", std::nullopt, answer(200, {}, R"({"me":null})"), std::nullopt,
       svc::texts::kUnexpectedResponse, std::nullopt},
      {"me not a user", "login", std::nullopt, answer(200, {"chat_session=tok"}, R"({"me":{"id":"7"}})"),
       std::nullopt, svc::texts::kUnexpectedResponse, "tok"},
      {"401 with error text, no cookie taken", "login", "old",
       answer(401, {"chat_session=evil"}, R"({"error":"wrong password"})"), std::nullopt, "wrong password",
       "old"},
      {"500 without JSON", "guest", std::nullopt, answer(500, {"chat_session=evil"}, "oops"), std::nullopt,
       svc::texts::kSomethingWentWrong, std::nullopt},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.answer_always(c.served);
    // The client is shared by the rows, so this also clears the token left by the previous one
    // when held_before is nullopt.
    svc::set_session_token(client_, c.held_before);
    const auto user = svc::authenticate(client_, c.kind, "a@b.c", "pw", "Ann", 1, false);
    if (c.user_id) {
      ASSERT_TRUE(user.has_value()) << user.error();
      EXPECT_EQ(*c.user_id, user->id);
    } else {
      ASSERT_FALSE(user.has_value());
      EXPECT_EQ(c.error, user.error());
    }
    EXPECT_EQ(c.held_after, svc::session_token(client_));
  }
}

TEST_F(SignIn, NoAnswerIsCantReachWithoutALogLine) {
  svc::AgentSettings quick;
  quick.overall_timeout = std::chrono::milliseconds(200);
  client_ = svc::build_client(quick);
  auto slow = answer(200, {"chat_session=late"}, R"({"me":{"id":1}})");
  // Ten times the 200 ms limit, so the client gives up long before the answer and its cookie could
  // arrive.
  slow.delay = std::chrono::milliseconds(2000);
  server_.answer_always(slow);
  // Opened before both calls, so that a line logged by either would show up in the final check.
  loopback::DebugLogFile log;

  const auto user = svc::authenticate(client_, "guest", "", "", "Ann", 1, false);
  ASSERT_FALSE(user.has_value());
  EXPECT_EQ(svc::texts::kCantReachServer, user.error());
  EXPECT_EQ(std::nullopt, svc::session_token(client_));
  EXPECT_EQ(svc::AppEvent(svc::AppEvent::ActionFailed{svc::texts::kCantReachServer}).tag(),
            svc::account_sign_in(client_, "login", "a@b.c", "pw", false).tag());
  EXPECT_EQ("", log.text());
}

// The body does not matter below 400: a 204 with text that is not JSON and a 201 with nothing both
// switch the account, even without a new token.
TEST_F(SignIn, AccountDialogSwitchesOnAnyAnswerBelow400) {
  struct Case {
    const char* name;
    ScriptedAnswer served;
    std::optional<std::string> error;  // absent: AccountSwitched
    std::string held_after;
  } cases[] = {
      {"new token", answer(200, {"chat_session=B; Path=/"}, "{}"), std::nullopt, "B"},
      {"no token, body unread", answer(204, {}, "not json at all"), std::nullopt, "A"},
      {"empty cookie keeps the old token", answer(201, {"chat_session="}, ""), std::nullopt, "A"},
      {"error text", answer(403, {"chat_session=C"}, R"({"error":"nope"})"), "nope", "A"},
      {"error without text", answer(502, {}, "<html>"), svc::texts::kSomethingWentWrong, "A"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.reset();
    server_.answer_always(c.served);
    // Starting from "A" tells the outcomes apart: "B" after a new cookie, "A" after an empty one
    // or an error, even if the error answer brings "C".
    svc::set_session_token(client_, "A");
    const svc::AppEvent event = svc::account_sign_in(client_, "signup", "x@y.z", "pw", true);
    if (c.error) {
      ASSERT_TRUE(event.is<svc::AppEvent::ActionFailed>());
      EXPECT_EQ(*c.error, std::get<svc::AppEvent::ActionFailed>(event.payload).error);
    } else {
      EXPECT_TRUE(event.is<svc::AppEvent::AccountSwitched>());
    }
    EXPECT_EQ(c.held_after, svc::session_token(client_));
    const auto reqs = server_.requests();
    ASSERT_EQ(1u, reqs.size());
    EXPECT_EQ("/api/signup", reqs[0].target);
    // This form has no name or lang, unlike the one authenticate() posts. The final true of the
    // call appears as keep_guest.
    EXPECT_EQ(R"({"email":"x@y.z","keep_guest":true,"password":"pw","username":"x@y.z"})", reqs[0].body);
    // Token "A" is held, but it must not be sent along with the new credentials.
    EXPECT_EQ(std::nullopt, reqs[0].header("Cookie"));
  }
}

TEST_F(SignIn, AccountSignInThreadPostsOneEventThenAsksForARepaint) {
  server_.answer_always(answer(200, {"chat_session=switched"}, "{}"));
  auto [sender, receiver] = svc::make_channel<svc::AppEvent>();
  std::atomic<int> repaints = 0;
  svc::account_sign_in_thread(
      client_, sender, [&] { ++repaints; }, "login", "x@y.z", "pw", false);

  // The worker runs on its own thread, so the test waits for the event. The limit of 10 seconds
  // matters just when none comes.
  const auto event = receiver.recv_for(std::chrono::seconds(10));
  ASSERT_TRUE(event.has_value());
  EXPECT_TRUE(event->is<svc::AppEvent::AccountSwitched>());
  // The repaint is requested after the event is sent, so the counter may still be 0 here. Polls
  // for up to 1000 × 5 ms, about 5 seconds.
  for (int i = 0; i < 1000 && repaints.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(1, repaints.load());
  // The token set by the worker is visible through the test's own client_.
  EXPECT_EQ("switched", svc::session_token(client_));
  // A short wait to catch a second event, which would mean that the worker reported its result
  // twice.
  EXPECT_FALSE(receiver.recv_for(std::chrono::milliseconds(50)).has_value());
  EXPECT_EQ("/api/login", server_.requests().at(0).target);
}

}  // namespace
