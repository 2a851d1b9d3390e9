#pragma once

// A signed-in application with one group, the open dialog drawn by the application's real frame,
// and the input a dialog test types: text into the focused field, Enter, clicks by widget id.

#include <string>
#include <utility>
#include <vector>

#include "tests/support/screen_harness.hpp"
#include "ui/dialog.hpp"
#include "ui/widget_key.hpp"

namespace dialogtest {

class DialogTest : public screentest::ScreenTest {
 protected:
  static constexpr std::int64_t kMe = 1;
  static constexpr std::int64_t kGroup = 10;

  // Opens the dialog over a fresh application and draws two frames, so it sits at its real size.
  app::ChatApp& open(ui::Dialog dialog) {
    auto& a = signed_in_app(kMe);
    auto g = group(kGroup, {channel(100), channel(101, "voice")}, "Chess club");
    g.owner_id = kMe;
    a.servers = {g};
    a.users[2] = user(2, "Noa");
    frames.ctx().memory().clear_focus();  // the cases of a test share one toolkit
    a.dialog = std::move(dialog);
    run(a);
    run(a);
    return a;
  }
  template <class T>
  static T* form(app::ChatApp& a) {
    return ui::open_dialog_as<T>(a.dialog);
  }
  void type(app::ChatApp& a, const std::string& text) {
    frames.type(text);
    run(a);
    run(a);
  }
  // Erases that many characters of the focused field with Backspace, pressed all at once.
  void erase(app::ChatApp& a, std::size_t chars) {
    for (std::size_t i = 0; i < chars; ++i) {
      frames.key(tk::Key::Backspace);
      frames.key(tk::Key::Backspace, false);
    }
    run(a);
    run(a);
  }
  void enter(app::ChatApp& a) {
    frames.key(tk::Key::Enter);
    run(a);
    frames.key(tk::Key::Enter, false);
    run(a);
  }
  // The event, then a second frame: the dialog is placed by the size of the frame before.
  void send(app::ChatApp& a, svc::AppEvent::Payload event) {
    a.events_tx.send(svc::AppEvent{std::move(event)});
    run(a);
    run(a);
  }
  std::vector<std::vector<std::string>> args_of(const std::string& worker) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& s : workers->named(worker)) out.push_back(s.args);
    return out;
  }
  bool shows(std::string_view text) const { return frames.record().text(text).has_value(); }
  bool drawn(const ui::WidgetKey& key) const { return frames.rect_of(key).has_value(); }
};

}  // namespace dialogtest
