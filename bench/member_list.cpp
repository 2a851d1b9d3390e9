// A headless frame of the main window with a group conversation open and the member panel shown,
// for groups of growing size: the member list lays out every member each frame.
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

std::unique_ptr<app::ChatApp> big_group(int members) {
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
  svc::Server s;
  s.id = 1000;
  s.name = "School";
  s.owner_id = 1;
  s.channels = {svc::Channel{100, "text", "general", "", 0}};
  for (int i = 0; i < members; ++i) {
    svc::User u;
    u.id = 10 + i;
    u.name = fmt::format("Person {} of the group", i);
    u.color = i;
    u.online = i % 3 == 0;
    u.guest = i % 17 == 0;
    a->users[u.id] = u;
    s.members.push_back(u.id);
    if (i % 50 == 0) s.admins.push_back(u.id);
  }
  a->servers = {s};
  a->messages[100] = {};
  a->select_server(1000, true, 100);
  a->show_members = true;
  return a;
}

void BM_MemberPanelFrame(benchmark::State& state) {
  tk::Context ctx;
  theme::set_fonts(ctx);
  theme::apply_visuals(theme::Palette::dark(), ctx);
  auto a = big_group(static_cast<int>(state.range(0)));
  double t = 1.0;
  auto frame = [&] {
    tk::RawInput in;
    in.screen_rect = tk::Rect({0, 0}, {1280, 800});
    in.time = t += 1.0 / 60.0;
    in.focused = true;
    in.events.push_back(tk::ev::PointerMoved{{1150, 300}});
    ctx.run(std::move(in), [&](tk::Context& c) { a->run_frame(c); });
    ctx.textures().take_delta();
  };
  frame();
  frame();
  for (auto _ : state) frame();
}
BENCHMARK(BM_MemberPanelFrame)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
