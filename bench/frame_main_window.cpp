// A headless frame of the signed-in main window with a large account: 200 groups and 2,000
// direct conversations in the rail, a group of 50 channels in the sidebar.
#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "bench/app_frames.hpp"
#include "tests/support/idle_app.hpp"

namespace {

std::unique_ptr<app::ChatApp> big_account() {
  auto a = support::idle_app("quorb-bench");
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
    // Only the first group is large: 50 channels against 3 in each other group, 647 in all.
    const int channels = g == 0 ? 50 : 3;
    for (int c = 0; c < channels; ++c) {
      svc::Channel ch;
      // A hundred ids per group keeps channels distinct, since c stays below 50. The highest is
      // 119902, well under the direct conversations that start at 500000.
      ch.id = 100000 + g * 100 + c;
      ch.kind = c % 5 == 4 ? "voice" : "text";
      ch.name = fmt::format("channel-{}", c);
      ch.position = c;
      s.channels.push_back(ch);
      // Channel 0 of each group gets an entry holding zero; nonzero counts (7, 14 up to 49) occur
      // only in the first group.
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
    // The last field steps by 7 modulo 1000, so neighbours differ and each value occurs exactly
    // twice over the 2,000 conversations.
    a->dms.push_back(svc::Dm{500000 + d, {1, u.id}, d * 7 % 1000});
    if (d % 11 == 0) a->unread[500000 + d] = d % 150;
  }
  // Id 1000 is the group with 50 channels.
  a->selection = app::Selection::group(1000);
  return a;
}

void BM_MainWindowFrame(benchmark::State& state) {
  bench::AppFrames frames({200, 300});
  frames.app = big_account();
  frames.frame();
  frames.frame();
  for (auto _ : state) frames.frame();
}
BENCHMARK(BM_MainWindowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
