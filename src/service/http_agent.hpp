#pragma once

// The HTTP core over libcurl: agent settings, requests, answers and streamed bodies.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

struct AgentSettings {
  // Bounds the whole request: connecting, sending and reading the whole answer.
  std::chrono::milliseconds overall_timeout{20'000};
  std::chrono::milliseconds connect_timeout{30'000};
  long max_redirects = 5;
  // Longest answer body kept; a longer one is cut off and marked incomplete.
  std::size_t max_body_bytes = 10 * 1024 * 1024;
  // Easy handles (each with its live connection) kept for reuse between requests.
  std::size_t max_idle_handles = 8;
};

struct HttpHeader {
  std::string name;
  std::string value;
};

// A response as it arrived (after any redirects).
struct HttpAnswer {
  long status = 0;
  std::vector<HttpHeader> headers;  // in arrival order, of the final response only
  std::string body;
  bool body_complete = true;  // false when the body passed max_body_bytes (body is then empty)

  // Values of every header with this name (ASCII case-insensitive), in arrival order.
  std::vector<std::string> header_values(std::string_view name) const;
};

// Fills buf with the next bytes of a streamed body; 0 at the end.
using BodyReader = std::function<std::size_t(char* buf, std::size_t size)>;

struct HttpRequest {
  std::string method;  // "GET", "POST", "PUT", "PATCH" or "DELETE"
  std::string url;
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;  // sent whole, with its length
  // A streamed body of exactly body_length bytes (used instead of body when set).
  BodyReader body_reader;
  std::uint64_t body_length = 0;
};

// The HTTP agent shared by every thread. libcurl's shared connection cache is not safe across
// concurrent threads, so each request borrows an easy handle of its own from a small locked
// pool; a returned handle keeps its connection for the next request. No cookie store.
class HttpAgent {
 public:
  explicit HttpAgent(AgentSettings settings = {});
  ~HttpAgent();
  HttpAgent(const HttpAgent&) = delete;
  HttpAgent& operator=(const HttpAgent&) = delete;

  // The answer, or libcurl's own description of why there is none (name resolution,
  // connection, TLS, time-out, a connection broken before the answer was complete).
  std::expected<HttpAnswer, std::string> perform(const HttpRequest& request);

  const AgentSettings& settings() const { return settings_; }

 private:
  void* acquire();
  void release(void* handle);

  const AgentSettings settings_;
  std::mutex mutex_;
  std::vector<void*> idle_;
};

}  // namespace svc
