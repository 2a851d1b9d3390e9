// Reading the largest answers the client meets: the live "ready" event of a busy account and
// one history page. Throughput is over the JSON text's bytes. The *Text cases are the readers
// the program uses for them (simdjson's tape, service/records_text.hpp); the others parse into a
// nlohmann tree and read that, as the program still does for small bodies.
#include <benchmark/benchmark.h>

#include <string>

#include "service/records.hpp"
#include "service/records_text.hpp"

namespace {

using nlohmann::json;

// The id alone decides the fields, so each run times the same text. User 6 gets color 6, is online
// (6 % 3 == 0) and has an avatar, but is neither guest nor verified.
json make_user(std::int64_t id) {
  json u = {{"id", id},
            {"handle", "user" + std::to_string(id)},
            {"name", "Person Number " + std::to_string(id)},
            {"color", id % 12},
            {"guest", id % 7 == 0},
            {"online", id % 3 == 0},
            {"verified", id % 5 == 0},
            {"must_verify", false}};
  // For odd ids the key is absent rather than null, so the readers meet both shapes of a user.
  if (id % 2 == 0) u["avatar"] = "https://cdn.example.test/avatars/" + std::to_string(id) + ".png";
  return u;
}

// Builds the event text from fixed counts: 200 servers, 2000 direct messages with their read
// marks, and 5000 users. The checks in read_ready and BM_ReadyTextParseAndRead repeat these
// numbers, so a count changed here must be changed there too or the cases report an error.
std::string ready_payload() {
  json servers = json::array();
  for (std::int64_t g = 1; g <= 200; ++g) {
    json channels = json::array();
    // c stays below 100, so channel ids cannot collide between servers: server 2 holds 200 to 209,
    // server 3 starts at 300.
    for (std::int64_t c = 0; c < 10; ++c) {
      channels.push_back({{"id", g * 100 + c},
                          {"kind", c < 8 ? "text" : "voice"},
                          {"name", "channel-" + std::to_string(c)},
                          {"topic", "What channel " + std::to_string(c) + " is for"},
                          {"position", c}});
    }
    json members = json::array();
    // Gives each server 25 ids wrapped into 1 to 5000, so each member is also in the users list.
    // Server 1 gets 26 to 50, server 199 gets 4976 to 5000, and server 200 wraps round to 1 to 25.
    for (std::int64_t m = 0; m < 25; ++m) members.push_back((g * 25 + m) % 5000 + 1);
    // nlohmann makes an object of a braced list whose elements are all pairs starting with a
    // string. {g, g + 1} starts with a number and therefore becomes an array.
    servers.push_back({{"id", g},
                       {"name", "Group " + std::to_string(g)},
                       {"color", g % 12},
                       {"invite", "inv" + std::to_string(g * 7919)},
                       {"pin", std::to_string(100000 + g)},
                       {"channels", channels},
                       {"owner_id", g},
                       {"admins", {g, g + 1}},
                       {"members", members},
                       {"icon", nullptr}});
  }
  json dms = json::array();
  json reads = json::object();
  for (std::int64_t d = 1; d <= 2000; ++d) {
    dms.push_back({{"id", 1000000 + d}, {"users", {1, d + 1}}, {"last_id", 5000000 + d * 3}});
    // The mark is one below the conversation's last_id: for d = 1 that is 5000002 against 5000003.
    // JSON object keys are strings, hence to_string.
    reads[std::to_string(1000000 + d)] = 5000000 + d * 3 - 1;
  }
  json users = json::array();
  for (std::int64_t u = 1; u <= 5000; ++u) users.push_back(make_user(u));
  return json{{"t", "ready"},   {"me", make_user(1)}, {"servers", servers},      {"dms", dms},
              {"users", users}, {"reads", reads},     {"unread", json::object()}}
      .dump();
}

// Builds 100 messages whose optional parts come at different steps: 10 are edited, 25 have an
// attachment, 20 a reply and 34 a reaction. Message 0 has all four and message 1 none. Authors run
// from 1 to 9, the same ids as the users list.
std::string history_page() {
  json messages = json::array();
  for (std::int64_t i = 0; i < 100; ++i) {
    json m = {
        {"id", 9000000 + i},
        {"channel_id", 4242},
        {"author_id", i % 9 + 1},
        {"content", "Message " + std::to_string(i) + " with **some** text, a link https://example.test/" +
                        std::to_string(i) + " and a mention @user" + std::to_string(i % 9 + 1)},
        {"kind", "default"},
        {"created", 1760000000000 + i * 60000},
        {"attachments", json::array()},
        {"reactions", json::array()}};
    if (i % 10 == 0) m["edited"] = 1760000000000 + i * 60000 + 500;
    if (i % 4 == 0) {
      m["attachments"].push_back({{"id", "att" + std::to_string(i)},
                                  {"mime", "image/png"},
                                  {"name", "picture.png"},
                                  {"size", 123456},
                                  {"url", "/uploads/att" + std::to_string(i)}});
    }
    // The quoted id is the message just before: message 5 quotes 9000004. Message 0 quotes
    // 8999999, which is not on this page.
    if (i % 5 == 0) m["reply"] = {{"id", 9000000 + i - 1}, {"author_id", 2}, {"content", "quoted"}};
    if (i % 3 == 0) m["reactions"].push_back({{"emoji", "\xf0\x9f\x91\x8d"}, {"users", {1, 2, 3}}});
    messages.push_back(m);
  }
  json users = json::array();
  for (std::int64_t u = 1; u <= 9; ++u) users.push_back(make_user(u));
  return json{{"messages", messages}, {"users", users}, {"more", true}}.dump();
}

// Reads the parsed tree list by list and checks the counts, so that a reader that fails early
// cannot pass for a fast one. A const json cannot insert a missing key, so the frame must hold all
// five keys used here.
void read_ready(const json& frame, benchmark::State& state) {
  auto me = svc::read_user(frame["me"]);
  auto servers = svc::read_server_list(frame["servers"]);
  auto dms = svc::read_dm_list(frame["dms"]);
  auto users = svc::read_user_list(frame["users"]);
  auto reads = svc::parse_id_map(frame["reads"]);
  // The tests for a missing result stand before the size() calls that dereference it. parse_id_map
  // gives a plain container, so its size is the one thing to check.
  if (!me || !servers || !dms || !users || servers->size() != 200 || users->size() != 5000 ||
      reads.size() != 2000) {
    state.SkipWithError("the ready payload did not read");
  }
  // Keeps the compiler from discarding the reading as work with no visible result.
  benchmark::DoNotOptimize(servers);
  benchmark::DoNotOptimize(users);
}

// The tree reader for a history page, shared by the two nlohmann history cases. It expects the 100
// messages that history_page builds.
void read_history(const json& page, benchmark::State& state) {
  auto messages = svc::read_message_list(page["messages"]);
  auto users = svc::read_user_list(page["users"]);
  if (!messages || !users || messages->size() != 100) state.SkipWithError("the history page did not read");
  benchmark::DoNotOptimize(messages);
}

// The payload is built before the loop and stays out of the timing. The parsed tree is a temporary
// that lives until read_ready returns, so each pass pays for parsing, reading and freeing it.
void BM_ReadyParseAndRead(benchmark::State& state) {
  const std::string text = ready_payload();
  for (auto _ : state) read_ready(json::parse(text), state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["payload_kB"] = static_cast<double>(text.size()) / 1024.0;
}

// Parses once outside the loop. The gap between this case and BM_ReadyParseAndRead is therefore
// the cost of building and freeing the tree.
void BM_ReadyReadOnly(benchmark::State& state) {
  const std::string text = ready_payload();
  const json frame = json::parse(text);
  for (auto _ : state) read_ready(frame, state);
  // No text is parsed in this loop; counting its bytes anyway makes the rate comparable with the
  // parsing case.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// As with the ready event, the tree is made and freed within each pass, here for the much smaller
// page.
void BM_HistoryParseAndRead(benchmark::State& state) {
  const std::string text = history_page();
  for (auto _ : state) read_history(json::parse(text), state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["payload_kB"] = static_cast<double>(text.size()) / 1024.0;
}

// Times the readers alone on one tree that all passes share; they get it as const, so no pass
// changes the input of the next.
void BM_HistoryReadOnly(benchmark::State& state) {
  const std::string text = history_page();
  const json page = json::parse(text);
  for (auto _ : state) read_history(page, state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// What the live thread and then the UI thread do with the frame: the lists come read, the rest
// is read from the small frame left.
void BM_ReadyTextParseAndRead(benchmark::State& state) {
  const std::string text = ready_payload();
  for (auto _ : state) {
    auto ready = svc::read_ready_text(text);
    // The order matters: ready is tested before its lists, and each list before its size.
    if (!ready || !ready->lists->users || !ready->lists->servers || !ready->lists->dms ||
        ready->lists->users->size() != 5000 || ready->lists->servers->size() != 200) {
      state.SkipWithError("the ready payload did not read");
      // SkipWithError records the failure but does not leave the loop. Without the break, the
      // lines below would dereference a missing result.
      break;
    }
    // These two reads are timed as well, so the case covers the same five parts of the event as
    // read_ready.
    auto me = svc::read_user(ready->frame["me"]);
    auto reads = svc::parse_id_map(ready->frame["reads"]);
    if (!me || reads.size() != 2000) state.SkipWithError("the rest of the ready payload did not read");
    benchmark::DoNotOptimize(ready);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_HistoryTextParseAndRead(benchmark::State& state) {
  const std::string text = history_page();
  for (auto _ : state) {
    auto page = svc::read_history_text(text);
    // Checks the users too, against the nine that history_page writes.
    if (!page || page->messages.size() != 100 || page->users.size() != 9) {
      state.SkipWithError("the history page did not read");
      break;
    }
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The ready cases report in milliseconds and the history cases in microseconds, to suit the very
// different sizes of the two texts.
BENCHMARK(BM_ReadyTextParseAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryTextParseAndRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadyParseAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadyReadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryParseAndRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistoryReadOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
