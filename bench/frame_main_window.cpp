// A headless frame of the signed-in main window with a large account: 200 groups and 2,000
// direct conversations in the rail, a group of 50 channels in the sidebar.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "tests/support/idle_workers.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "theme/visuals.hpp"
#include "toolkit/context.hpp"

namespace {

std::unique_ptr<app::ChatApp> big_account() {
  const auto folder = std::filesystem::temp_directory_path() / fmt::format("quorb-bench-{}", ::getpid());
  std::filesystem::create_directories(folder);
  ::setenv("APPDATA", folder.c_str(), 1);
  app::AppSetup setup;
  setup.ui = std::make_shared<app::UiHost>();
  setup.desktop = std::make_shared<support::IdleDesktop>();
  setup.workers = std::make_shared<support::IdleWorkers>();
  setup.os_ui_is_hebrew = [] { return false; };
  auto a = app::ChatApp::create(std::move(setup));
  svc::User me;
  me.id = 1;
  me.name = "Maya Cohen";
  a->me = me;
  a->live_connected = true;
  for (int g = 0; g < 200; ++g) {
    svc::Server s;
    s.id = 1000 + g;
    s.name = fmt::format("Group {}", g);
    s.color = g;
    s.owner_id = 1;
    const int channels = g == 0 ? 50 : 3;
    for (int c = 0; c < channels; ++c) {
      svc::Channel ch;
      ch.id = 100000 + g * 100 + c;
      ch.kind = c % 5 == 4 ? "voice" : "text";
      ch.name = fmt::format("channel-{}", c);
      ch.position = c;
      s.channels.push_back(ch);
      if (c % 7 == 0) a->unread[ch.id] = c;
    }
    a->servers.push_back(std::move(s));
  }
  for (int d = 0; d < 2000; ++d) {
    svc::User u;
    u.id = 10 + d;
    u.name = fmt::format("Person {}", d);
    u.color = d;
    u.online = d % 3 == 0;
    a->users[u.id] = u;
    a->dms.push_back(svc::Dm{500000 + d, {1, u.id}, d * 7 % 1000});
    if (d % 11 == 0) a->unread[500000 + d] = d % 150;
  }
  a->selection = app::Selection::group(1000);
  return a;
}

void BM_MainWindowFrame(benchmark::State& state) {
  tk::Context ctx;
  theme::set_fonts(ctx);
  theme::apply_visuals(theme::Palette::dark(), ctx);
  auto a = big_account();
  double t = 1.0;
  auto frame = [&] {
    tk::RawInput in;
    in.screen_rect = tk::Rect({0, 0}, {1280, 800});
    in.time = t += 1.0 / 60.0;
    in.focused = true;
    in.events.push_back(tk::ev::PointerMoved{{200, 300}});
    ctx.run(std::move(in), [&](tk::Context& c) { a->run_frame(c); });
    ctx.textures().take_delta();
  };
  frame();
  frame();
  for (auto _ : state) frame();
}
BENCHMARK(BM_MainWindowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
