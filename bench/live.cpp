// The live thread's work per text frame: parse, the notification decision for "message" events
// and, when one qualifies, the balloon hand-off. Items per second are frames.
#include <benchmark/benchmark.h>

#include <string>

#include "service/live_session.hpp"

namespace {

// A realistic message event of about 300 bytes with its author.
std::string message_frame(std::int64_t channel, std::int64_t author, const std::string& content) {
  nlohmann::json frame = {
      {"t", "message"},
      {"author",
       {{"id", author}, {"handle", "bob_" + std::to_string(author)}, {"name", "Bob Builder"}, {"color", 4}}},
      {"message",
       {{"id", 912345678},
        {"channel_id", channel},
        {"author_id", author},
        {"content", content},
        {"kind", "default"},
        {"created", 1766300000000},
        {"attachments", nlohmann::json::array()},
        {"reactions", nlohmann::json::array()}}}};
  return frame.dump();
}

std::shared_ptr<svc::SharedNotifyState> busy_state() {
  auto state = svc::make_notify_state();
  state->update([](svc::NotifyState& s) {
    s.my_id = 7;
    s.my_handle = "alex";
    s.viewed_channel = 999;
    for (std::int64_t i = 0; i < 200; ++i) s.dm_channel_ids.insert(50000 + i);
    for (std::int64_t i = 0; i < 2000; ++i)
      s.channel_titles[i] = "#channel-" + std::to_string(i) + " \u00b7 Group";
  });
  return state;
}

void run(benchmark::State& bench, const std::string& text) {
  auto state = busy_state();
  auto [tx, rx] = svc::make_channel<notify::TrayRequest>();
  notify::TrayHandle tray{tx, nullptr};
  const svc::TranslateFn translate = [](const std::string& s) { return s; };
  for (auto _ : bench) {
    auto value = svc::process_live_text(text, *state, tray, translate);
    benchmark::DoNotOptimize(value);
    while (rx.try_recv()) {
    }
  }
  bench.SetItemsProcessed(bench.iterations());
  bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(text.size()));
  bench.counters["frame_bytes"] = static_cast<double>(text.size());
}

const std::string kContent =
    "Hey, the release build is green again; I pushed the fix for the "
    "reconnect loop.";

// A group message that mentions nobody: parsed, decided, not notified (the common case).
void BM_GroupMessageNoNotification(benchmark::State& bench) {
  run(bench, message_frame(42, 8, kContent));
}
// A direct message: decided and handed to the tray.
void BM_DirectMessageBalloon(benchmark::State& bench) {
  run(bench, message_frame(50007, 8, kContent));
}
// A group message with an @mention: the lower-casing search succeeds.
void BM_GroupMentionBalloon(benchmark::State& bench) {
  run(bench, message_frame(42, 8, kContent + " @Alex"));
}

}  // namespace

BENCHMARK(BM_GroupMessageNoNotification);
BENCHMARK(BM_DirectMessageBalloon);
BENCHMARK(BM_GroupMentionBalloon);
