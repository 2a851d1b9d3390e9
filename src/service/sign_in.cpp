/*
 * Builds and posts the JSON forms that open a session, then stores the token the answer's cookie
 * sets. Both flows share post_form and take_session_cookie: authenticate goes on to read the user
 * from the answer, while account_sign_in stops at the status and yields an event. Both check the
 * status before taking the cookie, so an answer of 400 or above leaves the stored token as it was.
 * account_sign_in_thread runs the second flow on a worker and posts the event itself.
 */
#include "service/sign_in.hpp"

#include <utility>

#include "service/answer_body.hpp"
#include "service/base_url.hpp"
#include "service/error_texts.hpp"
#include "service/json_text.hpp"
#include "service/session_cookie.hpp"
#include "service/worker_spawn.hpp"

namespace svc {

namespace {

// A JSON form posted without the session cookie: these requests start a session.
std::expected<HttpAnswer, std::string> post_form(const ApiClient& client, std::string_view path,
                                                 const nlohmann::json& body) {
  const std::string& base = cached_base_url();
  HttpRequest request;
  request.method = "POST";
  request.url = base + std::string(path);
  request.headers.push_back({"Origin", base});
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = compact_json(body);
  return client.agent->perform(request);
}

void take_session_cookie(const ApiClient& client, const HttpAnswer& answer) {
  // An answer without a token leaves the holder alone instead of clearing it.
  if (auto token = session_cookie_in(answer)) set_session_token(client, std::move(token));
}

}  // namespace

nlohmann::json sign_in_body(std::string_view kind, const std::string& email, const std::string& password,
                            const std::string& name, std::int64_t color, bool hebrew) {
  nlohmann::json body = nlohmann::json::object();
  if (kind == "guest") {
    body["color"] = color;
    body["name"] = name;
    return body;
  }
  body["email"] = email;
  body["keep_guest"] = false;
  body["lang"] = hebrew ? "he" : "en";
  body["name"] = name;
  body["password"] = password;
  body["username"] = email;
  return body;
}

std::expected<User, std::string> authenticate(const ApiClient& client, std::string_view kind,
                                              const std::string& email, const std::string& password,
                                              const std::string& name, std::int64_t color, bool hebrew) {
  const bool guest = kind == "guest";
  const std::string_view path = guest ? "/api/guest" : kind == "signup" ? "/api/signup" : "/api/login";
  auto answer = post_form(client, path, sign_in_body(kind, email, password, name, color, hebrew));
  // The agent's own error text is dropped for a fixed one; only an answer of 400 or above supplies
  // its wording.
  if (!answer) return std::unexpected(std::string(texts::kCantReachServer));
  if (answer->status >= 400) return std::unexpected(error_text(*answer));

  take_session_cookie(client, *answer);
  // This reads the client's holder, so it must come after the cookie is taken. Guests pass without
  // a token.
  if (!guest && !session_token(client)) return std::unexpected(std::string(texts::kNoSession));
  auto value = read_json_body(*answer);
  if (!value) return std::unexpected(std::move(value.error()));
  // find gives end() both for a missing "me" and for a value that is not an object; read_user is
  // then handed a null, and end() is never dereferenced.
  const auto me = value->find("me");
  auto user = read_user(me == value->end() ? nlohmann::json() : *me);
  if (!user) return std::unexpected(std::string(texts::kUnexpectedResponse));
  return std::move(*user);
}

AppEvent account_sign_in(const ApiClient& client, std::string_view mode, const std::string& email,
                         const std::string& password, bool keep_guest) {
  // Unlike sign_in_body, this form carries no lang or name, and keep_guest is the caller's choice.
  nlohmann::json body = nlohmann::json::object();
  body["email"] = email;
  body["keep_guest"] = keep_guest;
  body["password"] = password;
  body["username"] = email;
  auto answer = post_form(client, "/api/" + std::string(mode), body);
  if (!answer) return AppEvent::ActionFailed{texts::kCantReachServer};
  if (answer->status >= 400) return AppEvent::ActionFailed{error_text(*answer)};
  take_session_cookie(client, *answer);
  return AppEvent::AccountSwitched{};
}

void account_sign_in_thread(ApiClient client, EventSender events, std::function<void()> request_repaint,
                            std::string mode, std::string email, std::string password, bool keep_guest) {
  // Sends before asking for the repaint, so the event is already posted when the redraw is
  // requested. An empty repaint function is skipped.
  auto post = [](const EventSender& events, const std::function<void()>& repaint, AppEvent event) {
    events.send(std::move(event));
    if (repaint) repaint();
  };
  // Through the common spawn, so tests can run it in place like every other worker.
  const bool started = spawn_worker([=] {
    post(events, request_repaint, account_sign_in(client, mode, email, password, keep_guest));
  });
  // The worker captured copies, so events and request_repaint are still intact here, and a failed
  // spawn also yields one event.
  if (!started) post(events, request_repaint, AppEvent::ActionFailed{"couldn't start a worker"});
}

}  // namespace svc
