/*
 * Tests the loop that keeps a live WebSocket connection: connecting, backing off, forwarding
 * frames, sending keep-alives and stopping. A Session wires the loop to channels and a connect
 * hook aimed at a scripted server, and ManualClock lets long pauses pass at once. Some tests call
 * the loop on their own thread and end it by setting the stop flag from a hook; others use start()
 * and wait for events or for what the server received. Outcomes are compared as short strings made
 * by describe().
 */
#include "service/live_session.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "scripted_ws_server.hpp"
#include "service/base_url.hpp"

namespace svc {
namespace {

using namespace std::chrono_literals;
using test::ScriptedWsServer;
using test::WsConn;

// Virtual time: sleeps advance it at once, tests advance it by hand.
class ManualClock final : public LiveClock {
 public:
  // Locked because the loop may read the time on its own thread while a test advances it.
  TimePoint now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void sleep_for(std::chrono::milliseconds d) override {
    std::size_t count;
    {
      std::lock_guard lock(mutex_);
      now_ += d;
      sleeps_.push_back(d);
      count = sleeps_.size();
    }
    // Called after the lock is released, so the callback may use the clock itself without
    // deadlock. The count starts at 1 for the first sleep.
    if (on_sleep) on_sleep(count);
  }
  void advance(std::chrono::milliseconds d) {
    std::lock_guard lock(mutex_);
    now_ += d;
  }
  std::size_t sleeps() {
    std::lock_guard lock(mutex_);
    return sleeps_.size();
  }
  // Read without the lock, so it has to be set before the loop starts.
  std::function<void(std::size_t)> on_sleep;

 private:
  std::mutex mutex_;
  TimePoint now_{};
  std::vector<std::chrono::milliseconds> sleeps_;
};

// Frames are dumped compactly with their keys in alphabetical order, so expected strings must list
// "message" before "t" whatever order the server sent.
std::string describe(const AppEvent& e) {
  if (auto* s = std::get_if<AppEvent::LiveStatus>(&e.payload)) return s->connected ? "up" : "down";
  if (e.is<AppEvent::SessionRejected>()) return "rejected";
  if (auto* l = std::get_if<AppEvent::LiveEvent>(&e.payload)) return "event " + l->frame.dump();
  return "other";
}

// The port number is read before the server is destroyed on return, so connecting to it afterwards
// is refused.
unsigned short closed_port() {
  ScriptedWsServer server([](WsConn&) {});
  return server.port();
}

// One live session with its channels, run against a base address.
struct Session {
  // The hooks capture this, so the object must stay in place while the loop runs. Without a clock,
  // attempt times come from the steady clock.
  explicit Session(std::string base, LiveClock* clock = nullptr) : base_(std::move(base)) {
    auto [cmd_tx, cmd_rx] = make_channel<std::string>();
    auto [ev_tx, ev_rx] = make_channel<AppEvent>();
    auto [tray_tx, tray_rx] = make_channel<notify::TrayRequest>();
    commands.emplace(std::move(cmd_tx));
    events.emplace(std::move(ev_rx));
    balloons.emplace(std::move(tray_rx));
    inputs.emplace(LiveSessionInputs{
        .token = "tok",
        .stop = stop,
        .commands = std::move(cmd_rx),
        .events = std::move(ev_tx),
        .request_repaint = [this] { ++repaints; },
        .notify_state = state,
        .tray = notify::TrayHandle{tray_tx, nullptr},
        .translate = nullptr,
        .connect =
            [this](const std::optional<std::string>& token, const std::atomic<bool>* stop_flag) {
              {
                // The attempt is recorded first, and the lock is dropped before on_attempt runs,
                // so that callback may call attempt_times() and finds the current attempt counted.
                std::lock_guard lock(mutex);
                attempts.push_back(clock_ ? clock_->now() : std::chrono::steady_clock::now());
              }
              if (on_attempt) on_attempt(attempts.size());
              WsConnectOptions options;
              // Lets a stop set in on_attempt reach the connection attempt that is about to begin;
              // it then fails and is reported as "down".
              options.stop = stop_flag;
              options.timeout = 5s;
              return ws_connect_to(base_, token, options);
            },
        .clock = clock,
    });
    clock_ = clock;
  }
  // Stop has to be set before joining, or the join could wait forever. This also ends the thread
  // when a failed assertion leaves a test early; after join(), or without start(), there is
  // nothing to join.
  ~Session() {
    stop->store(true);
    if (thread.joinable()) thread.join();
  }

  // The loop works on inputs by reference, so hooks have to be replaced before this call.
  void start() {
    thread = std::thread([this] { live_session_loop(*inputs); });
  }
  void join() { thread.join(); }

  // Does not wait, so the list is complete only once the loop has returned.
  std::vector<std::string> drain() {
    std::vector<std::string> out;
    while (auto e = events->try_recv()) out.push_back(describe(*e));
    return out;
  }
  // Collects events until `n` have arrived or the time is up.
  std::vector<std::string> take(std::size_t n, std::chrono::milliseconds limit = 10s) {
    std::vector<std::string> out;
    // Measured in real time even under a ManualClock, because it limits how long the test itself
    // waits. On a timeout the list is shorter than n and the caller's comparison fails.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (out.size() < n && std::chrono::steady_clock::now() < until) {
      if (auto e = events->recv_for(50ms)) out.push_back(describe(*e));
    }
    return out;
  }
  std::vector<LiveClock::TimePoint> attempt_times() {
    std::lock_guard lock(mutex);
    return attempts;
  }

  std::string base_;
  LiveClock* clock_ = nullptr;
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<SharedNotifyState> state = make_notify_state();
  std::optional<Sender<std::string>> commands;
  std::optional<EventReceiver> events;
  std::optional<Receiver<notify::TrayRequest>> balloons;
  std::optional<LiveSessionInputs> inputs;
  std::atomic<int> repaints{0};
  std::function<void(std::size_t)> on_attempt;
  std::mutex mutex;
  std::vector<LiveClock::TimePoint> attempts;
  std::thread thread;
};

// Yields one entry fewer than there are times: attempts at 0, 1 and 3 seconds give 1s and 2s.
std::vector<std::chrono::milliseconds> gaps(const std::vector<LiveClock::TimePoint>& times) {
  std::vector<std::chrono::milliseconds> out;
  for (std::size_t i = 1; i < times.size(); ++i) {
    out.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(times[i] - times[i - 1]));
  }
  return out;
}

// The live thread and the workers are detached and may still run while the program exits. An
// exit handler registered before the shared objects are first used runs after their
// destruction would have happened, which is when such a thread would touch them.
TEST(LiveSessionDeathTest, WhatDetachedThreadsUseOutlivesTheProgramsExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: nothing made yet
  EXPECT_EXIT(
      {
        std::atexit([] {
          real_live_clock().sleep_for(0ms);
          (void)real_live_clock().now();
          // Ends the process with its own code in place of the 7 below. So 0 proves that the
          // handler ran through and still found an address, 3 that the address was empty, and 7
          // that the handler did not decide the result.
          std::_Exit(cached_base_url().empty() ? 3 : 0);
        });
        (void)real_live_clock().now();
        (void)cached_base_url();
        std::exit(7);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ProcessLiveText, KeepsJsonDropsTheRest) {
  // 2000 levels exceed the accepted depth, but the same brackets inside a string are plain text.
  // In the last row an escaped quote precedes them; a scan that took it for the end of the string
  // would count the brackets and wrongly drop the frame.
  const std::string brackets(2000, '[');
  struct Case {
    const char* name;
    std::string text;
    bool forwarded;
  } cases[] = {
      {"object", R"({"t":"typing","channel_id":3})", true},
      {"any JSON value", "42", true},
      {"not JSON", "hello", false},
      {"two values", "{} {}", false},
      {"invalid UTF-8 in a string", "{\"t\":\"\xff\"}", false},
      {"nesting beyond any event", brackets + std::string(2000, ']'), false},
      {"brackets inside a string", R"({"t":"x","content":")" + brackets + R"("})", true},
      {"escaped quote before brackets", R"({"t":"x","content":"\")" + brackets + R"("})", true},
  };
  auto state = make_notify_state();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(process_live_text(c.text, *state, notify::TrayHandle{}, nullptr).has_value(), c.forwarded);
  }
}

// With 401 or 403 the loop returns by itself, after one connection and without a pause. Both
// events are posted, but a single repaint covers them.
TEST(LiveSession, RejectedHandshakeIsFinal) {
  for (unsigned status : {401u, 403u}) {
    SCOPED_TRACE(status);
    ScriptedWsServer server([status](WsConn& c) { c.reject(status); });
    ManualClock clock;
    Session s(server.base(), &clock);
    clock.on_sleep = [&](std::size_t) { s.stop->store(true); };  // bounds a faulty retry
    live_session_loop(*s.inputs);
    EXPECT_EQ(s.drain(), (std::vector<std::string>{"down", "rejected"}));
    EXPECT_EQ(s.repaints.load(), 1);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(clock.sleeps(), 0u);
  }
}

// The pause doubles from one second and is capped at ten, so 8s is followed by 10s instead of 16s.
// Attempts fall at 0, 1, 3, 7, 15, 25 and 35 seconds of virtual time, and seven attempts leave six
// gaps.
TEST(LiveSession, BackOffWhileUnreachable) {
  ManualClock clock;
  Session s("http://127.0.0.1:" + std::to_string(closed_port()), &clock);
  s.on_attempt = [&](std::size_t n) {
    // The address stays unreachable, so without this stop the loop would go on retrying.
    if (n == 7) s.stop->store(true);
  };
  live_session_loop(*s.inputs);
  EXPECT_EQ(gaps(s.attempt_times()), (std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 8s, 10s, 10s}));
  EXPECT_EQ(s.drain(), std::vector<std::string>(7, "down"));  // the seventh too, though the stop ended it
}

TEST(LiveSession, AnExceptionCountsAsAFailedAttemptAndTheThreadGoesOn) {
  ScriptedWsServer server([](WsConn& c) {
    c.accept();
    c.record_until_closed();
  });
  struct Case {
    const char* name;
    bool throw_in_connect;  // else while the connection is open
    std::vector<std::chrono::milliseconds> gaps;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      // The second attempt is cut short by the stop, and reported like any failed one.
      {"connecting", true, {1s}, {"down", "down"}},
      {"connected", false, {1s}, {"up", "down", "down"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock;
    Session s(server.base(), &clock);
    // Copied before the hook is replaced; calling inputs->connect from inside the new hook would
    // call itself.
    auto real_connect = s.inputs->connect;
    s.inputs->connect = [&, real_connect](const std::optional<std::string>& token,
                                          const std::atomic<bool>* stop) {
      // The real hook records the attempt, so before it runs this is the number of earlier
      // attempts: 0 on the first, 1 on the second.
      const std::size_t n = s.attempt_times().size();
      if (n == 1) s.stop->store(true);
      auto socket = real_connect(token, stop);
      // Thrown after the real hook has run, so the attempt time is recorded and an opened socket
      // is released as the exception passes through.
      if (c.throw_in_connect && n == 0) throw std::runtime_error("resolver broke");
      return socket;
    };
    int repaints = 0;
    s.inputs->request_repaint = [&] {
      // The first repaint follows the posting of "up", which is why that event is still expected.
      // Later repaints succeed, so the "down" after the failure gets through.
      if (!c.throw_in_connect && ++repaints == 1) throw std::bad_alloc();
    };
    live_session_loop(*s.inputs);
    EXPECT_EQ(gaps(s.attempt_times()), c.gaps);
    EXPECT_EQ(s.drain(), c.events);
  }
}

TEST(LiveSession, PauseAfterAnOpenConnectionIsOneSecond) {
  // Connections 0 and 3 open and are closed by the service; the others are refused.
  ScriptedWsServer server([](WsConn& c) {
    if (c.index() == 0 || c.index() == 3) {
      c.accept();
      c.close();
    } else {
      // Unlike 401 and 403, a 500 is worth another attempt.
      c.reject(500);
    }
  });
  ManualClock clock;
  Session s(server.base(), &clock);
  s.on_attempt = [&](std::size_t n) {
    if (n == 5) s.stop->store(true);
  };
  live_session_loop(*s.inputs);
  // After connection 0 closes the pause is 1s, and two refusals stretch it to 2s and 4s.
  // Connection 3 opens and resets it, so the next pause is 1s and not 8s.
  EXPECT_EQ(gaps(s.attempt_times()), (std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 1s}));
  // The fifth attempt, stopped as it began, is reported down too.
  EXPECT_EQ(s.drain(), (std::vector<std::string>{"up", "down", "down", "down", "up", "down", "down"}));
}

// A pause is slept in short slices with the stop flag checked in between. The third slice still
// belongs to the first pause, so the loop ends after one attempt, and its "down" remains the last
// event.
TEST(LiveSession, StopDuringAPauseEndsAtOnceAndPostsNothing) {
  ManualClock clock;
  Session s("http://127.0.0.1:" + std::to_string(closed_port()), &clock);
  clock.on_sleep = [&](std::size_t n) {
    if (n == 3) s.stop->store(true);
  };
  live_session_loop(*s.inputs);
  EXPECT_EQ(clock.sleeps(), 3u);
  EXPECT_EQ(s.attempt_times().size(), 1u);
  EXPECT_EQ(s.drain(), std::vector<std::string>{"down"});
}

TEST(LiveSession, FirstPausesInRealTime) {
  Session s("http://127.0.0.1:" + std::to_string(closed_port()));
  s.on_attempt = [&](std::size_t n) {
    if (n == 3) s.stop->store(true);
  };
  live_session_loop(*s.inputs);
  const auto g = gaps(s.attempt_times());
  ASSERT_EQ(g.size(), 2u);
  // A sleep does not end early, so the lower bounds can be exact; the upper ones also have to
  // absorb the connection attempt.
  EXPECT_GE(g[0], 1000ms);
  EXPECT_LT(g[0], 1900ms);  // generous: a loaded machine oversleeps
  EXPECT_GE(g[1], 2000ms);
  EXPECT_LT(g[1], 2900ms);
}

TEST(LiveSession, KeepAliveWhileIdle) {
  ScriptedWsServer server([](WsConn& c) {
    c.accept();
    c.record_until_closed();
  });
  ManualClock clock;
  Session s(server.base(), &clock);
  s.start();
  ASSERT_EQ(s.take(1), std::vector<std::string>{"up"});
  clock.advance(19999ms);
  // Real time for the loop to look at the clock, so that a ping sent one millisecond early would
  // be noticed.
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(server.received().empty());
  clock.advance(1ms);
  // The first ping has to arrive before the clock moves again, or the loop might see both
  // intervals at once and send a single ping.
  ASSERT_TRUE(server.wait_for([](const auto& r) { return r.size() == 1; }));
  clock.advance(20s);
  ASSERT_TRUE(server.wait_for([](const auto& r) { return r.size() == 2; }));
  for (const auto& f : server.received()) EXPECT_EQ(f.text, R"({"t":"ping"})");
  s.stop->store(true);
  s.join();
  // The stop sends a Close without a status code and posts nothing more.
  ASSERT_TRUE(server.wait_close());
  // The server records 0 for a Close that carries no code.
  EXPECT_EQ(server.close_codes(), std::vector<std::uint16_t>{0});
  EXPECT_TRUE(s.drain().empty());
}

TEST(LiveSession, FramesQueuedWhileDisconnectedGoOutInOrder) {
  ScriptedWsServer server([](WsConn& c) {
    // Refused with the three frames already queued, so they must survive the failed attempt and go
    // out on connection 1.
    if (c.index() == 0) return c.reject(500);
    c.accept();
    c.record_until_closed();
  });
  ManualClock clock;
  Session s(server.base(), &clock);
  for (const char* f : {"a", "b", "c"}) s.commands->send(f);
  s.start();
  ASSERT_TRUE(server.wait_for([](const auto& r) { return r.size() == 3; }));
  s.commands->send("d");
  ASSERT_TRUE(server.wait_for([](const auto& r) { return r.size() == 4; }));
  std::vector<std::string> texts;
  for (const auto& f : server.received()) {
    EXPECT_EQ(f.connection, 1);
    texts.push_back(f.text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c", "d"}));
  // Index 1 is the handshake of the second connection, so the token is sent again on a reconnect.
  EXPECT_EQ(std::string(server.requests().at(1)[test::http::field::cookie]), "chat_session=tok");
}

TEST(LiveSession, ForwardsEventsAndOutlivesBadFrames) {
  const std::string message =
      R"({"t":"message","author":{"name":"Bob"},"message":{"id":5,"channel_id":50,"author_id":8,"content":"hi"}})";
  ScriptedWsServer server([&](WsConn& c) {
    c.accept();
    if (c.index() == 0) {
      c.send_text("not json {");
      c.send_text(R"({"t":"weird","x":1})");
      // The length is given because the first byte is zero, and a plain literal would end there.
      c.send_binary(std::string("\x00\x01", 2));
      c.send_ping();
      c.send_text(message);
      // Nested far too deeply, so it is dropped like other unusable text and the connection stays
      // open.
      c.send_text(std::string(100000, '[') + std::string(100000, ']'));
      c.send_text(R"({"t":"message","message":"broken"})");
      // Ten bytes over the limit. Unlike the bad frames before it, this one costs the connection,
      // hence the first "down" among the expected events.
      c.send_text(std::string(kMaxLiveFrameBytes + 10, ' '));
    } else if (c.index() == 1) {
      c.send_raw("\x81\x7f\xff\xff\xff\xff\xff\xff\xff\xff");  // a frame header claiming 2^64-1 bytes
    } else {
      c.send_text(R"({"t":"after"})");
    }
    c.record_until_closed();
  });
  ManualClock clock;
  Session s(server.base(), &clock);
  // Makes channel 50 a direct conversation of user 7, so the message from author 8 raises a
  // balloon without a mention.
  s.state->update([](NotifyState& n) {
    n.my_id = 7;
    n.dm_channel_ids = {50};
  });
  s.start();
  // Nine events span three connections. The last one comes from the third, which shows that the
  // loop recovered from both oversized frames.
  const auto got = s.take(9);
  EXPECT_EQ(got, (std::vector<std::string>{
                     "up",
                     R"(event {"t":"weird","x":1})",
                     "event " + nlohmann::json::parse(message).dump(),
                     R"(event {"message":"broken","t":"message"})",
                     "down",
                     "up",
                     "down",
                     "up",
                     R"(event {"t":"after"})",
                 }));
  auto balloon = s.balloons->try_recv();
  ASSERT_TRUE(balloon.has_value());
  EXPECT_EQ(balloon->title, "Bob");
  EXPECT_EQ(balloon->body, "hi");
  // The frame whose message is a plain string was forwarded as an event but raises no balloon.
  EXPECT_FALSE(s.balloons->try_recv().has_value());
}

// The author is the signed-in user, so the direct conversation that would otherwise notify stays
// quiet, while the event still reaches the application.
TEST(LiveSession, OwnMessageIsForwardedWithoutBalloon) {
  ScriptedWsServer server([](WsConn& c) {
    c.accept();
    c.send_text(R"({"t":"message","message":{"id":5,"channel_id":50,"author_id":7,"content":"mine"}})");
    c.record_until_closed();
  });
  Session s(server.base());
  s.state->update([](NotifyState& n) {
    n.my_id = 7;
    n.dm_channel_ids = {50};
  });
  s.start();
  const auto got = s.take(2);
  // The first entry is "up", the second the message. Checking the size first keeps the index below
  // in range if the wait timed out.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[1].starts_with("event "));
  EXPECT_FALSE(s.balloons->try_recv().has_value());
}

}  // namespace
}  // namespace svc
