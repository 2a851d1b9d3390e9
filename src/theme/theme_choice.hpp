#pragma once

// Whether the program starts dark, and the chosen theme with the palette in force.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "theme/palette.hpp"
#include "toolkit/context.hpp"

namespace theme {

// Whether the program starts dark: the setting "theme" holding exactly "dark" is dark, any other
// text light; without the setting the system's theme decides, and no answer from it means dark.
bool start_dark(const std::optional<std::string>& setting, std::optional<tk::Theme> system_theme);

// Writes one setting (absent: deletes it); failures are the writer's to swallow.
using SettingWriter = std::function<void(std::string_view key, std::optional<std::string> value)>;

// The theme the user chose and the palette in force.
struct ThemeState {
  bool dark = true;
  Palette palette = Palette::dark();
};

// The user's choice: kept, written to the setting "theme", and applied from the next frame.
void set_theme(ThemeState& state, tk::Context& ctx, bool dark, const SettingWriter& write_setting);

}  // namespace theme
