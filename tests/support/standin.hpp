#pragma once
// The stand-in service (tests/service/server.py) as a child process of a test program, on a
// free loopback port, with helpers for its test-control requests.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "service/http_agent.hpp"

namespace quorb_test {

// The stand-in service as a child process on a free loopback port; killed at the end, and
// ending by itself after its lifetime in any case.
class StandIn {
 public:
  StandIn() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      const std::string script = std::string(QUORB_SOURCE_DIR) + "/tests/service/server.py";
      ::execl("/usr/bin/python3", "python3", script.c_str(), "--port", "0", "--lifetime", "90",
              "--test-control", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    FILE* out = ::fdopen(fds[0], "r");
    char line[256] = {};
    if (out && std::fgets(line, sizeof line, out)) {
      const std::string text = line;
      const auto at = text.find("http://");
      if (at != std::string::npos) {
        url_ = text.substr(at);
        while (!url_.empty() && (url_.back() == '\n' || url_.back() == '\r')) url_.pop_back();
      }
    }
    if (out) std::fclose(out);
  }
  ~StandIn() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& url() const { return url_; }

  // A JSON request; a failure is a test failure and gives null.
  nlohmann::json call(const std::string& method, const std::string& path,
                      const nlohmann::json& body = nullptr, std::vector<svc::HttpHeader> headers = {}) {
    svc::HttpRequest request;
    request.method = method;
    request.url = url_ + path;
    request.headers = std::move(headers);
    if (!body.is_null()) {
      request.body = body.dump();
      request.headers.push_back({"Content-Type", "application/json"});
    }
    return answer_of(request, path);
  }
  // Raw bytes as the body, as an upload sends them.
  nlohmann::json send_bytes(const std::string& path, std::string bytes,
                            std::vector<svc::HttpHeader> headers) {
    svc::HttpRequest request;
    request.method = "POST";
    request.url = url_ + path;
    request.headers = std::move(headers);
    request.body = std::move(bytes);
    return answer_of(request, path);
  }

 private:
  nlohmann::json answer_of(const svc::HttpRequest& request, const std::string& path) {
    auto answer = agent_.perform(request);
    if (!answer || answer->status >= 400) {
      ADD_FAILURE() << path << ": " << (answer ? answer->body : answer.error());
      return nullptr;
    }
    return nlohmann::json::parse(answer->body, nullptr, false);
  }

  pid_t pid_ = -1;
  std::string url_;
  svc::HttpAgent agent_;
};

// One stand-in for the whole test program: the program computes its service's base address
// once, so every test of the program talks to the same one.
inline StandIn& shared_standin() {
  static StandIn service;
  return service;
}

}  // namespace quorb_test
