#pragma once

// The application object of one variant of a scene (settings in a folder of the gallery's own,
// workers and desktop hooks that start nothing, the variant's language and theme), and the run
// that draws the whole main window of one.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/chat_app.hpp"
#include "chat/main_layout.hpp"
#include "i18n/ui_language.hpp"
#include "tests/support/idle_app.hpp"
#include "tools/screens/scene.hpp"

namespace screens {

// `setup` brings what the scene sets itself (a UI host, a process id); the rest is filled here.
inline std::unique_ptr<app::ChatApp> scene_app(const Variant& v, std::string_view settings_prefix,
                                               app::AppSetup setup = {}) {
  support::settings_aside(settings_prefix);
  setup.desktop = std::make_shared<support::IdleDesktop>();
  setup.workers = std::make_shared<support::IdleWorkers>();
  setup.os_ui_is_hebrew = [hebrew = v.hebrew] { return hebrew; };
  auto a = app::ChatApp::create(std::move(setup));
  i18n::set_ui_hebrew(v.hebrew);
  a->dark_theme = v.dark;
  return a;
}

// A message of `author` in `channel`, sent `minutes_ago` minutes before now.
inline svc::Message message_minutes_ago(std::int64_t id, std::int64_t channel, std::int64_t author,
                                        std::string content, int minutes_ago) {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  svc::Message m;
  m.id = id;
  m.channel_id = channel;
  m.author_id = author;
  m.content = std::move(content);
  m.created = now - minutes_ago * 60'000LL;
  return m;
}

// The signed-in user of the menu and user-bar scenes: Maya, or a guest.
inline svc::User scene_me(bool guest) {
  svc::User me;
  me.id = 1;
  me.name = guest ? "Guest 4821" : "Maya Cohen";
  me.handle = guest ? "guest4821" : "maya";
  me.color = 3;
  me.guest = guest;
  return me;
}

// The whole main window of an application object over the scene, in the scene's theme.
class MainLayoutRun : public SceneRun {
 public:
  explicit MainLayoutRun(std::unique_ptr<app::ChatApp> app) : app_(std::move(app)) {}
  void frame(SceneFrame& f) override {
    app_->dark_theme = f.palette.is_dark;
    draw_over_background(f, [&](tk::Ui& ui) { chat::main_layout(ui, f.palette, *app_, f.rect); });
  }

 private:
  std::unique_ptr<app::ChatApp> app_;
};

}  // namespace screens
