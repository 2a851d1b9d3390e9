// A headless frame of the main window with a group conversation open and the member panel shown,
// for groups of growing size: the member list lays out every member each frame.
#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "bench/app_frames.hpp"
#include "tests/support/idle_app.hpp"

namespace {

std::unique_ptr<app::ChatApp> big_group(int members) {
  auto a = support::idle_app("quorb-bench");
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
  bench::AppFrames frames({1150, 300});
  frames.app = big_group(static_cast<int>(state.range(0)));
  frames.frame();
  frames.frame();
  for (auto _ : state) frames.frame();
}
BENCHMARK(BM_MemberPanelFrame)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
