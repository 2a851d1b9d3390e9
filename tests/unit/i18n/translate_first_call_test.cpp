#include "i18n/translate.hpp"
#include "i18n/ui_language.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

// Its own program, so the calls below are the process's first Hebrew ones: they race for the
// build, and the rule matches then run on every thread at once.
TEST(TranslateFirstCall, ConcurrentCallersShareOneBuild) {
  i18n::set_ui_hebrew(true);
  const std::pair<std::string, std::string> cases[] = {
      {"Quit", "יציאה"},
      {"Members — 5", "חברים — 5"},
      {"Dana is typing…", "Dana מקליד/ה…"},
      {"Invite link copied", "הועתק: קישור הזמנה"},
      {"Hello there", "Hello there"},
      {" Version 1.2 ", " גרסה 1.2 "},
  };
  constexpr int kThreads = 12;
  std::latch start(kThreads);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int round = 0; round < 200; ++round) {
        const auto& [in, out] = cases[(t + round) % std::size(cases)];
        if (i18n::translate(in) != out) wrong.fetch_add(1);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(i18n::translation_table_builds(), 1u);
  i18n::set_ui_hebrew(false);
}

}  // namespace
