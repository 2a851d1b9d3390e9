#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>
#include <thread>

#include "frame_driver.hpp"

namespace {

using namespace std::chrono_literals;

TEST(Repaint, RequestsDecideWhenTheNextFrameRuns) {
  struct Case {
    const char* name;
    std::function<void(tk::Context&)> during_frame;
    std::optional<double> min, max;
  };
  const Case cases[] = {
      {"nothing asked: wait for input", [](tk::Context&) {}, std::nullopt, std::nullopt},
      {"now", [](tk::Context& c) { c.request_repaint(); }, 0.0, 0.0},
      {"after 400 ms", [](tk::Context& c) { c.request_repaint_after(400ms); }, 0.3, 0.4},
      {"the earliest of two",
       [](tk::Context& c) {
         c.request_repaint_after(1s);
         c.request_repaint_after(300ms);
       },
       0.2, 0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tktest::FrameDriver d;
    const auto out = d.frame(c.during_frame);
    ASSERT_EQ(out.repaint_after.has_value(), c.min.has_value());
    if (c.min) {
      EXPECT_GE(*out.repaint_after, *c.min);
      EXPECT_LE(*out.repaint_after, *c.max);
    }
    EXPECT_FALSE(d.frame([](tk::Context&) {}).repaint_after) << "a request is used up by one frame";
  }
}

TEST(Repaint, AnotherThreadWakesTheLoopAndTheFrameThatBeginsAfterAnswersIt) {
  tktest::FrameDriver d;
  std::vector<std::uint64_t> woken;
  std::mutex mutex;
  const tk::ContextHandle handle = d.ctx().handle();
  handle.set_waker([&](std::uint64_t wake) {
    std::lock_guard lock(mutex);
    woken.push_back(wake);
  });
  std::thread([handle] { handle.request_repaint(); }).join();
  ASSERT_EQ(woken.size(), 1u);
  EXPECT_FALSE(handle.wake_answered(woken[0])) << "no frame has run since the request";

  // The frame after the request takes what it was for: the wake still queued needs no frame,
  // and nothing more is asked.
  EXPECT_FALSE(d.frame([](tk::Context&) {}).repaint_after);
  EXPECT_TRUE(handle.wake_answered(woken[0]));

  // A request made while a frame runs may come after that frame took the posts: it still asks
  // for the next frame, and its wake is not answered by the frame it came in.
  const auto out = d.frame([&](tk::Context&) { std::thread([handle] { handle.request_repaint(); }).join(); });
  ASSERT_EQ(woken.size(), 2u);
  EXPECT_EQ(out.repaint_after, 0.0);
  EXPECT_FALSE(handle.wake_answered(woken[1]));
  d.frame([](tk::Context&) {});
  EXPECT_TRUE(handle.wake_answered(woken[1]));

  // A delayed request stays standing across frames that begin before it is due.
  std::thread([handle] { handle.request_repaint_after(400ms); }).join();
  const auto later = d.frame([](tk::Context&) {});
  ASSERT_TRUE(later.repaint_after);
  EXPECT_GT(*later.repaint_after, 0.2);
  handle.set_waker(nullptr);
}

TEST(Repaint, HandleOutlivingNothingIsHarmless) {
  tk::ContextHandle empty;
  empty.request_repaint();
  EXPECT_EQ(empty.textures(), nullptr);
}

}  // namespace
