/*
 * Runs the program's self-test against a scripted server inside the test process and compares the
 * lines it reports with the expected ones. Each case stores its scenario in a shared variable
 * under a lock, then calls run_self_test, whose requests reach serve through the address that
 * server() puts in QUORB_SERVER. server() must therefore run before the first self-test. The
 * second test needs no server and checks how quote_text escapes text.
 */
#include "app/self_test.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "../service/scripted_ws_server.hpp"

namespace app {
namespace {

using svc::test::ScriptedWsServer;
using svc::test::WsConn;

// What the stand-in does in the current case.
struct Scenario {
  std::optional<unsigned> ws_reject;
  std::vector<std::string> frames;  // "bin:" sends a binary frame, "close" a Close
  std::string created_server =
      R"({"server":{"id":9,"name":"desktop probe","channels":[[10,"voice","General"]]}})";
  std::string history = R"({"messages":[[1,11,3,"a"],[2,11,3,"b"]]})";
};

Scenario rejecting(unsigned status) {
  Scenario s;
  s.ws_reject = status;
  return s;
}
Scenario streaming(std::vector<std::string> frames) {
  Scenario s;
  s.frames = std::move(frames);
  return s;
}

std::mutex scenario_lock;
Scenario scenario;

// Answers one connection from its own copy of the scenario, so the lock is not held while frames
// go out. Plain requests return early; what is left is the live stream at /ws.
void serve(WsConn& c) {
  Scenario s;
  {
    std::lock_guard lock(scenario_lock);
    s = scenario;
  }
  const std::string target(c.request().target());
  const std::string method(c.request().method_string());
  if (target == "/api/guest")
    return c.respond(200, R"({"me":{"id":5,"name":"probe"}})", "chat_session=abc; Path=/");
  if (target == "/api/servers" && method == "POST") return c.respond(200, s.created_server);
  if (target.starts_with("/api/servers/") && method == "DELETE") return c.respond(200, "{}");
  // Every channel gets the same two messages, so the count cannot show which channel was asked
  // for; the test looks at the request targets for that.
  if (target.starts_with("/api/channels/")) return c.respond(200, s.history);
  if (target != "/ws") return c.respond(404, R"({"error":"not here"})");
  // A refusal has to come before accept(), while the handshake can still be answered with an HTTP
  // status such as 401.
  if (s.ws_reject) return c.reject(*s.ws_reject);
  c.accept();
  for (const auto& f : s.frames) {
    if (f == "close") {
      c.close();
      return;
    }
    if (f.starts_with("bin:")) {
      c.send_binary(f.substr(4));
    } else {
      c.send_text(f);
    }
  }
  c.record_until_closed();
}

// One stand-in for the whole program: the base address is fixed on first use.
ScriptedWsServer& server() {
  static ScriptedWsServer s(serve);
  // Static initialisers run in order and once, so s already has its address here and later calls
  // leave the variable alone.
  static const bool pointed = ::setenv("QUORB_SERVER", s.base().c_str(), 1) == 0;
  (void)pointed;
  return s;
}

TEST(SelfTest, PrintsItsSteps) {
  server();
  // The first group lists voice channel 10 before text channel 11, so reading #news shows that
  // voice channels are passed over.
  const std::string ready_with_groups =
      R"({"t":"ready","servers":[{"id":1,"channels":[[10,"voice","v"],[11,"text","news"]]},)"
      R"({"id":2,"channels":[[12,"text","other"]]}],"dms":[{"id":4}],"users":[{"id":5}]})";
  // In the case of five frames, the binary frame counts towards the five but prints nothing: a, ?,
  // ? and b make four event lines, and the sixth frame, ready, is never reported.
  struct Case {
    const char* name;
    Scenario scenario;
    std::vector<std::string> args;
    std::vector<std::string> lines;  // a line ending in "…" is matched as a prefix
  } cases[] = {
      {"session refused at the live stream",
       rejecting(401),
       {"--probe"},
       {"login ok: id=5 name=probe", "ws failed: …"}},
      {"five frames without ready",
       streaming({R"({"t":"a"})", "bin:xx", "not json", R"({"t":3})", R"({"t":"b"})", R"({"t":"ready"})"}),
       {"--probe"},
       {"login ok: id=5 name=probe", "ws connected", "event: a", "event: ?", "event: ?", "event: b"}},
      {"ready without groups reads no history",
       streaming({R"({"t":"hello"})", R"({"t":"ready","servers":"bad"})"}),
       {"--probe"},
       {"login ok: id=5 name=probe", "ws connected", "event: hello", "ready: 0 servers, 0 dms, 0 users"}},
      {"history of the first text channel",
       streaming({ready_with_groups}),
       {"--tray", "--probe"},
       {"login ok: id=5 name=probe", "ws connected", "ready: 2 servers, 1 dms, 1 users",
        "history #news: 2 messages parsed"}},
      {"a group without text channel is still deleted",
       streaming({R"({"t":"ready"})"}),
       {"--probe", "--probe-send"},
       {"login ok: id=5 name=probe", "ws connected", "ready: 0 servers, 0 dms, 0 users",
        "created group 9 (1 channels)", "deleted group 9"}},
      {"the stream closes before ready",
       streaming({"close"}),
       {"--probe"},
       {"login ok: id=5 name=probe", "ws connected", "ws read error: …"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(scenario_lock);
      scenario = c.scenario;
    }
    std::vector<std::string> lines;
    run_self_test(c.args, [&](std::string_view line) { lines.emplace_back(line); });
    // Stops on a mismatch, as the loop below indexes both lists with the same i.
    ASSERT_EQ(lines.size(), c.lines.size()) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& want = c.lines[i];
      if (want.ends_with("…")) {
        // The ellipsis takes three bytes in UTF-8, hence the 3; the next check wants at least one
        // byte after the prefix.
        EXPECT_TRUE(lines[i].starts_with(want.substr(0, want.size() - 3))) << lines[i];
        EXPECT_GT(lines[i].size(), want.size() - 3) << lines[i];
      } else {
        EXPECT_EQ(lines[i], want);
      }
    }
  }
  // The history was read for the group's first text channel.
  bool asked_news = false;
  for (const auto& r : server().requests()) asked_news |= r.target() == "/api/channels/11/messages";
  EXPECT_TRUE(asked_news);
}

TEST(QuoteText, EscapesLikeADebugString) {
  // The row with a NUL passes its length, 7, because a string built from the bare literal would
  // end at "nul".
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"hello", R"("hello")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\b)", R"("a\\b")"},
      {"l1\nl2\r\t", R"("l1\nl2\r\t")"},
      {std::string("nul\0end", 7), R"("nul\0end")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"\xc2\x85 next line", R"("\u{85} next line")"},
      {"שלום é 😀", "\"שלום é 😀\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(quote_text(c.in), c.out);
  }
}

}  // namespace
}  // namespace app
