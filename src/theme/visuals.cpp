/*
 * Turns a palette into the toolkit's visuals and installs them. visuals_for() starts from the
 * toolkit's own dark or light set and overrides chosen fields; apply_visuals() writes the result
 * into both theme styles and then calls apply_style_tweaks(), which changes spacing and
 * interaction but no colours.
 */
#include "theme/visuals.hpp"

#include <algorithm>
#include <cmath>

namespace theme {

tk::Color32 selection_fill(tk::Color32 link) {
  // The factor fits the alpha: a full channel gives 255 * 0.35 = 89.25, rounded to 89, which is
  // 0x59. No channel can exceed alpha, as a premultiplied colour requires. The link 0x4C9DFF
  // becomes (27, 55, 89).
  auto m = [](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(c * 0.35), 0L, 255L));
  };
  return tk::Color32::from_rgba_premultiplied(m(link.r()), m(link.g()), m(link.b()), 0x59);
}

tk::Visuals visuals_for(const Palette& p) {
  // Whatever is not set below keeps the toolkit's value for this theme, among it the fills of the
  // active and open widget states.
  tk::Visuals v = p.is_dark ? tk::Visuals::dark() : tk::Visuals::light();
  v.panel_fill = p.bg;
  v.window_fill = p.raised;
  v.window_stroke = {1.0f, p.border};
  v.widgets.noninteractive.bg_stroke = {1.0f, p.border};
  v.extreme_bg_color = p.card;
  v.faint_bg_color = p.button;
  v.widgets.inactive.bg_fill = p.button;
  v.widgets.inactive.weak_bg_fill = p.button;
  v.widgets.hovered.bg_fill = p.hover;
  v.widgets.hovered.weak_bg_fill = p.hover;
  for (tk::WidgetVisuals* w : {&v.widgets.noninteractive, &v.widgets.inactive, &v.widgets.hovered,
                               &v.widgets.active, &v.widgets.open}) {
    w->fg_stroke.color = p.text;
    w->rounding = 10.0f;
  }
  v.selection.stroke = {1.0f, p.text};
  v.selection.bg_fill = selection_fill(p.link);
  v.hyperlink_color = p.link;
  v.text_cursor = {{1.5f, p.text}, false};
  v.window_rounding = 14.0f;
  v.popup_shadow = {{0.0f, 8.0f}, 24.0f, 0.0f, p.shadow};
  v.override_text_color.reset();
  return v;
}

void apply_visuals(const Palette& palette, tk::Context& ctx) {
  const tk::Visuals v = visuals_for(palette);
  ctx.set_theme_preference(palette.is_dark ? tk::ThemePreference::Dark : tk::ThemePreference::Light);
  // Both themes look the same, whichever one the toolkit considers active.
  ctx.style_of(tk::Theme::Dark).visuals = v;
  ctx.style_of(tk::Theme::Light).visuals = v;
  apply_style_tweaks(ctx);
}

void apply_style_tweaks(tk::Context& ctx) {
  // Both styles get the same values, so the layout does not depend on which theme is active.
  for (tk::Theme t : {tk::Theme::Dark, tk::Theme::Light}) {
    tk::Style& s = ctx.style_of(t);
    tk::ScrollStyle& b = s.spacing.scroll;
    b.floating = true;
    b.bar_width = 10.0f;
    b.handle_min_length = 12.0f;
    b.bar_inner_margin = 4.0f;
    b.bar_outer_margin = 0.0f;
    b.floating_width = 6.0f;
    b.floating_allocated_width = 0.0f;
    b.foreground_color = true;
    // Both dormant opacities are 0, so a bar at rest is invisible; its handle goes to 0.6 when
    // active and to 1 during interaction.
    b.dormant_background_opacity = 0.0f;
    b.active_background_opacity = 0.4f;
    b.interact_background_opacity = 0.7f;
    b.dormant_handle_opacity = 0.0f;
    b.active_handle_opacity = 0.6f;
    b.interact_handle_opacity = 1.0f;
    s.spacing.item_spacing = {0.0f, 0.0f};
    s.interaction.selectable_labels = false;
  }
}

}  // namespace theme
