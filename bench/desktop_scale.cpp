// The window's scale query, asked several times per frame and per pointer move: the cached
// desktop scale against opening a connection for each query. Needs an X display ($DISPLAY, e.g.
// a default Xvfb); without one both only measure the failed connection attempt.
#include <benchmark/benchmark.h>

#include "window_bridge/x11_dpi.hpp"

namespace {

void BM_CachedScaleQuery(benchmark::State& state) {
  wb::DesktopScale scale;
  for (auto _ : state) benchmark::DoNotOptimize(scale.get(0));
}
BENCHMARK(BM_CachedScaleQuery);

void BM_ScaleQueryOnAFreshConnection(benchmark::State& state) {
  for (auto _ : state) {
    wb::DesktopScale scale;
    benchmark::DoNotOptimize(scale.get(0));
  }
}
BENCHMARK(BM_ScaleQueryOnAFreshConnection);

}  // namespace
