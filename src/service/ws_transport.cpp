/*
 * Opens and drives a WebSocket connection from code that blocks, on top of Asio's asynchronous
 * calls. ws_connect_to parses the address and makes one attempt per redirect hop, all under a
 * single deadline; each attempt looks up the host, connects, does TLS if needed and upgrades. A
 * successful attempt hands its Impl to a LiveSocket. Each Impl owns its io_context, and handlers
 * run only while a method of the connection is running it, so one thread at a time should use a
 * socket. Handlers refer to locals and to the Impl, so pending work is aborted and drained before
 * either goes away.
 */
#include "service/ws_transport.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace svc {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Longest sleep between two looks at the stop flag, so a stop is noticed within about 100 ms
// during lookup, connect and handshakes.
constexpr std::chrono::milliseconds kStopCheckStep{100};
constexpr std::chrono::milliseconds kWriteTimeout{5000};
constexpr std::chrono::milliseconds kCloseTimeout{500};
// Upper bound only: draining returns as soon as no handlers are left.
constexpr std::chrono::milliseconds kDrainTimeout{1000};

struct WsUrl {
  bool tls = false;
  std::string host;  // without brackets
  std::string port;
  std::string target;

  bool default_port() const { return port == (tls ? "443" : "80"); }
  // The Host value needs brackets around an IPv6 address and leaves out the scheme's usual port:
  // host "::1" with port "8080" gives "[::1]:8080", while "example.com" with "443" under TLS stays
  // "example.com".
  std::string host_header() const {
    std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (!default_port()) h += ":" + port;
    return h;
  }
};

// Only the text is folded, so the prefix must be given in lower case.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::expected<WsUrl, std::string> parse_ws_url(std::string_view url) {
  WsUrl out;
  std::string_view rest;
  if (starts_with_nocase(url, "wss://")) {
    out.tls = true;
    rest = url.substr(6);
  } else if (starts_with_nocase(url, "ws://")) {
    rest = url.substr(5);
  } else {
    return std::unexpected("unsupported address: " + std::string(url));
  }
  const std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  // Anything up to the last '@' is user information and is not part of the host.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view port;
  // A bracketed host is taken whole first, since its own colons would otherwise be mistaken for
  // the port separator.
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::unexpected("bad address: " + std::string(url));
    out.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::unexpected("bad address: " + std::string(url));
      port = after.substr(1);
    }
  } else {
    const auto colon = authority.rfind(':');
    out.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (out.host.empty()) return std::unexpected("bad address: " + std::string(url));
  // An empty port passes and gets the scheme's default below. Digits only, at most five, means
  // std::stoul in lookup_endpoints can neither throw on the text nor overflow.
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      port.size() > 5) {
    return std::unexpected("bad port in address: " + std::string(url));
  }
  out.port = port.empty() ? (out.tls ? "443" : "80") : std::string(port);
  if (const auto hash = tail.find('#'); hash != std::string_view::npos) tail = tail.substr(0, hash);
  out.target = tail.empty() ? "/" : std::string(tail);
  if (out.target.front() == '?') out.target.insert(out.target.begin(), '/');
  return out;
}

// Where a redirect answer points, relative to the address that gave it.
std::expected<WsUrl, std::string> redirect_target(const WsUrl& from, std::string_view location) {
  // Redirects usually name http(s) addresses; they are mapped to ws(s) because parse_ws_url
  // accepts nothing else.
  if (starts_with_nocase(location, "https://"))
    return parse_ws_url("wss://" + std::string(location.substr(8)));
  if (starts_with_nocase(location, "http://")) return parse_ws_url("ws://" + std::string(location.substr(7)));
  if (starts_with_nocase(location, "ws://") || starts_with_nocase(location, "wss://"))
    return parse_ws_url(location);
  if (location.starts_with("//")) {
    return parse_ws_url(std::string(from.tls ? "wss:" : "ws:") + std::string(location));
  }
  if (location.empty()) return std::unexpected("redirect without a location");
  // Without a host in the location, the scheme, host and port of the answering address carry over
  // and only the target changes.
  WsUrl next = from;
  if (location.front() == '/') {
    next.target = std::string(location);
  } else {
    // The query goes first, since it may contain slashes; then the last path segment is replaced.
    // From "/a/ws?x=1/2", the location "v2" leads to "/a/v2".
    std::string base = from.target.substr(0, from.target.find('?'));
    base = base.substr(0, base.rfind('/') + 1);
    next.target = base + std::string(location);
  }
  return next;
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool is_ip_literal(const std::string& host) {
  boost::system::error_code ec;
  net::ip::make_address(host, ec);
  return !ec;
}

// One name lookup, shared by the attempt and the thread that runs it: whichever ends last frees
// it, so a lookup that answers after the attempt gave up touches nothing of the attempt's.
struct PendingLookup {
  std::mutex lock;
  std::condition_variable answered;
  bool done = false;
  std::expected<std::vector<std::string>, std::string> result;
};

// The addresses of the host, or why there are none; "stopped" or a time-out when the stop flag
// or the deadline come first. The lookup's thread is left to finish on its own then.
std::expected<std::vector<tcp::endpoint>, std::string> lookup_endpoints(const WsUrl& url,
                                                                        const NameLookup& lookup,
                                                                        Clock::time_point deadline,
                                                                        const std::atomic<bool>* stop) {
  auto pending = std::make_shared<PendingLookup>();
  try {
    // The thread gets copies of everything it uses and shares only the PendingLookup, because it
    // may still be running after this function has returned. An empty lookup falls back to
    // system_name_lookup.
    std::thread([pending, lookup = lookup ? lookup : NameLookup(system_name_lookup), host = url.host,
                 port = url.port] {
      std::expected<std::vector<std::string>, std::string> result;
      // An exception leaving a thread's function would end the program, so a throwing lookup is
      // turned into an ordinary failure.
      try {
        result = lookup(host, port);
      } catch (const std::exception& e) {
        result = std::unexpected(std::string(e.what()));
      }
      // The lock is taken only after the lookup has answered; holding it during the lookup would
      // keep the waiting side from seeing its deadline or the stop flag.
      std::lock_guard guard(pending->lock);
      pending->result = std::move(result);
      pending->done = true;
      pending->answered.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    return std::unexpected(std::string("couldn't start the name lookup: ") + e.what());
  }
  std::unique_lock guard(pending->lock);
  while (!pending->done) {
    if (stop && stop->load()) return std::unexpected(std::string("stopped"));
    const auto now = Clock::now();
    if (now >= deadline) return std::unexpected("timed out resolving " + url.host);
    // Gives up the lock while waiting and wakes at least every kStopCheckStep; the loop checks
    // everything again, so spurious wake-ups do no harm.
    pending->answered.wait_until(guard, std::min(deadline, now + kStopCheckStep));
  }
  if (!pending->result) return std::unexpected(pending->result.error());
  const auto port = static_cast<unsigned short>(std::stoul(url.port));
  std::vector<tcp::endpoint> endpoints;
  for (const std::string& text : *pending->result) {
    boost::system::error_code ec;
    const auto address = net::ip::make_address(text, ec);
    // Text that is not an IP address is skipped; it becomes a failure only if no usable address
    // remains.
    if (!ec) endpoints.emplace_back(address, port);
  }
  if (endpoints.empty()) return std::unexpected("no address for " + url.host);
  return endpoints;
}

}  // namespace

std::expected<std::vector<std::string>, std::string> system_name_lookup(const std::string& host,
                                                                        const std::string& port) {
  // getaddrinfo itself: the lookup's thread may outlive the attempt, even the program's static
  // objects, so it uses nothing but its own copies.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo would list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    return std::unexpected(std::string(::gai_strerror(rc)));
  }
  std::vector<std::string> out;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    // Stays null for address families other than IPv4 and IPv6, which are then left out.
    const void* where = nullptr;
    if (a->ai_family == AF_INET) where = &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
    if (a->ai_family == AF_INET6) where = &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr;
    if (where && ::inet_ntop(a->ai_family, where, text, sizeof text)) out.emplace_back(text);
  }
  ::freeaddrinfo(found);
  return out;
}

std::string ws_stream_address(std::string_view base) {
  std::string out;
  if (base.starts_with("https://")) {
    out = "wss://" + std::string(base.substr(8));
  } else if (base.starts_with("http://")) {
    out = "ws://" + std::string(base.substr(7));
  } else {
    out = std::string(base);
  }
  return out + "/ws";
}

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// State of one connection. A usable Impl has exactly one of plain and tls set. It sits behind a
// unique_ptr, so its address stays the same when the LiveSocket moves, which the pending read
// handler relies on.
struct LiveSocket::Impl {
  // Declared first so that it outlives the streams and their pending handlers.
  net::io_context ioc;
  // Declared before the TLS stream built from it, so it is destroyed after that stream.
  std::optional<ssl::context> tls_ctx;
  std::unique_ptr<PlainWs> plain;
  std::unique_ptr<TlsWs> tls;
  beast::flat_buffer buffer;
  // True from the start of an async_read until read() has collected its outcome, possibly over
  // several calls. Meanwhile the buffer belongs to that operation and must not be touched.
  bool read_pending = false;
  // Set by the handler, which may also run inside send_text or close, as they drive the same
  // io_context.
  bool read_done = false;
  boost::system::error_code read_ec;
  // Once true, no new read, write or Close frame is started.
  bool broken = false;
  std::chrono::milliseconds read_timeout{200};

  // Calls f with whichever stream exists, so one must have been created. Both calls need the same
  // return type, as only one can be deduced.
  template <class F>
  decltype(auto) with_ws(F&& f) {
    if (plain) return f(*plain);
    return f(*tls);
  }

  beast::tcp_stream& lowest() {
    return with_ws([](auto& ws) -> beast::tcp_stream& { return beast::get_lowest_layer(ws); });
  }

  // Runs handlers until done is set, the deadline passes or the stop flag is seen.
  bool run_until(const bool& done, Clock::time_point deadline, const std::atomic<bool>* stop) {
    // An io_context that ran out of work stays stopped and would run nothing more until restarted.
    ioc.restart();
    while (!done) {
      if (stop && stop->load()) return false;
      const auto now = Clock::now();
      if (now >= deadline) return false;
      ioc.run_one_until(std::min(deadline, now + kStopCheckStep));
      if (!done && ioc.stopped()) return false;  // out of work: nothing will set done
    }
    return true;
  }

  // Aborts whatever is pending and lets the aborted handlers finish, so nothing refers to a
  // dead local afterwards.
  void abort_and_drain() {
    boost::system::error_code ignored;
    if (plain || tls) {
      auto& sock = lowest().socket();
      // Closing the socket makes the pending operations finish with an error, which is what lets
      // the drain below end early.
      if (sock.is_open()) {
        sock.shutdown(tcp::socket::shutdown_both, ignored);
        sock.close(ignored);
      }
    }
    broken = true;
    ioc.restart();
    ioc.run_for(kDrainTimeout);
  }

  // Drains while all members still exist, since a pending read handler writes to them.
  ~Impl() { abort_and_drain(); }
};

namespace {

// Outcome of one hop: impl on success, otherwise error. A redirect comes with an error as well, so
// its status is at hand if the redirect limit is reached.
struct Attempt {
  std::unique_ptr<LiveSocket::Impl> impl;
  std::optional<WsError> error;
  std::optional<WsUrl> redirect;
};

// Takes one hop from name lookup to an open WebSocket. ws refers to a stream inside *impl, so impl
// must stay alive throughout. Each step starts an operation, runs the io_context until its handler
// sets done, then checks ec; done has to be reset before every step.
template <class Ws>
Attempt handshake(std::unique_ptr<LiveSocket::Impl> impl, Ws& ws, const WsUrl& url, const std::string& origin,
                  const std::optional<std::string>& token, Clock::time_point deadline,
                  const std::atomic<bool>* stop, const NameLookup& lookup) {
  Attempt out;
  // Draining has to happen here, while ec, done and the response are still alive, because handlers
  // that have not run yet write to them.
  auto fail = [&](std::string description, std::optional<int> status = std::nullopt) {
    impl->abort_and_drain();
    out.error = WsError{std::move(description), status};
    out.impl.reset();
    return std::move(out);
  };
  boost::system::error_code ec;
  bool done = false;

  auto endpoints = lookup_endpoints(url, lookup, deadline, stop);
  if (!endpoints) return fail(std::move(endpoints.error()));

  auto& lowest = beast::get_lowest_layer(ws);
  lowest.expires_at(deadline);
  done = false;
  lowest.async_connect(*endpoints, [&](boost::system::error_code e, const tcp::endpoint&) {
    ec = e;
    done = true;
  });
  if (!impl->run_until(done, deadline, stop))
    return fail(stop && stop->load() ? "stopped" : "connect timed out");
  if (ec) return fail(ec.message());

  // Resolved at compile time: the plain stream's next layer has no TLS handshake to call.
  if constexpr (std::is_same_v<Ws, TlsWs>) {
    auto& tls = ws.next_layer();
    // Server name indication carries host names only, so IP literals are left out.
    if (!is_ip_literal(url.host)) SSL_set_tlsext_host_name(tls.native_handle(), url.host.c_str());
    tls.set_verify_mode(ssl::verify_peer);
    // The certificate must match this hop's host; after a redirect that is the new host, not the
    // first one.
    tls.set_verify_callback(ssl::host_name_verification(url.host));
    done = false;
    tls.async_handshake(ssl::stream_base::client, [&](boost::system::error_code e) {
      ec = e;
      done = true;
    });
    if (!impl->run_until(done, deadline, stop))
      return fail(stop && stop->load() ? "stopped" : "TLS timed out");
    if (ec) return fail(ec.message());
  }

  // The callback is stored in the stream, hence the copies. origin remains the original base
  // address even on redirected hops.
  ws.set_option(websocket::stream_base::decorator([origin, token](websocket::request_type& req) {
    req.set(http::field::origin, origin);
    if (token) req.set(http::field::cookie, "chat_session=" + *token);
  }));
  // The overload that hands back the answer: a declined upgrade keeps its status there.
  websocket::response_type res;
  done = false;
  ws.async_handshake(res, url.host_header(), url.target, [&](boost::system::error_code e) {
    ec = e;
    done = true;
  });
  if (!impl->run_until(done, deadline, stop))
    return fail(stop && stop->load() ? "stopped" : "handshake timed out");
  if (ec) {
    const int status = static_cast<int>(res.result_int());
    // A 101 that still failed is a protocol error rather than a refusal, so no status is reported.
    // Other answers keep theirs: 401 fails with http_status 401, and 302 is followed if it has a
    // Location and fails with 302 if not.
    if (status == 0 || status == 101) return fail(ec.message());
    if (status >= 300 && status < 400) {
      const auto location = res.find(http::field::location);
      if (location != res.end()) {
        auto next =
            redirect_target(url, std::string_view(location->value().data(), location->value().size()));
        if (!next) return fail(next.error(), status);
        impl->abort_and_drain();
        out.redirect = std::move(*next);
        out.error = WsError{"redirected", status};
        return out;
      }
    }
    return fail(ec.message(), status);
  }
  // The connect deadline is still set on the stream; left there, it would cut off the open
  // connection once it passed.
  lowest.expires_never();
  // The limit is 10,485,760 bytes for a whole message. A larger one fails the read, which read()
  // reports as Error and marks the socket broken.
  ws.read_message_max(kMaxLiveFrameBytes);
  impl->broken = false;
  out.impl = std::move(impl);
  return out;
}

// Every hop gets a new Impl, so nothing of a redirected connection is reused. For TLS the context
// is fully set up before the stream is built from it.
Attempt attempt_once(const WsUrl& url, const std::string& origin, const std::optional<std::string>& token,
                     const WsConnectOptions& options, Clock::time_point deadline) {
  auto impl = std::make_unique<LiveSocket::Impl>();
  if (url.tls) {
    boost::system::error_code ec;
    impl->tls_ctx.emplace(ssl::context::tls_client);
    impl->tls_ctx->set_default_verify_paths(ec);
    if (!options.extra_ca_file.empty()) impl->tls_ctx->load_verify_file(options.extra_ca_file, ec);
    impl->tls_ctx->set_verify_mode(ssl::verify_peer);
    impl->tls = std::make_unique<TlsWs>(impl->ioc, *impl->tls_ctx);
    // Taken before impl is moved: moving the unique_ptr leaves the stream where it is, so the
    // reference stays valid.
    auto& ws = *impl->tls;
    return handshake(std::move(impl), ws, url, origin, token, deadline, options.stop, options.lookup);
  }
  impl->plain = std::make_unique<PlainWs>(impl->ioc);
  auto& ws = *impl->plain;
  return handshake(std::move(impl), ws, url, origin, token, deadline, options.stop, options.lookup);
}

}  // namespace

LiveSocket::LiveSocket(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Moving hands over the Impl and leaves the source empty; its methods must not be called after
// that. Move assignment destroys the target's former Impl, which drains that connection first.
LiveSocket::LiveSocket(LiveSocket&&) noexcept = default;
LiveSocket& LiveSocket::operator=(LiveSocket&&) noexcept = default;
LiveSocket::~LiveSocket() = default;

WsFrame LiveSocket::read() {
  Impl& s = *impl_;
  // If a read was pending when the connection broke, its outcome is still collected below; only
  // later calls get this fixed answer.
  if (s.broken && !s.read_pending) return {WsFrameKind::Error, "the connection is closed"};
  if (!s.read_pending) {
    s.buffer.consume(s.buffer.size());
    s.read_done = false;
    s.read_pending = true;
    s.with_ws([&](auto& ws) {
      ws.async_read(s.buffer, [&s](boost::system::error_code e, std::size_t) {
        s.read_ec = e;
        s.read_done = true;
      });
    });
  }
  const auto deadline = Clock::now() + s.read_timeout;
  s.ioc.restart();
  // Skipped when the pending read already finished during send_text, so that message is returned
  // at once.
  while (!s.read_done) {
    if (s.ioc.run_one_until(deadline) == 0) break;
  }
  // read_pending stays true, so the next call goes on waiting for the same message instead of
  // starting a second read.
  if (!s.read_done) return {WsFrameKind::Timeout, beast::error_code(beast::error::timeout).message()};
  s.read_pending = false;
  // The peer's orderly close is kept apart from failures; either way the socket takes no further
  // use.
  if (s.read_ec == websocket::error::closed) {
    s.broken = true;
    return {WsFrameKind::Close, {}};
  }
  if (s.read_ec) {
    s.broken = true;
    return {WsFrameKind::Error, s.read_ec.message()};
  }
  const bool text = s.with_ws([](auto& ws) { return ws.got_text(); });
  WsFrame frame{text ? WsFrameKind::Text : WsFrameKind::Binary, beast::buffers_to_string(s.buffer.data())};
  s.buffer.consume(s.buffer.size());
  return frame;
}

bool LiveSocket::send_text(std::string_view text) {
  Impl& s = *impl_;
  if (s.broken) return false;
  // The bytes must outlive the write. They do, because this function returns only after the
  // handler has run or the operation has been aborted and drained.
  std::string copy(text);
  bool done = false;
  boost::system::error_code ec;
  s.with_ws([&](auto& ws) {
    ws.text(true);
    ws.async_write(net::buffer(copy), [&](boost::system::error_code e, std::size_t) {
      ec = e;
      done = true;
    });
  });
  if (!s.run_until(done, Clock::now() + kWriteTimeout, nullptr)) {
    // A peer that stops reading must not hold the thread; the next read reports the loss.
    s.abort_and_drain();
    return false;
  }
  return !ec;
}

// Waits up to 500 ms for the closing handshake, or skips it on a broken connection, then drops the
// socket in both cases. Afterwards send_text returns false.
void LiveSocket::close() {
  Impl& s = *impl_;
  if (!s.broken) {
    bool done = false;
    s.with_ws([&](auto& ws) {
      ws.async_close(websocket::close_reason{}, [&](boost::system::error_code) { done = true; });
    });
    s.run_until(done, Clock::now() + kCloseTimeout, nullptr);
  }
  s.abort_and_drain();
}

// Applies from the next read() call, including one that resumes a pending read.
void LiveSocket::set_read_timeout(std::chrono::milliseconds timeout) {
  impl_->read_timeout = timeout;
}

void set_live_read_timeout(LiveSocket& socket, std::chrono::milliseconds timeout) {
  socket.set_read_timeout(timeout);
}

std::expected<LiveSocket, WsError> ws_connect_to(std::string_view base,
                                                 const std::optional<std::string>& token,
                                                 const WsConnectOptions& options) {
  try {
    auto url = parse_ws_url(ws_stream_address(base));
    if (!url) return std::unexpected(WsError{url.error(), std::nullopt});
    const std::string origin(base);
    // Computed once, so redirects share the time: if the first hop takes 10 of the default 15
    // seconds, 5 are left for all the others.
    const auto deadline = Clock::now() + options.timeout;
    const WsUrl first = *url;
    // With kMaxWsRedirects at 3, at most four attempts are made; a redirect from the fourth is an
    // error.
    for (int redirects = 0;; ++redirects) {
      // The session cookie goes only where the stream was asked for, never in clear text.
      const bool same_place =
          iequals(url->host, first.host) && url->port == first.port && (url->tls || !first.tls);
      Attempt attempt = attempt_once(*url, origin, same_place ? token : std::nullopt, options, deadline);
      if (attempt.impl) return LiveSocket(std::move(attempt.impl));
      if (!attempt.redirect) return std::unexpected(std::move(*attempt.error));
      if (redirects == kMaxWsRedirects) {
        return std::unexpected(WsError{"too many redirects", attempt.error->http_status});
      }
      url = std::move(*attempt.redirect);
    }
  } catch (const std::exception& e) {
    return std::unexpected(WsError{e.what(), std::nullopt});
  }
}

}  // namespace svc
