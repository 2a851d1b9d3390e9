/*
 * Drives ws_connect_to and the socket it returns against a ScriptedWsServer, whose handler decides
 * how a connection is answered. A handler either accepts and then sends frames, or rejects with an
 * HTTP status, or stays silent. The test checks the client's result and, where it matters, the
 * requests the server recorded. A failed connect yields an error with a description, plus a status
 * if the server gave an HTTP answer; an open socket is judged by the kind of frame that read()
 * returns.
 */
#include "service/ws_transport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "scripted_ws_server.hpp"

namespace svc {
namespace {

using test::ScriptedWsServer;
using test::WsConn;
using namespace std::chrono_literals;

TEST(WsStreamAddress, ConvertsSchemeAndKeepsBasePath) {
  struct Case {
    const char* base;
    const char* expected;
  } cases[] = {
      {"http://127.0.0.1:8080", "ws://127.0.0.1:8080/ws"},
      {"https://chat.example", "wss://chat.example/ws"},
      {"https://chat.example/base/path", "wss://chat.example/base/path/ws"},
      {"HTTPS://chat.example", "HTTPS://chat.example/ws"},  // prefixes compare byte for byte
      {"ws://already", "ws://already/ws"},
      {"", "/ws"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(ws_stream_address(c.base), c.expected);
  }
}

TEST(WsConnect, SendsOriginCookieAndPathOfTheBase) {
  ScriptedWsServer server([](WsConn& c) {
    c.accept();
    c.record_until_closed();
  });
  struct Case {
    std::string base;
    std::optional<std::string> token;
    std::string target;
  } cases[] = {
      {server.base(), "tok123", "/ws"},
      {server.base() + "/sub/dir", std::nullopt, "/sub/dir/ws"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.base);
    auto socket = ws_connect_to(c.base, c.token);
    ASSERT_TRUE(socket.has_value()) << socket.error().description;
    // Both cases share one server and connect once each, so request i belongs to case i.
    const auto req = server.requests().at(i);
    EXPECT_EQ(std::string(req.target()), c.target);
    // The Origin is the base exactly as given, path included: the second case expects it to end in
    // "/sub/dir".
    EXPECT_EQ(std::string(req[test::http::field::origin]), c.base);
    if (c.token) {
      EXPECT_EQ(std::string(req[test::http::field::cookie]), "chat_session=" + *c.token);
    } else {
      // Without a token the header must be absent altogether, not present and empty.
      EXPECT_EQ(req.count(test::http::field::cookie), 0u);
    }
    socket->close();
  }
}

TEST(WsConnect, ReportsTheStatusOfADeclinedHandshake) {
  // 200 belongs here because a WebSocket upgrade succeeds only with 101; an ordinary success is
  // still a declined handshake.
  for (unsigned status : {401u, 403u, 500u, 200u}) {
    SCOPED_TRACE(status);
    ScriptedWsServer server([status](WsConn& c) { c.reject(status); });
    auto socket = ws_connect_to(server.base(), std::nullopt);
    ASSERT_FALSE(socket.has_value());
    EXPECT_EQ(socket.error().http_status, static_cast<int>(status));
    EXPECT_FALSE(socket.error().description.empty());
  }
}

TEST(WsConnect, FollowsAtMostThreeRedirects) {
  struct Case {
    int redirects;
    bool opens;
  } cases[] = {{1, true}, {3, true}, {4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirects);
    // Copied to a local because the handler's parameter is also named c and hides the case.
    const int redirects = c.redirects;
    ScriptedWsServer server([redirects](WsConn& c) {
      // The index counts connections from zero. With three redirects, connections 0, 1 and 2 are
      // sent to /hop1, /hop2 and /hop3, and connection 3 is accepted. The odd index 1 gets the
      // absolute form, built from the Host header the client sent.
      if (c.index() < redirects) {
        // Alternate relative and absolute locations.
        const std::string next = "/hop" + std::to_string(c.index() + 1);
        const std::string host(c.request()[test::http::field::host]);
        c.reject(302, c.index() % 2 ? "http://" + host + next : next);
        return;
      }
      c.accept();
      c.record_until_closed();
    });
    auto socket = ws_connect_to(server.base(), std::nullopt);
    EXPECT_EQ(socket.has_value(), c.opens);
    if (c.opens) {
      EXPECT_EQ(std::string(server.requests().back().target()), "/hop" + std::to_string(redirects));
    } else {
      // When the limit is used up, the redirect itself is reported as the reason for the failure.
      EXPECT_EQ(socket.error().http_status, 302);
    }
    // One first attempt plus at most three followed redirects: 1 gives 2 connections, 3 gives 4,
    // and 4 also gives 4 because the last redirect is not followed.
    EXPECT_EQ(server.connections(), std::min(redirects, 3) + 1);
  }
}

// In the second case "localhost" with the same port leads back to the same server, so just the
// host's name differs. That alone must be enough to withhold the session cookie.
TEST(WsConnect, SessionCookieStaysWithTheAskedHost) {
  struct Case {
    const char* name;
    bool other_host;
    bool cookie_follows;
  } cases[] = {{"same host", false, true}, {"other host name", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool other_host = c.other_host;
    ScriptedWsServer server([other_host](WsConn& conn) {
      if (conn.index() == 0) {
        const std::string port(conn.request()[test::http::field::host]);
        const std::string where = port.substr(port.find(':'));
        return conn.reject(307, other_host ? "http://localhost" + where + "/moved" : "/moved");
      }
      conn.accept();
      conn.record_until_closed();
    });
    auto socket = ws_connect_to(server.base(), "secret");
    ASSERT_TRUE(socket.has_value()) << socket.error().description;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].count(test::http::field::cookie), 1u);
    EXPECT_EQ(requests[1].count(test::http::field::cookie), c.cookie_follows ? 1u : 0u);
    // The Origin stays the address first asked for, even after the redirect has moved to another
    // host name.
    EXPECT_EQ(std::string(requests[1][test::http::field::origin]), server.base());
    socket->close();
  }
}

TEST(WsConnect, FailsWithoutStatusWhenNothingListens) {
  unsigned short port;
  {
    // Started and destroyed just to learn a port that was free a moment ago, so the connect below
    // finds no listener there.
    ScriptedWsServer server([](WsConn&) {});
    port = server.port();
  }
  auto socket = ws_connect_to("http://127.0.0.1:" + std::to_string(port), std::nullopt);
  ASSERT_FALSE(socket.has_value());
  EXPECT_FALSE(socket.error().http_status.has_value());
}

TEST(WsConnect, RejectsAddressesItCannotUse) {
  // An unsupported scheme, an upper-case scheme, an empty host and a port above 65535. None of
  // them gets as far as an HTTP answer, hence no status.
  for (const char* base : {"ftp://x", "HTTP://127.0.0.1:1", "http://", "http://host:99999999"}) {
    SCOPED_TRACE(base);
    auto socket = ws_connect_to(base, std::nullopt);
    ASSERT_FALSE(socket.has_value());
    EXPECT_FALSE(socket.error().http_status.has_value());
  }
}

TEST(WsConnect, TlsToAPlainServerFails) {
  // The client opens with a TLS hello, which is no HTTP request, so the 400 must never surface as
  // a status. The short timeout bounds the wait if neither side gives up.
  ScriptedWsServer server([](WsConn& c) { c.reject(400); });
  auto socket = ws_connect_to("https://127.0.0.1:" + std::to_string(server.port()), std::nullopt,
                              WsConnectOptions{.timeout = 3s, .extra_ca_file = {}, .lookup = {}});
  ASSERT_FALSE(socket.has_value());
  EXPECT_FALSE(socket.error().http_status.has_value());
}

// The flag is raised after 300 ms while the timeout is 15 s, so returning in under 2 s shows that
// the flag ended the attempt and not the limit.
TEST(WsConnect, StopFlagEndsASlowHandshake) {
  // The server reads the request and never answers.
  ScriptedWsServer server([](WsConn& c) { c.hold_silent(); });
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(300ms);
    stop = true;
  });
  const auto start = std::chrono::steady_clock::now();
  auto socket =
      ws_connect_to(server.base(), std::nullopt,
                    WsConnectOptions{.stop = &stop, .timeout = 15s, .extra_ca_file = {}, .lookup = {}});
  const auto took = std::chrono::steady_clock::now() - start;
  // Joined before the checks, as destroying a thread that is still joinable would terminate the
  // process.
  stopper.join();
  EXPECT_FALSE(socket.has_value());
  EXPECT_LT(took, 2s);
}

TEST(WsConnect, TheLookupsAddressesAreWhereItConnects) {
  ScriptedWsServer server([](WsConn& c) {
    c.accept();
    c.record_until_closed();
  });
  std::string asked;
  WsConnectOptions options;
  options.lookup = [&asked](const std::string& host, const std::string& port) {
    asked = host + " " + port;
    return std::expected<std::vector<std::string>, std::string>(std::vector<std::string>{"127.0.0.1"});
  };
  // Names under .invalid are reserved and never resolve in DNS, so this can open only by using the
  // address the lookup returned.
  auto socket = ws_connect_to("http://chat.invalid:" + std::to_string(server.port()), std::nullopt, options);
  ASSERT_TRUE(socket.has_value()) << socket.error().description;
  EXPECT_EQ(asked, "chat.invalid " + std::to_string(server.port()));
  socket->close();
}

// A lookup that answers long after the attempt gave up: the attempt ends at its limit or at the
// stop, and the late answer (awaited here, so the sanitizer build sees any write it makes into
// the finished attempt) harms nothing.
TEST(WsConnect, ALookupThatStallsEndsTheAttemptAtItsLimitOrAtTheStop) {
  struct Case {
    const char* name;
    std::chrono::milliseconds limit;
    bool stop;
    const char* error;
  };
  // Each case leaves one way out: the first reaches its 200 ms limit with no stop, the second is
  // stopped after 200 ms with a limit far away. The lookup needs 1500 ms, so finishing within 1 s
  // proves that neither waited for it.
  const Case cases[] = {
      {"limit", 200ms, false, "timed out resolving chat.invalid"},
      {"stop", 15000ms, true, "stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Shared ownership, because the lookup can still be running after ws_connect_to has returned;
    // its copy of the pointer keeps the flag alive for the late write.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> stop{false};
    WsConnectOptions options;
    options.timeout = c.limit;
    options.stop = &stop;
    options.lookup = [answered](const std::string&, const std::string&) {
      std::this_thread::sleep_for(1500ms);
      *answered = true;
      return std::expected<std::vector<std::string>, std::string>(std::vector<std::string>{"127.0.0.1"});
    };
    std::thread stopper([&] {
      if (!c.stop) return;
      std::this_thread::sleep_for(200ms);
      stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    auto socket = ws_connect_to("http://chat.invalid:1", std::nullopt, options);
    const auto took = std::chrono::steady_clock::now() - start;
    stopper.join();
    ASSERT_FALSE(socket.has_value());
    EXPECT_EQ(socket.error().description, c.error);
    EXPECT_LT(took, 1s);
    EXPECT_FALSE(answered->load());
    while (!answered->load()) std::this_thread::sleep_for(20ms);
    // The flag turns true just before the lookup returns, so this pause leaves time for the late
    // result to be delivered while the test still runs.
    std::this_thread::sleep_for(50ms);
  }
}

TEST(LiveSocketRead, SortsWhatArrives) {
  ScriptedWsServer server([](WsConn& c) {
    c.accept();
    c.send_text(R"({"t":"x"})");
    c.send_binary("\x01\x02");
    c.send_ping();
    // One byte above the limit, the smallest text frame that must be refused.
    c.send_text(std::string(kMaxLiveFrameBytes + 1, 'a'));
    c.record_until_closed();
  });
  auto socket = ws_connect_to(server.base(), std::nullopt);
  ASSERT_TRUE(socket.has_value());
  auto text = socket->read();
  EXPECT_EQ(text.kind, WsFrameKind::Text);
  EXPECT_EQ(text.data, R"({"t":"x"})");
  EXPECT_EQ(socket->read().kind, WsFrameKind::Binary);
  // The ping is answered inside the read; the oversized frame then ends the connection.
  WsFrame next;
  // A timeout here means just that nothing has arrived yet, so it is retried, with a bound of 50
  // so that a broken connection cannot hang the test.
  for (int i = 0; i < 50; ++i) {
    next = socket->read();
    if (next.kind != WsFrameKind::Timeout) break;
  }
  EXPECT_EQ(next.kind, WsFrameKind::Error);
  // The error is lasting: a further read fails again instead of waiting for data.
  EXPECT_EQ(socket->read().kind, WsFrameKind::Error);
}

TEST(LiveSocketRead, AnswersPingsAndTimesOutQuietly) {
  // Starts at -1 so that a handler that never reached its end differs from one that counted no
  // pongs. It is declared before the server, whose handler refers to it, and so outlives it.
  std::atomic<int> pongs{-1};
  ScriptedWsServer server([&](WsConn& c) {
    c.accept();
    c.send_ping();
    c.record_until_closed();
    pongs = c.pongs();
  });
  auto socket = ws_connect_to(server.base(), std::nullopt);
  ASSERT_TRUE(socket.has_value());
  set_live_read_timeout(*socket, 100ms);
  const auto start = std::chrono::steady_clock::now();
  // The ping arrives during this read but is not reported as a frame; the read still runs to its
  // timeout. The check below allows 10 ms of slack for timer rounding.
  EXPECT_EQ(socket->read().kind, WsFrameKind::Timeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
  // A timeout leaves the connection usable, so sending must still work.
  EXPECT_TRUE(socket->send_text("after"));
  ASSERT_TRUE(server.wait_for([](const auto& r) { return r.size() == 1; }));
  socket->close();
  // Closing ends the recording and lets the handler store its count; the server is stopped before
  // the count is read.
  server.stop();
  EXPECT_EQ(pongs.load(), 1);
}

TEST(LiveSocketRead, ReportsThePeersClose) {
  ScriptedWsServer server([](WsConn& c) {
    c.accept();
    c.close();
  });
  auto socket = ws_connect_to(server.base(), std::nullopt);
  ASSERT_TRUE(socket.has_value());
  WsFrame frame;
  // Relies on a default-constructed WsFrame having the kind Timeout; otherwise the body would
  // never run.
  for (int i = 0; i < 50 && frame.kind == WsFrameKind::Timeout; ++i) frame = socket->read();
  EXPECT_EQ(frame.kind, WsFrameKind::Close);
  EXPECT_FALSE(socket->send_text("late"));
}

TEST(LiveSocketRead, GarbageOnTheWireEndsTheConnection) {
  ScriptedWsServer server([](WsConn& c) {
    c.accept();
    // The low four bits of the first byte give opcode 15, which the WebSocket protocol reserves,
    // so the client must treat it as a protocol error.
    c.send_raw("\xff\xff\xff\xff garbage that is no frame");
    c.record_until_closed();
  });
  auto socket = ws_connect_to(server.base(), std::nullopt);
  ASSERT_TRUE(socket.has_value());
  WsFrame frame;
  for (int i = 0; i < 50 && frame.kind == WsFrameKind::Timeout; ++i) frame = socket->read();
  EXPECT_EQ(frame.kind, WsFrameKind::Error);
}

}  // namespace
}  // namespace svc
