/*
 * Drives one HTTP agent against a loopback server in the same process. The fixture owns both, and
 * get() turns a path into a request for that server. Tests judge the returned answer or what the
 * server recorded; a reply that matters comes from a callback, installed before the request is
 * sent. The last test goes through ApiClient and shares one agent among threads.
 */
#include "service/http_agent.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "loopback_http_server.hpp"
#include "service/api_client.hpp"

namespace {

using loopback::ScriptedAnswer;

class HttpAgentTest : public testing::Test {
 protected:
  svc::HttpRequest get(const std::string& path) {
    svc::HttpRequest r;
    r.method = "GET";
    r.url = server_.base() + path;
    return r;
  }
  // Declared before agent_, so it is destroyed after it and still runs while the agent is torn
  // down.
  loopback::LoopbackHttpServer server_;
  svc::HttpAgent agent_;
};

TEST_F(HttpAgentTest, ReturnedHandleKeepsItsConnectionForTheNextRequest) {
  ASSERT_TRUE(agent_.perform(get("/a")).has_value());
  ASSERT_TRUE(agent_.perform(get("/b")).has_value());
  const auto reqs = server_.requests();
  ASSERT_EQ(2u, reqs.size());
  EXPECT_EQ(reqs[0].connection, reqs[1].connection);
}

TEST_F(HttpAgentTest, AnswerCarriesOnlyTheFinalResponsesHeadersInOrder) {
  server_.answer_with([](const loopback::RecordedRequest& r) {
    ScriptedAnswer a;
    if (r.target == "/start") {
      a.status = 302;
      a.headers = {{"Location", "/end"}, {"Set-Cookie", "chat_session=from-redirect"}};
      a.body = "<a href=/end>moved</a>";
    } else {
      a.headers = {{"Set-Cookie", "one=1"}, {"X-Other", "x"}, {"set-cookie", "two=2; Path=/"}};
      a.body = "done";
    }
    return a;
  });
  const auto answer = agent_.perform(get("/start"));
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(200, answer->status);
  EXPECT_EQ("done", answer->body);
  // The lookup ignores case, so it finds both spellings and keeps their order. The redirect's own
  // cookie must not appear among them.
  EXPECT_EQ((std::vector<std::string>{"one=1", "two=2; Path=/"}), answer->header_values("SET-COOKIE"));
}

TEST_F(HttpAgentTest, RefusedConnectionIsAFailureWithTheClientsDescription) {
  unsigned short closed_port;
  {
    loopback::LoopbackHttpServer gone;
    // Read while the server still exists; leaving the scope destroys it, so the request below
    // meets a port without a listener.
    closed_port = gone.port();
  }
  svc::HttpRequest r;
  r.method = "GET";
  r.url = "http://127.0.0.1:" + std::to_string(closed_port) + "/api/me";
  const auto answer = agent_.perform(r);
  ASSERT_FALSE(answer.has_value());
  EXPECT_FALSE(answer.error().empty());
}

TEST_F(HttpAgentTest, OnlyHttpAndHttpsAreSpoken) {
  svc::HttpRequest r;
  r.method = "GET";
  r.url = "file:///etc/hostname";
  EXPECT_FALSE(agent_.perform(r).has_value());

  server_.answer_with([](const loopback::RecordedRequest&) {
    ScriptedAnswer a;
    a.status = 302;
    a.headers = {{"Location", "file:///etc/hostname"}};
    return a;
  });
  // The first hop is ordinary HTTP, so this reaches the scheme check on redirect targets, which
  // the direct request above does not.
  EXPECT_FALSE(agent_.perform(get("/redirect")).has_value());
}

// Many threads on one agent, each with a session of its own: every request carries its own
// thread's cookie and gets its own answer back.
TEST_F(HttpAgentTest, ConcurrentRequestsOnSharedAgentStayApart) {
  server_.answer_with([](const loopback::RecordedRequest& r) {
    return ScriptedAnswer::json(
        200, "{\"cookie\":\"" + r.header("Cookie").value_or("") + "\",\"target\":\"" + r.target + "\"}");
  });
  ::setenv("QUORB_SERVER", server_.base().c_str(), 1);
  const svc::ApiClient shared = svc::build_client();
  constexpr int kThreads = 8, kEach = 15;
  std::atomic<int> mismatches = 0, failures = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Shares the agent but has its own SessionHolder; with a common one, a token set by one
      // thread would go out with another's requests.
      svc::ApiClient mine{shared.agent, std::make_shared<svc::SessionHolder>()};
      svc::set_session_token(mine, "t" + std::to_string(t));
      for (int i = 0; i < kEach; ++i) {
        // Thread 3 in round 7 asks for /api/n/3/7 and must read back chat_session=t3 with that
        // same path.
        const std::string path = "/api/n/" + std::to_string(t) + "/" + std::to_string(i);
        const auto value = svc::api_get(mine, path);
        if (!value) {
          ++failures;
        } else if ((*value)["cookie"] != "chat_session=t" + std::to_string(t) || (*value)["target"] != path) {
          ++mismatches;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(0, mismatches.load());
  // 8 threads with 15 rounds make 120 requests; a higher count would mean that some were sent
  // twice.
  EXPECT_EQ(static_cast<std::size_t>(kThreads * kEach), server_.requests().size());
}

}  // namespace
