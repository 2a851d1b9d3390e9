/*
 * Performs one blocking HTTP request at a time per borrowed libcurl handle. `perform` leases a
 * handle from the locked pool, sets every option afresh, and lets the callbacks fill a `Transfer`
 * on its own stack while `curl_easy_perform` runs. The result is then an answer, an answer marked
 * incomplete, or an error text. Concurrent calls share only the idle list and the constant
 * settings, and the mutex is not held during network traffic.
 */
#include "service/http_agent.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace svc {

namespace {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The back is trimmed of CR and LF too, because libcurl passes header lines with their line
// ending: " text/html\r\n" becomes "text/html".
std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// State of one `perform` call, handed to the callbacks as their user pointer. `settings` and
// `request` are borrowed and must outlive the transfer.
struct Transfer {
  const AgentSettings* settings = nullptr;
  HttpAnswer answer;
  bool overflow = false;
  const HttpRequest* request = nullptr;
};

// The callbacks run inside libcurl's C frames, so no exception may leave them: a failure
// aborts the transfer instead.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) try {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  // Each response (an interim 1xx, every redirect, the final one) starts with its status line;
  // only the headers of the last one belong to the answer.
  if (line.starts_with("HTTP/")) {
    t->answer.headers.clear();
    return n;
  }
  // Lines without a colon, such as the blank line that ends the headers, are skipped but still
  // counted as consumed; a smaller count would abort the transfer.
  if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    t->answer.headers.push_back(
        {std::string(trim_ows(line.substr(0, colon))), std::string(trim_ows(line.substr(colon + 1)))});
  }
  return n;
} catch (...) {
  return 0;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) try {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Checked before appending, so the kept body never exceeds the limit: at the default 10485760
  // bytes a body of exactly that size passes, and one more byte aborts. `overflow` tells this
  // abort from other write errors.
  if (t->answer.body.size() + n > t->settings->max_body_bytes) {
    t->overflow = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t->answer.body.append(data, n);
  return n;
} catch (...) {
  return CURL_WRITEFUNC_ERROR;
}

std::size_t on_read(char* buf, std::size_t size, std::size_t count, void* user) try {
  auto* t = static_cast<Transfer*>(user);
  return t->request->body_reader(buf, size * count);
} catch (...) {
  return CURL_READFUNC_ABORT;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool has_header(const HttpRequest& request, std::string_view name) {
  return std::any_of(request.headers.begin(), request.headers.end(),
                     [&](const HttpHeader& h) { return iequals(h.name, name); });
}

}  // namespace

std::vector<std::string> HttpAnswer::header_values(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& h : headers)
    if (iequals(h.name, name)) values.push_back(h.value);
  return values;
}

HttpAgent::HttpAgent(AgentSettings settings) : settings_(settings) {
  // libcurl's global set-up runs once per process, however many agents are built, and is finished
  // before any of them can create a handle.
  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only idle handles are freed here. A running request still returns its handle through the agent,
// so no `perform` may be in progress when the agent is destroyed.
HttpAgent::~HttpAgent() {
  for (void* h : idle_) curl_easy_cleanup(static_cast<CURL*>(h));
}

// Takes the most recently returned handle first. With an empty pool it creates one outside the
// lock; the result is null when libcurl cannot.
void* HttpAgent::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      void* h = idle_.back();
      idle_.pop_back();
      return h;
    }
  }
  return curl_easy_init();
}

void HttpAgent::release(void* handle) {
  // Reset drops every option but keeps the live connection for the next request.
  curl_easy_reset(static_cast<CURL*>(handle));
  {
    std::lock_guard lock(mutex_);
    // With the default of 8, a handle returned while eight are already idle is cleaned up below,
    // which closes its connection.
    if (idle_.size() < settings_.max_idle_handles) {
      idle_.push_back(handle);
      return;
    }
  }
  curl_easy_cleanup(static_cast<CURL*>(handle));
}

std::expected<HttpAnswer, std::string> HttpAgent::perform(const HttpRequest& request) {
  // Returns the handle on every way out. It is declared before the buffers and the header list, so
  // it is destroyed after them, and the reset in `release` then drops the handle's pointers to
  // them without reading them.
  struct Lease {
    HttpAgent* agent;
    void* handle;
    ~Lease() {
      if (handle != nullptr) agent->release(handle);
    }
  } lease{this, acquire()};
  if (lease.handle == nullptr) return std::unexpected(std::string("could not create an HTTP handle"));
  CURL* curl = static_cast<CURL*>(lease.handle);

  Transfer transfer;
  transfer.settings = &settings_;
  transfer.request = &request;
  char error_buffer[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name look-ups
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.overall_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings_.max_redirects);
  curl_easy_setopt(curl, CURLOPT_MAXCONNECTS, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // libcurl sends no User-Agent by default; the agent names the library, never the program.
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl/" LIBCURL_VERSION);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

  const bool streamed = static_cast<bool>(request.body_reader);
  const bool with_body = streamed || request.body.has_value();
  // The body decides as well as the method: a DELETE without a body takes the plain branch below,
  // while a DELETE with one is sent like a POST under its own method name.
  const bool sends_length =
      with_body || request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
  if (sends_length) {
    // A request of these methods without a body still says Content-Length: 0.
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    if (streamed) {
      curl_easy_setopt(curl, CURLOPT_READFUNCTION, &on_read);
      curl_easy_setopt(curl, CURLOPT_READDATA, &transfer);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body_length));
    } else {
      const std::string& body = request.body ? *request.body : std::string();
      // The size must be set before COPYPOSTFIELDS, which otherwise measures up to the first zero
      // byte. libcurl makes its own copy, so `body` may end with this block.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    // This replaces only the method word; how the body is sent stays as POST set it up.
    if (request.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    if (request.method != "GET") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  auto add_header = [&](const std::string& line) {
    curl_slist* head = curl_slist_append(headers.get(), line.c_str());
    // Appending to a non-empty list returns the same head, so only the first append is stored;
    // resetting to the pointer already held would free the list. A failed append returns null and
    // leaves the earlier entries in place.
    if (head != nullptr && !headers) headers.reset(head);
  };
  for (const auto& h : request.headers) add_header(h.name + ": " + h.value);
  if (sends_length) {
    // libcurl adds these by itself to a request with a body; the request carries only ours.
    if (!has_header(request, "Content-Type")) add_header("Content-Type:");
    add_header("Expect:");
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.answer.status);
  // The list is freed before the handle is released, so the handle must stop pointing to it.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);

  if (rc == CURLE_OK) return std::move(transfer.answer);
  // Both conditions are needed: an exception caught in a callback also ends as a write error, but
  // without `overflow`, and is reported as a failure. Here the status and headers already received
  // are kept.
  if (rc == CURLE_WRITE_ERROR && transfer.overflow) {
    transfer.answer.body.clear();
    transfer.answer.body_complete = false;
    return std::move(transfer.answer);
  }
  // The buffer holds the more specific text but can stay empty; the generic text for the code then
  // stands in.
  std::string description = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(rc);
  return std::unexpected(std::move(description));
}

}  // namespace svc
