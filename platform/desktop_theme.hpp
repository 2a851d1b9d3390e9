#pragma once

// The desktop's light or dark preference where Linux desktops publish it: the desktop
// portal's appearance setting (org.freedesktop.portal.Settings, namespace
// "org.freedesktop.appearance", key "color-scheme") on the session bus. Read once at start and
// followed through the portal's SettingChanged signal on a thread of its own. Without a
// session bus or a portal nothing is known and nothing is reported.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

enum class ColorScheme { Dark, Light };

// The portal's value: 1 prefers dark, 2 prefers light, 0 (no preference) and anything else
// say nothing.
std::optional<ColorScheme> color_scheme_of(std::uint32_t value);

class DesktopColorScheme {
 public:
  // Called on the watcher's own thread for each change to a dark or light preference.
  using Changed = std::function<void(ColorScheme)>;

  // Connects, reads the setting (waiting a moment at most for a portal that is slow to answer)
  // and from then on reports changes. Never starts a bus of its own.
  static std::unique_ptr<DesktopColorScheme> start(Changed changed);
  ~DesktopColorScheme();
  DesktopColorScheme(const DesktopColorScheme&) = delete;
  DesktopColorScheme& operator=(const DesktopColorScheme&) = delete;

  // The preference when the watch started; none without one.
  std::optional<ColorScheme> at_start() const { return at_start_; }

  struct State;

 private:
  DesktopColorScheme() = default;
  std::shared_ptr<State> state_;
  std::optional<ColorScheme> at_start_;
};

}  // namespace platform
