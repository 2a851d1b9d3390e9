/*
 * Starts a Python service as a child process and talks to it over HTTP, so that a test can set
 * what the service offers and read back what it was asked. The address comes from the first line
 * the child prints, so the constructor blocks until that line or the end of the output arrives.
 * Offers and queries share one request path, which turns a refused or failed request into a test
 * failure. The free helpers build and check file contents, and the folder type gives a test a
 * place that goes away with it.
 */
#pragma once

// The stand-in service as a child process, a private temporary folder, and small file helpers
// for the update tests.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "service/http_agent.hpp"
#include "updater/file_digest.hpp"

namespace updtest {

namespace fs = std::filesystem;
using nlohmann::json;

// Killed at the end; ends by itself after its lifetime in any case.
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
      ::execl("/usr/bin/python3", "python3", script.c_str(), "--port", "0", "--lifetime", "120",
              "--test-control", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The parent's copy of the write end is closed by now, so a child that dies before printing
    // gives end of file here, not an endless wait.
    FILE* out = ::fdopen(fds[0], "r");
    char line[256] = {};
    if (out && std::fgets(line, sizeof line, out)) {
      const std::string text = line;
      // Text before the scheme is dropped and the line break after it is cut, so a path can be
      // appended to url_ directly.
      if (const auto at = text.find("http://"); at != std::string::npos) {
        url_ = text.substr(at);
        while (!url_.empty() && (url_.back() == '\n' || url_.back() == '\r')) url_.pop_back();
      }
    }
    if (out) std::fclose(out);
  }
  ~StandIn() {
    // A failed pipe or fork leaves pid_ at -1, and kill() with -1 would signal every process this
    // user may signal. Waiting afterwards reaps the child.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // A copy would hold the same pid_ and end the child a second time.
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  const std::string& url() const { return url_; }

  // A null body sends none. No answer, or a status of 400 and up, fails the test and returns null;
  // text that isn't JSON returns a discarded value and doesn't throw.
  json call(const std::string& method, const std::string& path, const json& body = nullptr) {
    svc::HttpRequest request;
    request.method = method;
    request.url = url_ + path;
    if (!body.is_null()) {
      request.body = body.dump();
      request.headers.push_back({"Content-Type", "application/json"});
    }
    auto answer = agent_.perform(request);
    if (!answer || answer->status >= 400) {
      ADD_FAILURE() << path << ": " << (answer ? answer->body : answer.error());
      return nullptr;
    }
    return json::parse(answer->body, nullptr, false);
  }

  // Serves the manifest (an object, or text as it is) and the downloads behind it.
  void offer(const json& manifest, const json& downloads = json::object(),
             const json& cut_after = json::object(), int status = 200) {
    call("POST", "/_test/update",
         {{"manifest", manifest}, {"downloads", downloads}, {"cut_after", cut_after}, {"status", status}});
  }

  // The recorded requests for a path.
  json requests(const std::string& path) { return call("GET", "/_test/requests?path=" + path)["requests"]; }

 private:
  pid_t pid_ = -1;
  std::string url_;
  svc::HttpAgent agent_;
};

// Three bytes become four characters and a short tail is padded: "Ma" gives "TWE=" and "M" gives
// "TQ==".
inline std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round for an input shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

inline std::string sha256_of(const std::string& bytes) {
  updater::Sha256 sha;
  sha.add(bytes.data(), bytes.size());
  return sha.finish_hex();
}

// A file that can't be opened reads as an empty string, just like an empty file.
inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces earlier content. The temporary stream closes at the end of the statement, so the bytes
// are written out before the function returns.
inline void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder under the temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    // The process id separates test programs running at once, the counter separates folders within
    // one.
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() / fmt::format("quorb-updater-{}-{}", ::getpid(), counter++);
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    // The error codes keep the destructor from throwing, and the owner's rights are added back
    // because a folder made read-only couldn't be emptied.
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace updtest
