/*
 * Checks the session workers by the requests they send and the events they post. A table row holds
 * a name, a function that starts the worker, the scripted answer, the expected requests and the
 * expected events as text. An empty event list means that the worker must stay silent. Logout is
 * tested by hand, because it takes a client and no WorkerContext.
 */
#include <string>

#include "service/error_texts.hpp"
#include "worker_harness.hpp"

namespace {

using namespace worker_test;
using svc::WorkerContext;

// Held as a std::string so that rows can append it to a literal with +.
const std::string kCantReach = svc::texts::kCantReachServer;
// Spliced into bodies as raw JSON: the success rows send {"me":{"id":7,"name":"Ann"}} and so
// expect user=7.
const std::string kUser = R"({"id":7,"name":"Ann"})";

// Needed by the login row, since a login answered without a session cookie counts as failed even
// when it names a user.
ScriptedAnswer ok_with_cookie(std::string body, std::string cookie) {
  ScriptedAnswer a = ok(std::move(body));
  a.headers.emplace_back("Set-Cookie", std::move(cookie));
  return a;
}

class SessionWorkers : public WorkerTable {};

// A null or absent "me" is a normal signed-out state, while a "me" of the wrong shape, such as the
// string id "7", is a failure. A 200 answer that is not JSON gets a different text from JSON of
// the wrong shape.
TEST_F(SessionWorkers, FetchMe) {
  auto start = [](WorkerContext c) { return svc::fetch_me_thread(std::move(c)); };
  check({
      {"signed in", start, always(ok(R"({"me":)" + kUser + "}")), {"GET /api/me"}, {"SignedIn user=7"}},
      {"me null", start, always(ok(R"({"me":null})")), {"GET /api/me"}, {"SignedOut"}},
      {"me absent", start, always(ok("{}")), {"GET /api/me"}, {"SignedOut"}},
      {"me not a user",
       start,
       always(ok(R"({"me":{"id":"7"}})")),
       {"GET /api/me"},
       {"SignInFailed guest_form=false unexpected response from the server"}},
      {"error answer",
       start,
       always(fail(401, R"({"error":"sign in first"})")),
       {"GET /api/me"},
       {"SignInFailed guest_form=false sign in first"}},
      {"not json",
       start,
       always(text("<html>")),
       {"GET /api/me"},
       {"SignInFailed guest_form=false bad response"}},
      {"no answer", start, always(cut()), {"GET /api/me"}, {"SignInFailed guest_form=false " + kCantReach}},
  });
}

// The guest row succeeds without a cookie; the login row with the same body does not.
TEST_F(SessionWorkers, SignIn) {
  auto guest = [](WorkerContext c) {
    return svc::sign_in_thread(std::move(c), "guest", "", "", "Gus", 3, true, false);
  };
  auto login = [](WorkerContext c) {
    return svc::sign_in_thread(std::move(c), "login", "a@b.c", "pw", "", 0, false, true);
  };
  // The address is sent as both email and username. The final true of the login call goes with
  // "lang":"he" here. The keys are in alphabetical order, as nlohmann::json writes an object.
  const std::string login_request =
      R"(POST /api/login {"email":"a@b.c","keep_guest":false,"lang":"he","name":"","password":"pw","username":"a@b.c"})";
  check({
      {"guest",
       guest,
       always(ok(R"({"me":)" + kUser + "}")),
       {R"(POST /api/guest {"color":3,"name":"Gus"})"},
       {"SignedIn user=7"}},
      // The failure belongs to the form that started the sign-in.
      {"guest refused",
       guest,
       always(fail(400, R"({"error":"pick another name"})")),
       {R"(POST /api/guest {"color":3,"name":"Gus"})"},
       {"SignInFailed guest_form=true pick another name"}},
      {"guest malformed",
       guest,
       always(ok(R"({"me":[]})")),
       {R"(POST /api/guest {"color":3,"name":"Gus"})"},
       {"SignInFailed guest_form=true unexpected response from the server"}},
      {"login",
       login,
       always(ok_with_cookie(R"({"me":)" + kUser + "}", "chat_session=tok; Path=/")),
       {login_request},
       {"SignedIn user=7"}},
      {"login without a session",
       login,
       always(ok(R"({"me":)" + kUser + "}")),
       {login_request},
       {"SignInFailed guest_form=false the server did not start a session"}},
      {"login unreachable",
       login,
       always(cut()),
       {login_request},
       {"SignInFailed guest_form=false " + kCantReach}},
  });
}

// Failures post nothing at all, so the user sees no error for a missing country. An empty string
// is still a string and is reported, whereas the number 972 is not.
TEST_F(SessionWorkers, FetchCountry) {
  auto start = [](WorkerContext c) { return svc::fetch_country_thread(std::move(c)); };
  check({
      {"country", start, always(ok(R"({"country":"IL"})")), {"GET /api/geo"}, {"CountryKnown 'IL'"}},
      {"empty country", start, always(ok(R"({"country":""})")), {"GET /api/geo"}, {"CountryKnown ''"}},
      {"country not a string", start, always(ok(R"({"country":972})")), {"GET /api/geo"}, {}},
      {"no country", start, always(ok("{}")), {"GET /api/geo"}, {}},
      {"answer not an object", start, always(ok(R"(["IL"])")), {"GET /api/geo"}, {}},
      {"error answer", start, always(fail(500, R"({"error":"geo down"})")), {"GET /api/geo"}, {}},
      {"no answer", start, always(cut()), {"GET /api/geo"}, {}},
  });
}

// Unlike in FetchMe, an absent "me" is a failure here, because a verified account must come back
// with its user. The id 1.5 is refused since ids are integers.
TEST_F(SessionWorkers, VerifyEmail) {
  // The leading zero shows that the code travels as a string; as a number it would be lost.
  auto start = [](WorkerContext c) { return svc::verify_email_thread(std::move(c), "012345"); };
  const std::string request = R"(POST /api/verify {"code":"012345"})";
  check({
      {"verified", start, always(ok(R"({"me":)" + kUser + "}")), {request}, {"EmailVerified user=7"}},
      {"me absent", start, always(ok("{}")), {request}, {"VerifyFailed unexpected response"}},
      {"me not a user",
       start,
       always(ok(R"({"me":{"id":1.5}})")),
       {request},
       {"VerifyFailed unexpected response"}},
      {"wrong code",
       start,
       always(fail(400, R"({"error":"wrong code"})")),
       {request},
       {"VerifyFailed wrong code"}},
      {"not json", start, always(text("ok")), {request}, {"VerifyFailed bad response"}},
      {"no answer", start, always(cut()), {request}, {"VerifyFailed " + kCantReach}},
  });
}

// The first argument becomes "lang". The quiet flag is sent nowhere and comes back in CodeSent,
// but VerifyFailed does not carry it, so a quiet resend reports its failure like a loud one. A 204
// without a body also counts as sent.
TEST_F(SessionWorkers, ResendCode) {
  auto loud = [](WorkerContext c) { return svc::resend_code_thread(std::move(c), "en", false); };
  auto quiet = [](WorkerContext c) { return svc::resend_code_thread(std::move(c), "he", true); };
  check({
      {"sent", loud, always(ok("{}")), {R"(POST /api/verify/send {"lang":"en"})"}, {"CodeSent quiet=false"}},
      {"sent quietly",
       quiet,
       always(ok(R"({"ok":true})")),
       {R"(POST /api/verify/send {"lang":"he"})"},
       {"CodeSent quiet=true"}},
      {"sent, no content",
       loud,
       always(no_content()),
       {R"(POST /api/verify/send {"lang":"en"})"},
       {"CodeSent quiet=false"}},
      {"too soon",
       quiet,
       always(fail(429, R"({"error":"wait a minute"})")),
       {R"(POST /api/verify/send {"lang":"he"})"},
       {"VerifyFailed wait a minute"}},
      {"no answer",
       loud,
       always(cut()),
       {R"(POST /api/verify/send {"lang":"en"})"},
       {"VerifyFailed " + kCantReach}},
  });
}

// Failures arrive as the general ActionFailed, not as a profile event of their own.
TEST_F(SessionWorkers, SaveProfile) {
  auto start = [](WorkerContext c) {
    nlohmann::json body = nlohmann::json::object();
    body["name"] = "Ann B";
    body["handle"] = "annb";
    body["color"] = 4;
    body["avatar"] = "f1";
    return svc::save_profile_thread(std::move(c), std::move(body));
  };
  // The fields were set as name, handle, color, avatar, but nlohmann::json sorts keys, so the
  // expected text starts with avatar.
  const std::string request = R"(PATCH /api/me {"avatar":"f1","color":4,"handle":"annb","name":"Ann B"})";
  check({
      {"saved", start, always(ok(R"({"me":)" + kUser + "}")), {request}, {"ProfileSaved user=7"}},
      {"me not a user",
       start,
       always(ok(R"({"me":"ann"})")),
       {request},
       {"ActionFailed unexpected response"}},
      {"handle taken",
       start,
       always(fail(409, R"({"error":"handle taken"})")),
       {request},
       {"ActionFailed handle taken"}},
      {"no answer", start, always(cut()), {request}, {"ActionFailed " + kCantReach}},
  });
}

TEST_F(SessionWorkers, LogoutCarriesItsOwnClientsTokenAndPostsNothing) {
  // Sign-out clears the shared client first; the logout still names the ending session.
  svc::ApiClient own = svc::build_client();
  svc::set_session_token(own, "ending-session");
  // With the shared client emptied, a logout that used it would carry no cookie and fail the check
  // below.
  svc::set_session_token(client_, std::nullopt);
  // Success, refusal and a cut connection must look the same to the caller. The client is reused
  // for each, so its token has to survive the earlier rounds.
  for (const ScriptedAnswer& answer : {ok("{}"), fail(401, R"({"error":"gone"})"), cut()}) {
    SCOPED_TRACE(answer.status);
    // Forgets the previous round's request, so that exactly one is expected each time.
    server_.reset();
    server_.answer_always(answer);
    ASSERT_TRUE(svc::logout_thread(own));
    // Read straight after the call, so the request must have reached the server by the time
    // logout_thread returns.
    const auto reqs = server_.requests();
    ASSERT_EQ(1u, reqs.size());
    EXPECT_EQ("POST /api/logout", describe(reqs[0]));
    EXPECT_EQ("chat_session=ending-session", reqs[0].header("Cookie"));
    // The request has no body, hence no content type.
    EXPECT_FALSE(reqs[0].header("Content-Type"));
  }
}

}  // namespace
