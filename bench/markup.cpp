// Parsing and laying out a conversation's worth of typical messages: mixed markup, one in ten
// in Hebrew. Numbers are per batch of 1,000 messages; divide by 1,000 for one message.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "richtext/markup/markup.hpp"
#include "richtext/rich_text.hpp"
#include "theme/fonts.hpp"
#include "toolkit/fonts.hpp"

namespace {

std::vector<std::string> messages() {
  static const char* const kLatin[] = {
      "hey, are we still on for **tonight**?",
      "I pushed the fix to `main`, see https://example.com/pr/1234 (the second commit).",
      "> that was the *old* plan\nyes but ~~never mind~~ it is fine now",
      "@dana can you look at this? ||spoiler: it was the cache||",
      "```cpp\nint main() {\n  return 0;\n}\n```\nworks on my machine",
      "lol 😂",
      "the snake_case_name stays, 2*3*4 too, but _this_ is italic and __this__ underlined",
      "Meeting notes:\n- first item\n- second **important** item\n- third item with a link https://x.org/a_b",
      "ok",
      "Sure, I'll bring the slides and the projector adapter. Let me know if anything changes before "
      "Thursday, otherwise see you all in room 204 at ten.",
  };
  static const char* const kHebrew =
      "שלום @dana, **מה שלומך**? נפגשים מחר ב-10 (ליד הכניסה) https://example.com/he";
  std::vector<std::string> out;
  out.reserve(1000);
  for (int i = 0; i < 1000; ++i) {
    if (i % 10 == 9) {
      out.emplace_back(kHebrew);
    } else {
      out.emplace_back(kLatin[i % 10]);
    }
    out.back() += " #" + std::to_string(i);  // every message its own text, as in a real list
  }
  return out;
}

const richtext::MentionMap kMentions = {{"dana", {42, "Dana Levi"}}, {"sam", {7, "Sam"}}};

void BM_Parse1000(benchmark::State& state) {
  const auto msgs = messages();
  for (auto _ : state) {
    for (const auto& m : msgs) benchmark::DoNotOptimize(richtext::parse_markup(m, kMentions));
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Parse1000)->Unit(benchmark::kMicrosecond);

void BM_ParseAndLayout1000(benchmark::State& state) {
  const auto msgs = messages();
  tk::Fonts fonts{theme::font_definitions(std::nullopt)};
  const auto palette = theme::Palette::dark();
  for (auto _ : state) {
    // Two empty frames drop every cached layout, so each batch is laid out afresh.
    fonts.begin_frame(1.0f);
    fonts.begin_frame(1.0f);
    for (const auto& m : msgs)
      benchmark::DoNotOptimize(richtext::rich_text_job(fonts, m, 420.0f, palette, kMentions, false));
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ParseAndLayout1000)->Unit(benchmark::kMillisecond);

}  // namespace
