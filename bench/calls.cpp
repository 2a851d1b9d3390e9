// What a call costs the chat program besides the call window itself: the digest of the carried
// program taken at every launch and device listing, reading one state line, and reading the
// stored voice preferences.

#include <benchmark/benchmark.h>

#include "calls/call_program.hpp"
#include "calls/call_state_reader.hpp"
#include "calls/voice_prefs.hpp"

namespace {

void BM_CarriedProgramName(benchmark::State& state) {
  const auto image = calls::carried_call_program();
  for (auto _ : state) benchmark::DoNotOptimize(calls::call_program_file_name(image));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_CarriedProgramName);

void BM_StateLine(benchmark::State& state) {
  const std::string line =
      R"(state ["{\"standby\":false,\"muted\":true,\"deaf\":false,\"mic\":\"USB Mic\"}"])";
  for (auto _ : state) benchmark::DoNotOptimize(calls::parse_state_line(line));
}
BENCHMARK(BM_StateLine);

void BM_VoicePrefsRead(benchmark::State& state) {
  const std::string text =
      R"({"muted":true,"deaf":false,"mic":"USB Mic","speaker":"Headset","noise":true,"vol":0.85})";
  for (auto _ : state) benchmark::DoNotOptimize(calls::voice_prefs_from_json(text));
}
BENCHMARK(BM_VoicePrefsRead);

}  // namespace
