// The every-frame costs of the Hebrew interface: a table hit, a core-pair hit, a miss that
// tries every rule, and the reordering of a mixed line.
#include "i18n/translate.hpp"
#include "bidi_edit/bidi_display.hpp"
#include "i18n/ui_language.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void translate_case(benchmark::State& state, const std::string& text) {
  i18n::set_ui_hebrew(true);
  benchmark::DoNotOptimize(i18n::translate(text));  // the build is not measured
  for (auto _ : state) benchmark::DoNotOptimize(i18n::translate(text));
}

void BM_TranslateHit(benchmark::State& state) {
  translate_case(state, "Loading older messages…");
}
void BM_TranslateCorePairHit(benchmark::State& state) {
  translate_case(state, "  Create group ");
}
void BM_TranslateRuleHit(benchmark::State& state) {
  translate_case(state, "Dana is typing…");
}
void BM_TranslateMissAllRules(benchmark::State& state) {
  translate_case(state, "Nothing here matches any of the rules, honestly");
}

void BM_ToVisualMixedLine(benchmark::State& state) {
  std::string line;
  while (line.size() < 300) line += "שלום (world) 123 עולם, ";
  // 200 characters: the Hebrew letters are two bytes each.
  const auto offsets = bidi::char_offsets(line);
  line.resize(offsets[200]);
  for (auto _ : state) benchmark::DoNotOptimize(bidi::to_visual(line));
}

void BM_ToVisualLatinLine(benchmark::State& state) {
  const std::string line(200, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(bidi::to_visual(line));
}

}  // namespace

BENCHMARK(BM_TranslateHit);
BENCHMARK(BM_TranslateCorePairHit);
BENCHMARK(BM_TranslateRuleHit);
BENCHMARK(BM_TranslateMissAllRules);
BENCHMARK(BM_ToVisualMixedLine);
BENCHMARK(BM_ToVisualLatinLine);
