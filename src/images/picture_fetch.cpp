/*
 * Resolves a picture source to an absolute http(s) address and downloads such an address into
 * memory with libcurl. The two steps are separate: picture_address only parses and compares text,
 * while fetch_picture_bytes does the network work on the address it is handed. The body arrives
 * piecewise through on_body, which appends to a Body on the fetch's stack and ends the transfer
 * once the cap is passed. Failures come back as error strings.
 */
#include "images/picture_fetch.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include <fmt/format.h>

namespace images {
namespace {

struct UrlParts {
  std::string scheme, host, port;
};

struct CurlUrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
// Text handed out by curl_url_get belongs to the caller and has to go back through curl_free, not
// delete.
struct CurlFree {
  void operator()(char* p) const { curl_free(p); }
};
struct CurlEasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return s;
}

// Parses an absolute http(s) address; no scheme is guessed for anything else.
std::optional<UrlParts> parse_http_url(const std::string& text) {
  std::unique_ptr<CURLU, CurlUrlFree> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
    char* raw = nullptr;
    if (curl_url_get(url.get(), which, &raw, flags) != CURLUE_OK || !raw) return std::nullopt;
    std::unique_ptr<char, CurlFree> owned(raw);
    return std::string(raw);
  };
  auto scheme = part(CURLUPART_SCHEME, 0);
  auto host = part(CURLUPART_HOST, 0);
  // The flag fills in the scheme's own port when none is written, so an https address without a
  // port and one with :443 compare equal in picture_address.
  auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  UrlParts parts{lower(*scheme), lower(*host), *port};
  if (parts.scheme != "http" && parts.scheme != "https") return std::nullopt;
  return parts;
}

void global_init_once() {
  // Fetches may start on several threads at once; call_once makes the others wait until the first
  // has finished curl's global set-up.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What on_body has received so far. cut tells its own stop at the cap from other write errors.
struct Body {
  std::vector<std::uint8_t> bytes;
  std::size_t cap;
  bool cut = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t n = size * count;
  // bytes never grows past cap, so the subtraction can't wrap. With a cap of 100 and 90 bytes
  // held, a chunk of 25 adds 10, sets cut and returns 0, which curl reports as CURLE_WRITE_ERROR.
  const std::size_t room = body->cap - body->bytes.size();
  body->bytes.insert(body->bytes.end(), data, data + std::min(n, room));
  if (n > room) {
    body->cut = true;
    return 0;  // stop the transfer: the rest is never read
  }
  return n;
}

}  // namespace

std::expected<std::string, std::string> picture_address(std::string_view source, std::string_view base_url) {
  if (source.substr(0, 4) == "http") {
    if (!parse_http_url(std::string(source))) return std::unexpected(std::string("not a picture address"));
    return std::string(source);
  }
  const auto base = parse_http_url(std::string(base_url));
  if (!base) return std::unexpected(std::string("no service address for a relative picture"));
  std::string address = std::string(base_url) + std::string(source);
  // Appending can change more than the path: a base ending in ":80" followed by "80/a.png" reads
  // as port 8080. So the joined text is parsed afresh and compared with the base.
  const auto joined = parse_http_url(address);
  if (!joined || joined->scheme != base->scheme || joined->host != base->host || joined->port != base->port) {
    return std::unexpected(std::string("picture address leaves the service"));
  }
  return address;
}

std::expected<std::vector<std::uint8_t>, std::string> fetch_picture_bytes(const std::string& address,
                                                                          const FetchOptions& options) {
  global_init_once();
  std::unique_ptr<CURL, CurlEasyFree> curl(curl_easy_init());
  if (!curl) return std::unexpected(std::string("download failed: no HTTP agent"));
  Body body{{}, options.max_body};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  // Zero does not mean "no waiting" to curl: it selects the default connect timeout here and
  // switches the overall limit off below.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.overall_timeout.count()));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // loader threads: no SIGALRM for name look-ups
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  // curl keeps only this pointer, so body must stay in place until curl_easy_perform returns.
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  const CURLcode code = curl_easy_perform(h);
  // A write error with cut set is on_body's own stop, so the bytes up to the cap count as a
  // successful fetch.
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && body.cut)) {
    return std::unexpected(fmt::format("download failed: {}", curl_easy_strerror(code)));
  }
  // Without CURLOPT_FAILONERROR an HTTP error page still ends in CURLE_OK, so the status needs a
  // check of its own.
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) return std::unexpected(fmt::format("download failed: status {}", status));
  return std::move(body.bytes);
}

}  // namespace images
