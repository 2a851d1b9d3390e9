// Headless frames of a conversation whose newest message is being edited inline, the edit box
// focused: at rest with 4,000 characters of text, while typing and deleting in 3,000, and the
// frame that takes a 1 MB paste (cut to the 4,000-character limit). CPU time per frame.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "chat/inline_edit.hpp"
#include "chat/message_list.hpp"
#include "tests/unit/app/chat_app_fixture.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "theme/visuals.hpp"
#include "toolkit/area.hpp"
#include "toolkit/context.hpp"
#include "toolkit/scroll_area.hpp"

namespace {

constexpr std::int64_t kChannel = 7;
// Serves both as the number of messages and as the id of the last one, which makes the edited
// message the newest.
constexpr std::int64_t kEdited = 50;

// Appends whole words until the length is reached, then cuts to exactly that many bytes: 10 gives
// "word0 word", and 0 gives an empty string.
std::string words(std::size_t chars) {
  std::string out;
  for (int i = 0; out.size() < chars; ++i) out += fmt::format("word{} ", i % 100);
  out.resize(chars);
  return out;
}

// An application built on the recording test doubles, holding one channel of 50 short messages
// that are a minute apart.
struct Conversation {
  std::shared_ptr<apptest::Log> log = std::make_shared<apptest::Log>();
  std::unique_ptr<app::ChatApp> app;

  Conversation() {
    app::AppSetup setup;
    setup.ui = std::make_shared<apptest::RecordingUi>(log);
    setup.desktop = std::make_shared<apptest::RecordingDesktop>(log);
    setup.workers = std::make_shared<apptest::SpyWorkers>(log);
    setup.os_ui_is_hebrew = [] { return false; };
    app = app::ChatApp::create(std::move(setup));
    std::vector<svc::Message> list;
    for (std::int64_t i = 1; i <= kEdited; ++i) {
      svc::Message m;
      m.id = i;
      m.channel_id = kChannel;
      m.author_id = 2;
      m.created = 1'780'000'000'000 + i * 60'000;
      m.content = fmt::format("message number {} with a few words of text", i);
      list.push_back(std::move(m));
    }
    app->messages[kChannel] = std::move(list);
  }

  // Puts the newest message into editing with this text, replacing any edit in progress, and asks
  // for focus again. It only sets state; the next frame shows it.
  void edit(std::string text) {
    app->editing = std::pair(kEdited, std::move(text));
    app->edit_focus = true;
  }
};

// Draws one frame per call. It holds references only, so the conversation, context and palette
// must outlive it.
struct Frame {
  Conversation& c;
  tk::Context& ctx;
  const theme::Palette& p;
  double t = 1.0;

  void operator()(std::vector<tk::Event> events = {}) {
    tk::RawInput in;
    in.screen_rect = tk::Rect({0, 0}, {1120, 760});
    // Time moves on by a sixtieth of a second per call, however long the frame really took.
    in.time = t += 1.0 / 60.0;
    in.events = std::move(events);
    ctx.run(std::move(in), [&](tk::Context& cx) {
      tk::central_panel(cx, p.bg, 0, [&](tk::Ui& ui) {
        // The list's requests are collected afresh each frame and dropped; nothing here acts on
        // them.
        std::vector<chat::PaneRequest> requests;
        tk::ScrollArea(tk::Id("msgs", kChannel))
            .auto_shrink(false)
            .stick_to_bottom(true)
            .show(ui, [&](tk::Ui& inner) {
              chat::message_list(*c.app, inner, {kChannel, std::nullopt, std::nullopt, c.app->me}, requests);
            });
      });
    });
    ctx.textures().take_delta();
  }
};

struct Bench {
  Conversation c;
  tk::Context ctx;
  theme::Palette p = theme::Palette::dark();
  // Declared last because it binds to the three members above, which must be constructed before it
  // is used.
  Frame frame{c, ctx, p};

  explicit Bench(std::string text) {
    theme::set_fonts(ctx);
    theme::apply_visuals(p, ctx);
    // Set before the first frame so that the list opens at its end, where the edited message is.
    c.app->scroll_to_bottom = true;
    c.edit(std::move(text));
    // Both frames run in the constructor, so the benchmarks start timing with the edit box already
    // drawn.
    frame();
    frame();
  }
};

// A press without modifiers; no release event follows it.
tk::Event key(tk::Key k) {
  return tk::ev::Key{k, std::nullopt, true, false, {}};
}

void BM_InlineEdit4000AtRest(benchmark::State& state) {
  Bench b(words(chat::kEditCharLimit));
  for (auto _ : state) b.frame();
}

// Typing and deleting alternate, so the text stays near 3,000 characters however many iterations
// run. Starting below the 4,000 limit leaves room for the typed character.
void BM_InlineEdit3000Typing(benchmark::State& state) {
  Bench b(words(3000));
  bool type = true;
  for (auto _ : state) {
    b.frame(type ? std::vector<tk::Event>{tk::ev::Text{"x"}}
                 : std::vector<tk::Event>{key(tk::Key::Backspace)});
    type = !type;
  }
}

void BM_InlineEditPasteMegabyte(benchmark::State& state) {
  Bench b("");
  const std::string megabyte = words(1'000'000);
  for (auto _ : state) {
    state.PauseTiming();
    // Each paste must meet an empty box, as the one before filled it. The reset and the frame that
    // shows it are kept out of the timing.
    b.c.edit("");
    b.frame();
    state.ResumeTiming();
    // The event is built after timing resumes, so the cost of making it from the megabyte string
    // counts too.
    b.frame({tk::ev::Paste{megabyte}});
  }
}

BENCHMARK(BM_InlineEdit4000AtRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InlineEdit3000Typing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InlineEditPasteMegabyte)->Unit(benchmark::kMicrosecond);

}  // namespace
