// A headless frame of the main window at home for a school user whose class group has many
// members: the class list is collected, sorted and laid out anew every frame.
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

std::unique_ptr<app::ChatApp> school_account(int classmates) {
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
  me.handle = "maya";
  me.mail = "maya@quorb.org.il";
  me.verified = true;
  a->me = me;
  a->live_connected = true;
  svc::Server klass;
  klass.id = 40;
  klass.name = "Physics 11B";
  klass.special = "class";
  klass.members.push_back(1);
  for (int i = 0; i < classmates; ++i) {
    svc::User u;
    u.id = 10 + i;
    u.name = fmt::format("Pupil {}", (i * 7919) % classmates);
    u.handle = fmt::format("pupil{}", i);
    u.color = i;
    u.online = i % 3 == 0;
    a->users[u.id] = u;
    klass.members.push_back(u.id);
  }
  a->servers.push_back(std::move(klass));
  return a;
}

void BM_HomeFrameWithClass(benchmark::State& state) {
  tk::Context ctx;
  theme::set_fonts(ctx);
  theme::apply_visuals(theme::Palette::dark(), ctx);
  auto a = school_account(static_cast<int>(state.range(0)));
  double t = 1.0;
  auto frame = [&] {
    tk::RawInput in;
    in.screen_rect = tk::Rect({0, 0}, {1280, 800});
    in.time = t += 1.0 / 60.0;
    in.focused = true;
    in.events.push_back(tk::ev::PointerMoved{{700, 400}});
    ctx.run(std::move(in), [&](tk::Context& c) { a->run_frame(c); });
    ctx.textures().take_delta();
  };
  frame();
  frame();
  for (auto _ : state) frame();
}
BENCHMARK(BM_HomeFrameWithClass)->Arg(0)->Arg(40)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
