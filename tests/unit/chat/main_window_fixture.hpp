#pragma once

// A signed-in ChatApp drawn by its real frame, with helpers to fill it with groups and
// conversations and to ask what the main window painted.

#include <optional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/screen_harness.hpp"
#include "ui/widget_key.hpp"

namespace chattest {

class MainWindowTest : public screentest::ScreenTest {
 protected:
  app::ChatApp& signed_in(std::int64_t my_id = 1) {
    auto& a = signed_in_app(my_id);
    a.live_connected = true;
    return a;
  }
  // Two frames: the toolkit knows every widget's rectangle after the first.
  void show(app::ChatApp& a) {
    run(a);
    run(a);
  }
  // A click as a person makes it: the pointer rests on the widget for a frame before the press
  // (a press in the first frame over a widget, right after another click, is not taken).
  bool click(app::ChatApp& a, const ui::WidgetKey& key) {
    const auto r = frames.rect_of(key);
    if (!r) return false;
    frames.move(r->center());
    run(a);
    return screentest::ScreenTest::click(a, key);
  }
  bool painted(const std::string& text) const { return frames.record().text(text).has_value(); }
  std::optional<tk::Rect> text_rect(const std::string& text) const {
    const auto t = frames.record().text(text);
    return t ? std::optional(t->rect) : std::nullopt;
  }
  bool drawn(const ui::WidgetKey& key) const { return frames.rect_of(key).has_value(); }
  // Of the widgets key_of(id) for ids in [from, to), the one drawn lowest in the last frame.
  template <class KeyOf>
  std::optional<std::pair<std::int64_t, tk::Rect>> lowest_drawn(std::int64_t from, std::int64_t to,
                                                               KeyOf key_of) const {
    std::optional<std::pair<std::int64_t, tk::Rect>> lowest;
    for (std::int64_t id = from; id < to; ++id) {
      const auto r = frames.rect_of(key_of(id));
      if (r && (!lowest || r->top() > lowest->second.top())) lowest = {id, *r};
    }
    return lowest;
  }
  // Moves over the widget and draws a frame; false when it is not drawn.
  bool hover(app::ChatApp& a, const ui::WidgetKey& key) {
    const auto r = frames.rect_of(key);
    if (!r) return false;
    frames.move(r->center());
    run(a);
    return true;
  }
  static svc::User person(std::int64_t id, std::string name, std::optional<bool> online = std::nullopt) {
    auto u = user(id, std::move(name));
    u.online = online;
    return u;
  }
};

}  // namespace chattest
