// A finger on a message row, from SDL's finger events through the window bridge into the
// toolkit's frames: a finger held still opens the row's menu where it rests, a short tap is an
// ordinary click. Built apart from the other row tests because it links the window bridge.
#include <gtest/gtest.h>

#include <SDL.h>

#include "chat/message_row.hpp"
#include "tests/support/screen_harness.hpp"
#include "tests/unit/window_bridge/bridge_fakes.hpp"
#include "window_bridge/bridge_state.hpp"
#include "window_bridge/sdl_events.hpp"

namespace {

constexpr std::int64_t kMe = 1;
constexpr int kWidthPx = 1120, kHeightPx = 760;

class TouchMenu : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    app = &signed_in_app(kMe);
    app->upsert_user(user(2, "ann"));
    msg = message(10, 40, 2);
    msg.content = "a message long enough to be held down on";
    window.inner = {kWidthPx, kHeightPx};
    bridge.translate_window_event(window, wb::ne::Focused{true});
  }

  void draw(tk::Context& ctx) {
    tk::Area(tk::Id("touch-test"))
        .fixed_pos({0, 0})
        .fixed_size({kWidthPx, kHeightPx})
        .show(ctx, [&](tk::Ui& ui) {
          const auto mentions = chat::build_mention_lookup(app->users);
          chat::message_row(*app, ui, chat::RowArgs{0, 800, msg, false, app->me, mentions, requests}, slots);
        });
  }
  void finger(Uint32 type, tk::Vec2 at) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 3;
    e.tfinger.fingerId = 1;
    e.tfinger.x = at.x / kWidthPx;
    e.tfinger.y = at.y / kHeightPx;
    e.tfinger.pressure = 1.0f;
    for (const auto& n : translator.translate(e, kWidthPx, kHeightPx, 1.0))
      bridge.translate_window_event(window, n);
  }
  // The frames the runner runs from `seconds` on (after the first): one now, more at once while
  // the toolkit asks for that. Their requests go to `seen`; returns when the toolkit wants the
  // next frame, if it does.
  std::optional<double> frames_at(double seconds, std::vector<chat::PaneRequest>& seen) {
    for (int i = 0; i < 10; ++i) {
      tk::RawInput in = bridge.collect_input(window);
      in.time = 5.0 + seconds;  // the runner's clock, scripted
      requests.clear();
      const auto out = frames.ctx().run(std::move(in), [&](tk::Context& c) { draw(c); });
      seen.insert(seen.end(), requests.begin(), requests.end());
      if (!out.repaint_after) return std::nullopt;
      if (*out.repaint_after > 0) return seconds + *out.repaint_after;
      seconds += 0.001;
    }
    ADD_FAILURE() << "the toolkit keeps asking for frames";
    return std::nullopt;
  }

  app::ChatApp* app = nullptr;
  svc::Message msg;
  chat::RowSlots slots{nullptr, nullptr, nullptr};
  std::vector<chat::PaneRequest> requests;
  std::shared_ptr<wb::testing::FakeToolkit> toolkit = std::make_shared<wb::testing::FakeToolkit>();
  wb::testing::FakeWindow window;
  wb::BridgeState bridge = wb::BridgeState::create(
      toolkit, tk::kRootViewport, wb::Clipboard(std::make_shared<wb::testing::FakeClipboard>()), 1.0f,
      std::nullopt, std::nullopt);
  wb::SdlEventTranslator translator;
};

TEST_F(TouchMenu, AHeldFingerOpensTheMenuAndATapClicks) {
  struct Case {
    const char* name;
    const char* part;  // "text" or "avatar"
    double lift_at;    // seconds after the finger went down
    bool menu;         // the row's menu opens where the finger rests
    bool user_card;    // the tap clicked the avatar
  };
  const Case cases[] = {
      {"held on the text", "text", 1.2, true, false},
      {"held on the avatar", "avatar", 1.2, true, false},
      {"tapped on the avatar", "avatar", 0.1, false, true},
      {"tapped on the text", "text", 0.1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<chat::PaneRequest> seen;
    frames_at(0, seen);
    const auto avatar = frames.ctx().widget_rect(ui::WidgetKey("msg-av", msg.id).id());
    const auto row = frames.ctx().widget_rect(ui::WidgetKey("msg", msg.id).id());
    ASSERT_TRUE(avatar && row);
    const tk::Vec2 at =
        std::string_view(c.part) == "avatar" ? avatar->center() : tk::Vec2{300, row->bottom() - 8};
    seen.clear();

    finger(SDL_FINGERDOWN, at);
    // No event comes while the finger rests: only the frames the toolkit asks for run.
    auto next = frames_at(0.1, seen);
    while (next && *next < c.lift_at) next = frames_at(*next, seen);
    finger(SDL_FINGERUP, at);
    next = frames_at(c.lift_at, seen);
    for (int i = 0; next && i < 5; ++i) next = frames_at(*next, seen);

    std::size_t menus = 0, cards = 0;
    for (const auto& r : seen) {
      if (const auto* m = std::get_if<chat::pane_request::MessageMenu>(&r)) {
        ++menus;
        EXPECT_EQ(m->anchor, at);
        EXPECT_EQ(m->message.id, msg.id);
      }
      if (std::holds_alternative<chat::pane_request::UserCard>(r)) ++cards;
    }
    EXPECT_EQ(menus, c.menu ? 1u : 0u);
    EXPECT_EQ(cards, c.user_card ? 1u : 0u) << "a held finger is no click";
  }
}

}  // namespace
