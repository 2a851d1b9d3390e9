// Text layout costs: a short wrapped label, a long message, and a frame of message galleys.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/sample_text.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"

namespace {

const tk::FontId kFont = tk::FontId::proportional(15.0f);

using bench::words;

void BM_Layout100CharsWrappedWarmGlyphs(benchmark::State& state) {
  tk::Fonts fonts;
  fonts.begin_frame(1.0f);
  const auto job = tk::LayoutJob::simple(words(100, 0), kFont, tk::Color32::kWhite, 240.0f);
  (void)fonts.layout_uncached(job);  // rasterise its glyphs once
  for (auto _ : state) benchmark::DoNotOptimize(fonts.layout_uncached(job));
}
BENCHMARK(BM_Layout100CharsWrappedWarmGlyphs)->Unit(benchmark::kMicrosecond);

void BM_Layout2000CharMessage(benchmark::State& state) {
  tk::Fonts fonts;
  fonts.begin_frame(1.0f);
  std::string text = words(1000, 3) + "\n\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xF0\x9F\x98\x80 " + words(980, 7);
  const auto job = tk::LayoutJob::simple(text, kFont, tk::Color32::kWhite, 600.0f);
  (void)fonts.layout_uncached(job);
  for (auto _ : state) benchmark::DoNotOptimize(fonts.layout_uncached(job));
}
BENCHMARK(BM_Layout2000CharMessage)->Unit(benchmark::kMicrosecond);

// 50 message-sized galleys per frame: the first frame lays out, the following ones hit the cache.
void BM_Frame50MessageGalleys(benchmark::State& state) {
  const bool cached = state.range(0) != 0;
  tk::Fonts fonts;
  fonts.begin_frame(1.0f);
  std::vector<tk::LayoutJob> jobs;
  for (unsigned i = 0; i < 50; ++i)
    jobs.push_back(tk::LayoutJob::simple(words(160 + i % 7 * 20, i), kFont, tk::Color32::kWhite, 600.0f));
  for (const auto& j : jobs) (void)fonts.layout(j);
  for (auto _ : state) {
    fonts.begin_frame(1.0f);
    for (const auto& j : jobs) benchmark::DoNotOptimize(cached ? fonts.layout(j) : fonts.layout_uncached(j));
  }
}
BENCHMARK(BM_Frame50MessageGalleys)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
