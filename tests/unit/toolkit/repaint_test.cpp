#include <gtest/gtest.h>

#include <atomic>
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

TEST(Repaint, AnotherThreadWakesTheLoopAndTheNextFrame) {
  tktest::FrameDriver d;
  std::atomic<int> woken = 0;
  const tk::ContextHandle handle = d.ctx().handle();
  handle.set_waker([&] { ++woken; });
  std::thread([handle] { handle.request_repaint(); }).join();
  EXPECT_EQ(woken.load(), 1);
  EXPECT_EQ(d.frame([](tk::Context&) {}).repaint_after, 0.0);
  handle.set_waker(nullptr);
}

TEST(Repaint, HandleOutlivingNothingIsHarmless) {
  tk::ContextHandle empty;
  empty.request_repaint();
  EXPECT_EQ(empty.textures(), nullptr);
}

}  // namespace
