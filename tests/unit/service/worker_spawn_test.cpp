/*
 * Covers how a worker's job is started, which session its request uses and how its result reaches
 * the application. A job returns an optional event; a present one is sent through the channel and
 * followed by a repaint. The first test uses the runner already in place with a real thread, while
 * others swap in one that runs the job at once or holds it back.
 */
#include "service/worker_spawn.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "service_server.hpp"

namespace {

using namespace std::chrono_literals;

TEST(WorkerSpawn, DetachedWorkerPostsFromItsOwnThreadThenRepaints) {
  auto& server = loopback::service_server();
  server.reset();
  server.answer_always(loopback::ScriptedAnswer::json(200, R"({"country":"IL"})"));
  auto [sender, receiver] = svc::make_channel<svc::AppEvent>();
  // Shared ownership, because the detached thread may still be running if a failed assertion ends
  // the test early.
  auto repaints = std::make_shared<std::atomic<int>>(0);
  auto worker_thread = std::make_shared<std::atomic<std::thread::id>>();
  const svc::WorkerContext context{svc::build_client(), std::move(sender), [repaints] { ++*repaints; }};
  ASSERT_TRUE(
      svc::run_worker(context, [worker_thread](const svc::ApiClient& client) -> std::optional<svc::AppEvent> {
        // Stored before the event is sent, so the id is in place once the event has been received.
        worker_thread->store(std::this_thread::get_id());
        auto answer = svc::api_get(client, "/api/geo");
        return svc::AppEvent::CountryKnown{answer ? answer->value("country", "") : "failed"};
      }));
  auto event = receiver.recv_for(10s);
  ASSERT_TRUE(event.has_value());
  ASSERT_TRUE(event->is<svc::AppEvent::CountryKnown>());
  EXPECT_EQ("IL", std::get<svc::AppEvent::CountryKnown>(event->payload).country);
  EXPECT_NE(std::this_thread::get_id(), worker_thread->load());
  // The repaint follows the send; give the worker a bounded moment to get there.
  for (int i = 0; i < 500 && repaints->load() == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(1, repaints->load());
}

TEST(WorkerSpawn, JobYieldingNothingPostsNothingAndAsksNoRepaint) {
  auto [sender, receiver] = svc::make_channel<svc::AppEvent>();
  // Plain counters captured by reference are enough here, since the runner below finishes the job
  // before run_worker returns.
  int repaints = 0;
  int runs = 0;
  auto previous = svc::set_worker_runner([](std::function<void()> job) {
    job();
    return true;
  });
  const svc::WorkerContext context{svc::build_client(), sender, [&repaints] { ++repaints; }};
  EXPECT_TRUE(svc::run_worker(context, [&runs](const svc::ApiClient&) -> std::optional<svc::AppEvent> {
    ++runs;
    return std::nullopt;
  }));
  svc::set_worker_runner(previous);
  EXPECT_EQ(1, runs);
  EXPECT_EQ(0, repaints);
  EXPECT_FALSE(receiver.try_recv().has_value());
}

TEST(WorkerSpawn, RequestCarriesTheSessionHeldWhenItIsMade) {
  // The worker's client shares the session holder: a sign-in or sign-out between starting the
  // worker and its request decides which cookie goes out.
  auto& server = loopback::service_server();
  server.reset();
  std::function<void()> pending;
  auto previous = svc::set_worker_runner([&pending](std::function<void()> job) {
    // Holds the job instead of running it, which lets the test change the session between start
    // and request.
    pending = std::move(job);
    return true;
  });
  auto [sender, receiver] = svc::make_channel<svc::AppEvent>();
  const svc::ApiClient client = svc::build_client();
  svc::set_session_token(client, "old");
  // The empty repaint callback will do, as the job yields no event.
  ASSERT_TRUE(svc::run_worker(svc::WorkerContext{client, sender, {}},
                              [](const svc::ApiClient& c) -> std::optional<svc::AppEvent> {
                                (void)svc::api_get(c, "/api/me");
                                return std::nullopt;
                              }));
  svc::set_worker_runner(previous);
  svc::set_session_token(client, "new");
  ASSERT_TRUE(pending);
  // The request is made only now, after the token went from "old" to "new", so the cookie must
  // carry "new".
  pending();
  const auto reqs = server.requests();
  ASSERT_EQ(1u, reqs.size());
  EXPECT_EQ("chat_session=new", reqs[0].header("Cookie"));
}

TEST(WorkerSpawn, PostAfterTheApplicationIsGoneEndsNormally) {
  auto [sender, receiver] = svc::make_channel<svc::AppEvent>();
  { auto gone = std::move(receiver); }
  int repaints = 0;
  const svc::WorkerContext context{svc::build_client(), std::move(sender), [&repaints] { ++repaints; }};
  svc::post_event(context, svc::AppEvent::SignedOut{});
  // The repaint is asked for even though the event could not be delivered.
  EXPECT_EQ(1, repaints);
}

}  // namespace
