// The user bar at the bottom of the sidebar (normal, muted, deafened, a guest, the own button
// hovered), the voice bar above it while a call exists (its leave button hovered too), and the
// main window showing a group's call in the call view.

#include <optional>

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "chat/main_layout.hpp"
#include "chat/user_bar.hpp"
#include "chat/voice_bar.hpp"
#include "i18n/ui_language.hpp"
#include "scene.hpp"
#include "scene_app.hpp"
#include "tests/support/idle_app.hpp"
#include "ui/widgets.hpp"

namespace screens {

namespace {

struct BarSetup {
  bool muted = false;
  bool deaf = false;
  bool guest = false;
  bool call = false;
  bool whole_window = false;
  // Where the pointer rests from the second frame on, relative to the sidebar's right edge and
  // the user bar's centre line (or, for the whole window, in window points).
  std::optional<tk::Vec2> pointer;
};

std::unique_ptr<app::ChatApp> bar_app(const BarSetup& s) {
  auto a = support::idle_app_keeping_language("quorb-screens");

  svc::User me = scene_me(s.guest);
  me.online = false;  // the bar shows the user online all the same
  a->me = me;
  a->users[1] = me;
  a->live_connected = true;
  a->voice_prefs.muted = s.muted;
  a->voice_prefs.deaf = s.deaf;

  svc::Server chess;
  chess.id = 10;
  chess.name = "Chess club";
  chess.color = 5;
  chess.owner_id = 1;
  chess.members = {1};
  svc::Channel general;
  general.id = 101;
  general.kind = "text";
  general.name = "general";
  svc::Channel lounge;
  lounge.id = 104;
  lounge.kind = "voice";
  lounge.name = i18n::ui_is_hebrew() ? "\xd7\x98\xd7\xa8\xd7\xa7\xd7\x9c\xd7\x99\xd7\x9f" : "Lounge";
  chess.channels = {general, lounge};
  a->servers = {chess};
  if (s.call) {
    a->call_session = calls::CallSession{};
    a->call_session->channel_id = lounge.id;
    a->call_session->title = fmt::format("{} \u00b7 {}", lounge.name, chess.name);
    if (s.whole_window) a->show_call_conversation();
  }
  return a;
}

class BarRun : public SceneRun {
 public:
  explicit BarRun(BarSetup s) : s_(s), app_(bar_app(s)) {}
  void frame(SceneFrame& f) override {
    app_->dark_theme = f.palette.is_dark;
    const tk::Rect sidebar({f.rect.left() + 16, f.rect.top() + 16},
                           {f.rect.left() + 16 + 248, f.rect.bottom() - 16});
    draw_over_background(f, [&](tk::Ui& ui) {
      if (s_.whole_window) {
        chat::main_layout(ui, f.palette, *app_, f.rect);
        return;
      }
      ui.painter().rect_filled(sidebar, 12.0f, f.palette.card);
      ui::paint_outline_rect(ui.painter(), sidebar, 12.0f, f.palette.card_border);
      chat::user_bar(ui, f.palette, *app_, sidebar);
      chat::voice_bar(ui, f.palette, *app_, sidebar);
    });
    if (f.index == 1 && s_.pointer) {
      f.move(s_.whole_window
                 ? *s_.pointer
                 : tk::Vec2{sidebar.right(), sidebar.bottom() - chat::kUserBarHeight / 2} + *s_.pointer);
    }
  }

 private:
  BarSetup s_;
  std::unique_ptr<app::ChatApp> app_;
};

Scene bar_scene(std::string name, std::string about, tk::Vec2 size, BarSetup setup) {
  return {std::move(name), std::move(about), size, 4,
          [setup](tk::Context&, const Variant&) { return std::make_unique<BarRun>(setup); }};
}

}  // namespace

void add_user_bar_scenes(std::vector<Scene>& out) {
  const tk::Vec2 bar{380, 110}, with_voice{380, 170};
  const std::optional<tk::Vec2> still;
  const struct {
    const char* name;
    const char* about;
    tk::Vec2 size;
    BarSetup setup;  // muted, deaf, guest, call, whole window, pointer
  } scenes[] = {
      {"user-bar",
       "the user bar: own avatar with the green dot, name and handle, toggles off",
       bar,
       {false, false, false, false, false, still}},
      {"user-bar-muted",
       "the microphone muted: its toggle tinted red",
       bar,
       {true, false, false, false, false, still}},
      {"user-bar-deafened",
       "deafened, and so muted: both toggles tinted",
       bar,
       {true, true, false, false, false, still}},
      {"user-bar-guest",
       "a guest: \"guest \u00b7 @\" and the handle below the name",
       bar,
       {false, false, true, false, false, still}},
      {"user-bar-hover",
       "the own button hovered: its fill and the dot's ring follow",
       bar,
       {false, false, false, false, false, tk::Vec2{-200, 0}}},
      {"voice-bar",
       "the voice bar above the user bar while a call starts",
       with_voice,
       {false, false, false, true, false, still}},
      {"voice-bar-leave-hover",
       "the voice bar's leave button hovered, muted meanwhile",
       with_voice,
       {true, false, false, true, false, tk::Vec2{-26, -58}}},
      {"call-view",
       "a group's call at its place: the call view with its header and body",
       {1120, 720},
       {false, false, false, true, true, still}},
  };
  for (const auto& s : scenes) out.push_back(bar_scene(s.name, s.about, s.size, s.setup));
}

}  // namespace screens
