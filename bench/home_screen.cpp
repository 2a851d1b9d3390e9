// A headless frame of the main window at home for a school user whose class group has many
// members: the class list is collected, sorted and laid out anew every frame.
#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "bench/app_frames.hpp"
#include "tests/support/idle_app.hpp"

namespace {

std::unique_ptr<app::ChatApp> school_account(int classmates) {
  auto a = support::idle_app("quorb-bench");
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
  bench::AppFrames frames({700, 400});
  frames.app = school_account(static_cast<int>(state.range(0)));
  frames.frame();
  frames.frame();
  for (auto _ : state) frames.frame();
}
BENCHMARK(BM_HomeFrameWithClass)->Arg(0)->Arg(40)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
