/*
 * Sends the chat service's API requests and turns their outcomes into JSON values or short error
 * texts. Requests pass through perform_api_request, which adds the base address, the session
 * cookie and the optional body, then sorts out failures. The callers above it differ in what they
 * do with a successful answer: parse it, ignore its body or hand it back unread. The session token
 * is shared by all copies of a client and guarded by its lock.
 */
#include "service/api_client.hpp"

#include <fmt/format.h>

#include "service/answer_body.hpp"
#include "service/base_url.hpp"
#include "service/debug_log.hpp"
#include "service/error_texts.hpp"
#include "service/json_text.hpp"

namespace svc {

ApiClient build_client() {
  return build_client(AgentSettings{});
}

ApiClient build_client(const AgentSettings& settings) {
  return ApiClient{std::make_shared<HttpAgent>(settings), std::make_shared<SessionHolder>()};
}

std::optional<std::string> session_token(const ApiClient& client) {
  // The returned copy is made while the guard is still held, so a token being replaced on another
  // thread is never seen half written.
  std::lock_guard guard(client.session->lock);
  return client.session->token;
}

void set_session_token(const ApiClient& client, std::optional<std::string> token) {
  std::lock_guard guard(client.session->lock);
  client.session->token = std::move(token);
}

namespace {

// A failed transport and a status from 400 up both become an error text; any lower status returns
// the answer with its body unparsed.
std::expected<HttpAnswer, std::string> perform_api_request(const ApiClient& client, std::string_view method,
                                                           std::string_view path,
                                                           std::optional<nlohmann::json> body) {
  const std::string& base = cached_base_url();
  HttpRequest request;
  request.method = std::string(method);
  request.url = base + std::string(path);
  request.headers.push_back({"Origin", base});
  // The token is read anew for each request, so a change made by set_session_token applies from
  // the next request on. When signed out, no Cookie header is sent.
  if (auto token = session_token(client)) request.headers.push_back({"Cookie", "chat_session=" + *token});
  // An optional holding JSON null still counts as a body; only an absent one leaves out the
  // content type.
  if (body) {
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = compact_json(*body);
  }

  auto answer = client.agent->perform(request);
  if (!answer) {
    // The transport's own error goes only to the log; the user gets the general text.
    debug_log(fmt::format("transport error on {} {}: {}", method, path, answer.error()));
    return std::unexpected(std::string(texts::kCantReachServer));
  }
  if (answer->status >= 400) return std::unexpected(error_text(*answer));
  return std::move(*answer);
}

}  // namespace

ApiResult api_request(const ApiClient& client, std::string_view method, std::string_view path,
                      std::optional<nlohmann::json> body) {
  auto answer = perform_api_request(client, method, path, std::move(body));
  if (!answer) return std::unexpected(std::move(answer.error()));
  // An empty body is an error here even when the status was a success, so calls answered with 204
  // belong in api_request_ignoring_answer.
  return read_json_body(*answer);
}

std::expected<void, std::string> api_request_ignoring_answer(const ApiClient& client, std::string_view method,
                                                             std::string_view path,
                                                             std::optional<nlohmann::json> body) {
  auto answer = perform_api_request(client, method, path, std::move(body));
  if (!answer) return std::unexpected(std::move(answer.error()));
  return {};
}

std::expected<HttpAnswer, std::string> api_get_answer(const ApiClient& client, std::string_view path) {
  return perform_api_request(client, "GET", path, std::nullopt);
}

ApiResult api_get(const ApiClient& client, std::string_view path) {
  return api_request(client, "GET", path, std::nullopt);
}

ApiResult api_post(const ApiClient& client, std::string_view path, nlohmann::json body) {
  return api_request(client, "POST", path, std::move(body));
}

ApiResult api_post_no_body(const ApiClient& client, std::string_view path) {
  return api_request(client, "POST", path, std::nullopt);
}

std::expected<std::optional<User>, std::string> fetch_me(const ApiClient& client) {
  auto value = api_get(client, "/api/me");
  if (!value) return std::unexpected(std::move(value.error()));
  // A non-object answer, such as an array, gets the end iterator and so reads as not signed in
  // rather than as an error.
  const auto me = value->is_object() ? value->find("me") : value->end();
  if (me == value->end() || me->is_null()) return std::optional<User>();
  auto user = read_user(*me);
  if (!user) return std::unexpected(std::string(texts::kUnexpectedResponse));
  return std::optional<User>(std::move(*user));
}

}  // namespace svc
