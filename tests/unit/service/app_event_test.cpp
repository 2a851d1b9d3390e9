/*
 * Checks the channel that carries application events between threads, the tags of those events and
 * the shared notification state. A channel is a pair of sender and receiver: senders can be copied
 * into threads, and items queued before the last sender goes can still be received. The
 * notification state is a separate shared object, changed through a callback, read through one or
 * copied whole as a snapshot.
 */
#include "service/app_event.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <atomic>
#include <thread>

#include "service/notify_state.hpp"

namespace {

using svc::AppEvent;

// Spot-checks the numbers, so that moving or inserting an event in a way that shifts them shows up
// here.
TEST(AppEvent, TagsFollowTheDeclaredOrder) {
  struct Case {
    AppEvent event;
    std::size_t tag;
  };
  Case cases[] = {
      {AppEvent::CallHelperStarted{}, 0}, {AppEvent::SignedOut{}, 8},
      {AppEvent::LiveEvent{}, 10},        {AppEvent::ServerAdded{}, 13},
      {AppEvent::AccountSwitched{}, 25},  {AppEvent::SessionRejected{}, 27},
      {AppEvent::UpdateCheckDone{}, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(c.event.tag(), c.tag);
  }
  static_assert(std::is_empty_v<AppEvent::SignedOut>);
  static_assert(std::is_empty_v<AppEvent::AccountSwitched>);
  static_assert(std::is_empty_v<AppEvent::SessionRejected>);
}

TEST(EventChannel, KeepsTheOrderOfEachSenderAcrossThreads) {
  auto [tx, rx] = svc::make_channel<AppEvent>();
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Gives the thread its own copy of the sender.
    threads.emplace_back([tx = tx, t] {
      for (int i = 0; i < kPerThread; ++i) {
        tx.send(AppEvent::UploadProgress{static_cast<std::uint64_t>(t), static_cast<float>(i)});
      }
    });
  }
  for (auto& th : threads) th.join();

  // Starts below 0 so that the first fraction sent, 0, passes the strict comparison. Events of
  // different threads may interleave, so order is checked per upload_id.
  std::vector<float> last(kThreads, -1.0f);
  int received = 0;
  // Polling without waiting is enough, because the threads have been joined and all 2000 events
  // are queued.
  while (auto event = rx.try_recv()) {
    const auto& p = std::get<AppEvent::UploadProgress>(event->payload);
    EXPECT_GT(p.fraction, last[p.upload_id]) << "sender " << p.upload_id;
    last[p.upload_id] = p.fraction;
    ++received;
  }
  EXPECT_EQ(received, kThreads * kPerThread);
}

TEST(EventChannel, SendAfterTheReceiverIsGoneIsDroppedAndFreesThePayload) {
  auto channel = svc::make_channel<AppEvent>();
  svc::EventSender tx = channel.first;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);

  // An event still queued when the receiver goes owns a pipe end; it must be closed then.
  AppEvent::CallHelperStarted started;
  // The event now owns the read end, while the write end stays with the test and is closed at the
  // end.
  started.process.stdout_pipe.reset(fds[0]);
  EXPECT_TRUE(tx.send(std::move(started)));
  { auto rx = std::move(channel.second); }
  // fcntl fails on a descriptor that is no longer open, which shows that the queued event was
  // destroyed with the receiver.
  EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1);

  EXPECT_FALSE(tx.send(AppEvent::SignedOut{}));
  ::close(fds[1]);
}

TEST(EventChannel, ReceiverSeesWhenEverySenderIsGone) {
  auto [tx, rx] = svc::make_channel<std::string>();
  std::optional<svc::Sender<std::string>> second(tx);
  tx.send("a");
  { auto gone = std::move(tx); }
  EXPECT_FALSE(rx.disconnected());
  second.reset();
  EXPECT_FALSE(rx.disconnected()) << "an item is still queued";
  EXPECT_EQ(rx.recv_for(std::chrono::seconds(5)), "a");
  EXPECT_TRUE(rx.disconnected());
  EXPECT_EQ(rx.recv_for(std::chrono::seconds(5)), std::nullopt);
}

TEST(EventChannel, RecvForWakesOnASendFromAnotherThread) {
  auto [tx, rx] = svc::make_channel<int>();
  std::thread sender([tx = tx] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    tx.send(7);
  });
  EXPECT_EQ(rx.recv_for(std::chrono::seconds(10)), 7);
  sender.join();
  // The outer sender still exists, so the empty result here comes from the time-out, not from a
  // disconnected channel.
  EXPECT_EQ(rx.recv_for(std::chrono::milliseconds(1)), std::nullopt);
}

TEST(NotifyState, StartsAndResetsToTheSignedOutValue) {
  auto shared = svc::make_notify_state();
  EXPECT_EQ(shared->snapshot(), svc::NotifyState{});
  EXPECT_EQ(shared->snapshot().my_id, 0);
  shared->update([](svc::NotifyState& s) {
    s.my_id = 4;
    s.my_handle = "ann";
    s.viewed_channel = 9;
    s.dm_channel_ids = {9};
    s.channel_titles[3] = "#general \u00b7 Team";
    s.notifications_off = true;
  });
  EXPECT_EQ(shared->read([](const svc::NotifyState& s) { return s.channel_titles.at(3); }),
            "#general \u00b7 Team");
  shared->reset();
  EXPECT_EQ(shared->snapshot(), svc::NotifyState{});
}

}  // namespace
