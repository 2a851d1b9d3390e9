/*
 * Picks the starting theme and switches it later, keeping state, stored setting and toolkit
 * visuals in step.
 */
#include "theme/theme_choice.hpp"

#include "theme/visuals.hpp"

namespace theme {

bool start_dark(const std::optional<std::string>& setting, std::optional<tk::Theme> system_theme) {
  if (setting) return *setting == "dark";
  // An empty optional compares unequal to Light, which gives dark.
  return system_theme != tk::Theme::Light;
}

void set_theme(ThemeState& state, tk::Context& ctx, bool dark, const SettingWriter& write_setting) {
  state.dark = dark;
  // An empty writer is allowed; the theme then changes without being stored.
  if (write_setting) write_setting("theme", std::string(dark ? "dark" : "light"));
  state.palette = Palette::of(dark);
  apply_visuals(state.palette, ctx);
}

}  // namespace theme
