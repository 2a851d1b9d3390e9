#pragma once

// The service client shared by the UI thread and the workers, and the session token it carries.

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "service/http_agent.hpp"
#include "service/records.hpp"

namespace svc {

// The value of the chat_session cookie; absent means signed out. The lock is held only to
// copy the token out or to store a new one, never during a request.
struct SessionHolder {
  mutable std::mutex lock;
  std::optional<std::string> token;
};

// The service client shared by the UI thread and every worker. Copies are cheap and share
// both the agent (its pool of connections) and the session holder.
struct ApiClient {
  std::shared_ptr<HttpAgent> agent;
  std::shared_ptr<SessionHolder> session;
};

// A new agent with the standard settings and an empty session holder.
ApiClient build_client();
// The same with other agent settings (tests use short time-outs).
ApiClient build_client(const AgentSettings& settings);

std::optional<std::string> session_token(const ApiClient& client);
void set_session_token(const ApiClient& client, std::optional<std::string> token);

using ApiResult = std::expected<nlohmann::json, std::string>;

// One API call: method ("GET", "POST", "PUT", "PATCH", "DELETE"), a path below the base
// address starting with "/api/", and an optional JSON body sent compact. The answer's JSON
// value, or a short user-facing error text.
ApiResult api_request(const ApiClient& client, std::string_view method, std::string_view path,
                      std::optional<nlohmann::json> body);

// The same for a caller that uses no answer: any status below 400 is success whatever its body
// (a 204 has none), so an accepted request is never reported as failed.
std::expected<void, std::string> api_request_ignoring_answer(const ApiClient& client, std::string_view method,
                                                             std::string_view path,
                                                             std::optional<nlohmann::json> body);

ApiResult api_get(const ApiClient& client, std::string_view path);
// The answer of a GET that succeeded, its body not read yet (for the large answers read from
// their text, service/records_text.hpp); failures as api_get words them.
std::expected<HttpAnswer, std::string> api_get_answer(const ApiClient& client, std::string_view path);
ApiResult api_post(const ApiClient& client, std::string_view path, nlohmann::json body);
ApiResult api_post_no_body(const ApiClient& client, std::string_view path);

// "GET" "/api/me": no user when its "me" is absent or null (not signed in), else that User;
// "unexpected response from the server" when "me" is not a valid User.
std::expected<std::optional<User>, std::string> fetch_me(const ApiClient& client);

}  // namespace svc
