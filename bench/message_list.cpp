// A headless frame of an open conversation drawn by the message list inside its scroll area: at
// rest at the bottom, and while scrolling up by a wheel step each frame. CPU time per frame.
// The first frame of a fresh conversation is measured apart: every row is laid out with no
// cached height or text. Long conversations (10,000 messages), many known people (2,000) and a
// width change (the window edge dragged by a few points every frame) have cases of their own.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "chat/message_list.hpp"
#include "tests/unit/app/chat_app_fixture.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "theme/visuals.hpp"
#include "toolkit/area.hpp"
#include "toolkit/context.hpp"
#include "toolkit/scroll_area.hpp"

namespace {

constexpr std::int64_t kChannel = 7;
constexpr float kWidth = 1120.0f;

struct Conversation {
  std::shared_ptr<apptest::Log> log = std::make_shared<apptest::Log>();
  std::unique_ptr<app::ChatApp> app;

  // Every `long_every`-th message (0: none) is a paragraph that wraps over several lines.
  explicit Conversation(std::int64_t count = 1000, std::int64_t people = 5, std::int64_t long_every = 0) {
    app::AppSetup setup;
    setup.ui = std::make_shared<apptest::RecordingUi>(log);
    setup.desktop = std::make_shared<apptest::RecordingDesktop>(log);
    setup.workers = std::make_shared<apptest::SpyWorkers>(log);
    setup.os_ui_is_hebrew = [] { return false; };
    app = app::ChatApp::create(std::move(setup));
    std::vector<svc::Message> list;
    list.reserve(static_cast<std::size_t>(count));
    const std::int64_t start = 1'780'000'000'000;
    for (std::int64_t i = 1; i <= count; ++i) {
      svc::Message m;
      m.id = i;
      m.channel_id = kChannel;
      m.author_id = 2 + i % people;
      m.kind = i % 97 == 0 ? "join" : "";
      m.created = start + i * 600'000;  // ten minutes apart: a day divider every 144
      m.content = fmt::format("message number {} with a few words of text", i);
      if (long_every > 0 && i % long_every == 0) {
        for (int k = 0; k < 12; ++k) m.content += " and then some more words that make the line wrap";
      }
      list.push_back(std::move(m));
    }
    for (std::int64_t u = 2; u < 2 + people; ++u) {
      svc::User user;
      user.id = u;
      user.name = fmt::format("Person {}", u);
      user.handle = fmt::format("person{}", u);
      app->users[u] = user;
    }
    app->messages[kChannel] = std::move(list);
    app->unread_marker[kChannel] = count - 100;
  }
};

// One frame of the list in its scroll area.
struct Frame {
  Conversation& c;
  tk::Context& ctx;
  const theme::Palette& p;
  double t = 1.0;
  bool up = true;
  int steps = 0;
  float width = kWidth;

  void operator()(bool scrolling) {
    tk::RawInput in;
    in.screen_rect = tk::Rect({0, 0}, {width, 760});
    in.time = t += 1.0 / 60.0;
    in.events.push_back(tk::ev::PointerMoved{{500, 300}});
    if (scrolling) {
      in.events.push_back(tk::ev::MouseWheel{tk::WheelUnit::Line, {0, up ? 3.0f : -3.0f}, {}});
      if (++steps % 200 == 0) up = !up;
    }
    ctx.run(std::move(in), [&](tk::Context& cx) {
      tk::central_panel(cx, p.bg, 0, [&](tk::Ui& ui) {
        std::vector<chat::PaneRequest> requests;
        tk::ScrollArea(tk::Id("msgs", kChannel))
            .auto_shrink(false)
            .stick_to_bottom(true)
            .show(ui, [&](tk::Ui& inner) {
              chat::message_list(*c.app, inner, {kChannel, std::nullopt, std::nullopt, c.app->me}, requests);
            });
      });
    });
    ctx.textures().take_delta();
  }
};

struct Setup {
  theme::Palette p = theme::Palette::dark();
  tk::Context ctx;
  Setup() {
    theme::set_fonts(ctx);
    theme::apply_visuals(p, ctx);
  }
};

void run(benchmark::State& state, std::int64_t count, bool scrolling) {
  Conversation c(count);
  Setup s;
  Frame frame{c, s.ctx, s.p};
  c.app->scroll_to_bottom = true;
  frame(false);
  frame(false);
  for (auto _ : state) frame(scrolling);
}

// The first frame of a conversation just opened: nothing cached yet, fonts already loaded.
void first_layout(benchmark::State& state, std::int64_t count, std::int64_t people) {
  Setup s;
  {
    Conversation warm(100, people);
    Frame frame{warm, s.ctx, s.p};
    frame(false);
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto c = std::make_unique<Conversation>(count, people);
    c->app->scroll_to_bottom = true;
    Frame frame{*c, s.ctx, s.p, 100.0 + static_cast<double>(state.iterations())};
    state.ResumeTiming();
    frame(false);
    state.PauseTiming();
    c.reset();
    state.ResumeTiming();
  }
}

// The window edge dragged: every frame is a few points narrower or wider than the one before,
// so every row is laid out again.
void width_change(benchmark::State& state, std::int64_t count, std::int64_t long_every = 0) {
  Conversation c(count, 5, long_every);
  Setup s;
  Frame frame{c, s.ctx, s.p};
  c.app->scroll_to_bottom = true;
  frame(false);
  frame(false);
  int step = 0;
  for (auto _ : state) {
    frame.width = kWidth - static_cast<float>(4 * (++step % 20));
    frame(false);
  }
}

void BM_MessageList1000AtRest(benchmark::State& state) {
  run(state, 1000, false);
}
void BM_MessageList1000Scrolling(benchmark::State& state) {
  run(state, 1000, true);
}
void BM_MessageList1000FirstLayout(benchmark::State& state) {
  first_layout(state, 1000, 5);
}
void BM_MessageList10000AtRest(benchmark::State& state) {
  run(state, 10'000, false);
}
void BM_MessageList10000Scrolling(benchmark::State& state) {
  run(state, 10'000, true);
}
void BM_MessageList10000FirstLayout(benchmark::State& state) {
  first_layout(state, 10'000, 5);
}
// 1,000 messages written by 2,000 known people: the mention map is built for the frame, not per row.
void BM_MessageList1000People2000FirstLayout(benchmark::State& state) {
  first_layout(state, 1000, 2000);
}
void BM_MessageList1000WidthChange(benchmark::State& state) {
  width_change(state, 1000);
}
void BM_MessageList10000WidthChange(benchmark::State& state) {
  width_change(state, 10'000);
}
// One message in five a paragraph that wraps: those are laid out again at every width.
void BM_MessageList10000WidthChangeLongEveryFifth(benchmark::State& state) {
  width_change(state, 10'000, 5);
}
BENCHMARK(BM_MessageList1000AtRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessageList1000Scrolling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessageList1000FirstLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessageList10000AtRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessageList10000Scrolling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessageList10000FirstLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessageList1000People2000FirstLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessageList1000WidthChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessageList10000WidthChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessageList10000WidthChangeLongEveryFifth)->Unit(benchmark::kMillisecond);

}  // namespace
