/*
 * Checks that queue_balloon records the channel, passes the text to the tray's receiver and posts
 * a wake message.
 */
#include "notify/balloon_queue.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace notify {
namespace {

TEST(QueueBalloon, RecordsTheChannelSendsAndWakesInThatOrder) {
  auto [sender, receiver] = svc::make_channel<TrayRequest>();
  std::vector<unsigned> posted;
  bool queued_before_wake = false;
  TrayHandle tray{sender, [&](unsigned message) {
                    posted.push_back(message);
                    // Evaluated inside the wake callback, so it is true only if 42 was recorded
                    // before the wake.
                    queued_before_wake = latest_balloon_channel.load() == 42;
                  }};
  queue_balloon(tray, 42, "Bob", "hi");
  EXPECT_EQ(latest_balloon_channel.load(), 42);
  EXPECT_EQ(posted, std::vector<unsigned>{kTrayWakeMessage});
  EXPECT_TRUE(queued_before_wake);
  auto got = receiver.try_recv();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->title, "Bob");
  EXPECT_EQ(got->body, "hi");
  EXPECT_FALSE(receiver.try_recv().has_value());
}

TEST(QueueBalloon, GoneTrayOrMissingWindowIsIgnored) {
  TrayHandle tray;
  {
    auto [sender, receiver] = svc::make_channel<TrayRequest>();
    tray.sender = sender;
  }  // the tray thread's end is gone
  // The receiver is destroyed by now while tray still holds a sender, so the send has nowhere to
  // go; the channel must be recorded all the same.
  queue_balloon(tray, 7, "t", "b");
  EXPECT_EQ(latest_balloon_channel.load(), 7);
  queue_balloon(TrayHandle{}, 0, "t", "b");
  EXPECT_EQ(latest_balloon_channel.load(), 0);
}

}  // namespace
}  // namespace notify
