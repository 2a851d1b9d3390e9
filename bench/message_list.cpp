// A headless frame of an open conversation of 1,000 messages drawn by the message list inside
// its scroll area: at rest at the bottom, and while scrolling up by a wheel step each frame.
// CPU time per frame.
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

struct Conversation {
  std::shared_ptr<apptest::Log> log = std::make_shared<apptest::Log>();
  std::unique_ptr<app::ChatApp> app;

  Conversation() {
    app::AppSetup setup;
    setup.ui = std::make_shared<apptest::RecordingUi>(log);
    setup.desktop = std::make_shared<apptest::RecordingDesktop>(log);
    setup.workers = std::make_shared<apptest::SpyWorkers>(log);
    setup.os_ui_is_hebrew = [] { return false; };
    app = app::ChatApp::create(std::move(setup));
    std::vector<svc::Message> list;
    const std::int64_t start = 1'780'000'000'000;
    for (std::int64_t i = 1; i <= 1000; ++i) {
      svc::Message m;
      m.id = i;
      m.channel_id = kChannel;
      m.author_id = 2 + i % 5;
      m.kind = i % 97 == 0 ? "join" : "";
      m.created = start + i * 600'000;  // ten minutes apart: a day divider every 144
      m.content = fmt::format("message number {} with a few words of text", i);
      list.push_back(std::move(m));
    }
    for (std::int64_t u = 2; u < 7; ++u) {
      svc::User user;
      user.id = u;
      user.name = fmt::format("Person {}", u);
      user.handle = fmt::format("person{}", u);
      app->users[u] = user;
    }
    app->messages[kChannel] = std::move(list);
    app->unread_marker[kChannel] = 900;
  }
};

void run(benchmark::State& state, bool scrolling) {
  Conversation c;
  tk::Context ctx;
  theme::set_fonts(ctx);
  const auto p = theme::Palette::dark();
  theme::apply_visuals(p, ctx);
  double t = 1.0;
  bool up = true;
  int steps = 0;
  auto frame = [&] {
    tk::RawInput in;
    in.screen_rect = tk::Rect({0, 0}, {1120, 760});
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
  };
  c.app->scroll_to_bottom = true;
  frame();
  frame();
  for (auto _ : state) frame();
}

void BM_MessageList1000AtRest(benchmark::State& state) {
  run(state, false);
}
void BM_MessageList1000Scrolling(benchmark::State& state) {
  run(state, true);
}
BENCHMARK(BM_MessageList1000AtRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessageList1000Scrolling)->Unit(benchmark::kMicrosecond);

}  // namespace
