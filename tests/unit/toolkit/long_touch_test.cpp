// A finger held still becomes a long touch once, after the long-press time, without further
// input; a tap, a moving finger and a second finger do not.
#include "toolkit/long_touch.hpp"

#include <gtest/gtest.h>

#include "toolkit/area.hpp"
#include "toolkit/context.hpp"
#include "toolkit/ui.hpp"

namespace {

struct Step {
  double at;  // seconds after the finger went down
  std::vector<tk::Event> events;
};

// The first field is the same for every finger, so fingers in these tests differ by id alone. The
// trailing optional value is left unset.
tk::ev::Touch finger(std::uint64_t id, tk::TouchPhase phase, tk::Vec2 pos) {
  return tk::ev::Touch{7, id, phase, pos, std::nullopt};
}

TEST(LongTouch, OnlyAFingerHeldStillFiresAndOnlyOnce) {
  using P = tk::TouchPhase;
  const tk::Vec2 at{100, 200};
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // Empty when no frame of the case may report a long touch.
    std::optional<double> fires_at;  // the step time of the firing frame
  };
  // The cases bracket both limits. The hold is not yet long enough at 0.5 s but is at 0.8 s. A
  // move by (4, 3) is 5 points and still counts as still, while 10 points does not. In the last
  // case the far move belongs to finger 2, which never went down, so finger 1 still fires.
  const Case cases[] = {
      {"held still", {{0, {finger(1, P::Start, at)}}, {0.5, {}}, {0.8, {}}, {1.5, {}}}, 0.8},
      {"wiggled within the click distance",
       {{0, {finger(1, P::Start, at)}}, {0.3, {finger(1, P::Move, at + tk::Vec2{4, 3})}}, {0.9, {}}},
       0.9},
      {"lifted early (a tap)",
       {{0, {finger(1, P::Start, at)}}, {0.2, {finger(1, P::End, at)}}, {1.0, {}}},
       {}},
      {"moved away",
       {{0, {finger(1, P::Start, at)}}, {0.3, {finger(1, P::Move, at + tk::Vec2{10, 0})}}, {1.0, {}}},
       {}},
      {"cancelled", {{0, {finger(1, P::Start, at)}}, {0.3, {finger(1, P::Cancel, at)}}, {1.0, {}}}, {}},
      {"a second finger", {{0, {finger(1, P::Start, at)}}, {0.1, {finger(2, P::Start, at)}}, {1.0, {}}}, {}},
      {"another finger moving far away",
       {{0, {finger(1, P::Start, at)}}, {0.3, {finger(2, P::Move, at + tk::Vec2{90, 0})}}, {1.0, {}}},
       1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new context for each case, so no finger or clock carries over from the case before.
    tk::Context ctx;
    std::optional<double> fired;
    int times = 0;
    for (const auto& s : c.steps) {
      tk::RawInput in;
      in.screen_rect = tk::Rect({0, 0}, {800, 600});
      // The clock starts at 10, so the hold has to be measured from the touch's start and not from
      // zero.
      in.time = 10.0 + s.at;
      in.events = s.events;
      ctx.run(std::move(in), [&](tk::Context& x) {
        if (const auto p = x.input().long_touch()) {
          // The reported point is where the finger went down: in the wiggled case the finger has
          // since moved by (4, 3), yet the start point is expected.
          EXPECT_EQ(*p, at);
          fired = s.at;
          ++times;
        }
      });
    }
    EXPECT_EQ(fired.has_value(), c.fires_at.has_value());
    if (c.fires_at && fired) {
      EXPECT_DOUBLE_EQ(*fired, *c.fires_at);
    }
    // The held case runs a further frame at 1.5 s with the finger still down; a repeated report
    // there would raise the count to 2.
    EXPECT_LE(times, 1);
  }
}

TEST(LongTouch, AHeldFingerAsksForTheFrameThatFiresIt) {
  tk::Context ctx;
  tk::RawInput in;
  in.screen_rect = tk::Rect({0, 0}, {800, 600});
  in.time = 3.0;
  in.events = {finger(1, tk::TouchPhase::Start, {50, 50})};
  const auto out = ctx.run(std::move(in), [](tk::Context&) {});
  // No event arrives while a finger rests, so without this request an idle window would run no
  // frame in which to notice the long touch.
  ASSERT_TRUE(out.repaint_after.has_value());
  EXPECT_NEAR(*out.repaint_after, tk::kLongTouchSeconds, 0.05);
}

TEST(LongTouch, AHoldIsTimedToItsReleaseEvenWithoutFramesBetween) {
  // An idle window runs no frames while a button is held; the release still knows how long.
  struct Case {
    double held;
    bool click;
  };
  // With the press at 1.2 s, the first release comes at 1.5 s and is a click. The second comes at
  // 3.2 s, which is too long a hold for one.
  for (const Case c : {Case{0.3, true}, Case{2.0, false}}) {
    SCOPED_TRACE(c.held);
    tk::Context ctx;
    bool clicked = false;
    auto frame = [&](double t, std::vector<tk::Event> events) {
      tk::RawInput in;
      in.screen_rect = tk::Rect({0, 0}, {800, 600});
      in.time = t;
      in.events = std::move(events);
      ctx.run(std::move(in), [&](tk::Context& x) {
        tk::Area(tk::Id("a")).fixed_pos({0, 0}).fixed_size({800, 600}).show(x, [&](tk::Ui& ui) {
          // Collected over all frames, so a click in any of them counts, not just one in the
          // release frame.
          clicked |=
              ui.interact(tk::Rect({0, 0}, {100, 100}), tk::Id("b"), tk::Sense::click_only()).clicked();
        });
      });
    };
    const tk::Vec2 at{50, 50};
    // Two frames come before the press because the area is hit-tested only from its second frame
    // on.
    frame(1.0, {tk::ev::PointerMoved{at}});
    frame(1.1, {});
    frame(1.2, {tk::ev::PointerButton{at, tk::PointerButton::Primary, true, {}}});
    frame(1.2 + c.held, {tk::ev::PointerButton{at, tk::PointerButton::Primary, false, {}}});
    EXPECT_EQ(clicked, c.click);
  }
}

}  // namespace
