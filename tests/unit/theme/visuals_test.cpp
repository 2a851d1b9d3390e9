/*
 * Checks how a palette turns into toolkit style and how the theme at startup is chosen. set_theme
 * takes the caller's state, a context and a write callback; it must update the state, store the
 * choice and restyle the context. visuals_for is tested alone for the mapping from palette to
 * visuals, and apply_visuals for the spacing and scroll bar settings. The context holds a dark and
 * a light style, and both must receive the same chosen palette.
 */
#include "theme/visuals.hpp"

#include <gtest/gtest.h>

#include <map>

#include "theme/theme_choice.hpp"

namespace {

std::uint32_t bytes(tk::Color32 c) {
  return (std::uint32_t(c.r()) << 24) | (std::uint32_t(c.g()) << 16) | (std::uint32_t(c.b()) << 8) | c.a();
}

TEST(Visuals, SetThemeInstallsThePaletteInBothStyles) {
  struct Case {
    bool dark;
    std::uint32_t selection, window_fill, cursor;
  };
  // The selection fill matches the palette's link colour at alpha 0x59, with the channels
  // multiplied by that alpha: light 2F7FE0 times 89/255 gives 10, 2C, 4E in hex. The other two
  // columns are opaque and appear as they are.
  const Case cases[] = {{false, 0x102C4E59, 0xFFFFFFFF, 0x161616FF},
                        {true, 0x1B375959, 0x1D1D1DFF, 0xECECECFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dark);
    tk::Context ctx;
    // Starts from the opposite theme, so the state checks below can pass only if set_theme changed
    // it.
    theme::ThemeState state{!c.dark, theme::Palette::of(!c.dark)};
    std::map<std::string, std::optional<std::string>> written;
    theme::set_theme(state, ctx, c.dark,
                     [&](std::string_view k, std::optional<std::string> v) { written[std::string(k)] = v; });
    EXPECT_EQ(state.dark, c.dark);
    EXPECT_EQ(state.palette.is_dark, c.dark);
    // If the key was never written, operator[] inserts an empty optional, and the comparison fails
    // instead of throwing.
    EXPECT_EQ(written["theme"], c.dark ? "dark" : "light");
    EXPECT_EQ(ctx.theme_preference(), c.dark ? tk::ThemePreference::Dark : tk::ThemePreference::Light);
    for (tk::Theme t : {tk::Theme::Dark, tk::Theme::Light}) {
      const tk::Visuals& v = ctx.style_of(t).visuals;
      EXPECT_EQ(bytes(v.selection.bg_fill), c.selection);
      EXPECT_EQ(bytes(v.window_fill), c.window_fill);
      EXPECT_EQ(bytes(v.text_cursor.stroke.color), c.cursor);
      EXPECT_FLOAT_EQ(v.text_cursor.stroke.width, 1.5f);
      EXPECT_FALSE(v.text_cursor.blink);
      // Even the style kept for the other theme must carry the chosen mode, so the look does not
      // depend on which of the two is active.
      EXPECT_EQ(v.dark_mode, c.dark);
    }
  }
}

TEST(Visuals, WidgetStatesAndShapes) {
  const theme::Palette p = theme::Palette::dark();
  const tk::Visuals v = theme::visuals_for(p);
  EXPECT_EQ(v.widgets.hovered.bg_fill, p.hover);
  EXPECT_EQ(v.widgets.hovered.weak_bg_fill, p.hover);
  EXPECT_EQ(v.widgets.inactive.bg_fill, p.button);
  EXPECT_EQ(v.widgets.inactive.weak_bg_fill, p.button);
  // The toolkit's untouched dark visuals serve as the baseline for values the theme is meant to
  // leave alone.
  const tk::Visuals defaults = tk::Visuals::dark();
  const tk::WidgetVisuals* states[] = {&v.widgets.noninteractive, &v.widgets.inactive, &v.widgets.hovered,
                                       &v.widgets.active, &v.widgets.open};
  // Must list the states in the same order as the array above, since the loop compares them
  // pairwise by index.
  const tk::WidgetVisuals* default_states[] = {&defaults.widgets.noninteractive, &defaults.widgets.inactive,
                                               &defaults.widgets.hovered, &defaults.widgets.active,
                                               &defaults.widgets.open};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(states[i]->fg_stroke.color, p.text);
    EXPECT_FLOAT_EQ(states[i]->fg_stroke.width, default_states[i]->fg_stroke.width) << "default widths kept";
    EXPECT_FLOAT_EQ(states[i]->rounding, 10.0f);
  }
  EXPECT_EQ(v.window_stroke, (tk::Stroke{1.0f, p.border}));
  EXPECT_EQ(v.widgets.noninteractive.bg_stroke, (tk::Stroke{1.0f, p.border}));
  EXPECT_EQ(v.selection.stroke, (tk::Stroke{1.0f, p.text}));
  EXPECT_EQ(v.panel_fill, p.bg);
  EXPECT_EQ(v.extreme_bg_color, p.card);
  EXPECT_EQ(v.faint_bg_color, p.button);
  EXPECT_EQ(v.hyperlink_color, p.link);
  EXPECT_FLOAT_EQ(v.window_rounding, 14.0f);
  EXPECT_EQ(v.popup_shadow.offset, (tk::Vec2{0, 8}));
  EXPECT_FLOAT_EQ(v.popup_shadow.blur, 24.0f);
  EXPECT_FLOAT_EQ(v.popup_shadow.spread, 0.0f);
  EXPECT_EQ(v.popup_shadow.color, p.shadow);
  EXPECT_FALSE(v.override_text_color);
  EXPECT_EQ(v.window_shadow.color, defaults.window_shadow.color) << "untouched items keep the defaults";
  EXPECT_FLOAT_EQ(v.menu_rounding, defaults.menu_rounding);
}

TEST(Visuals, StyleTweaksReachBothStyles) {
  tk::Context ctx;
  theme::apply_visuals(theme::Palette::light(), ctx);
  // The tweaks have to land in both styles, or a switch of theme would bring back the toolkit's
  // spacing and scroll bars.
  for (tk::Theme t : {tk::Theme::Dark, tk::Theme::Light}) {
    const tk::Style& s = ctx.style_of(t);
    const tk::ScrollStyle& b = s.spacing.scroll;
    EXPECT_TRUE(b.floating);
    EXPECT_FLOAT_EQ(b.bar_width, 10);
    EXPECT_FLOAT_EQ(b.handle_min_length, 12);
    EXPECT_FLOAT_EQ(b.bar_inner_margin, 4);
    EXPECT_FLOAT_EQ(b.bar_outer_margin, 0);
    EXPECT_FLOAT_EQ(b.floating_width, 6);
    EXPECT_FLOAT_EQ(b.floating_allocated_width, 0);
    EXPECT_TRUE(b.foreground_color);
    EXPECT_FLOAT_EQ(b.active_background_opacity, 0.4f);
    EXPECT_FLOAT_EQ(b.interact_background_opacity, 0.7f);
    EXPECT_FLOAT_EQ(b.active_handle_opacity, 0.6f);
    EXPECT_FLOAT_EQ(b.interact_handle_opacity, 1.0f);
    EXPECT_FLOAT_EQ(b.dormant_handle_opacity, 0.0f);
    EXPECT_EQ(s.spacing.item_spacing, (tk::Vec2{0, 0}));
    EXPECT_FALSE(s.interaction.selectable_labels);
  }
}

TEST(ThemeChoice, StartingTheme) {
  struct Case {
    std::optional<std::string> setting;
    std::optional<tk::Theme> system;
    bool dark;
  };
  // A stored setting always beats the system theme, and only the exact text "dark" means dark:
  // "Dark" and "x" both start light. The system theme counts when no setting is stored, and with
  // neither present the start is dark.
  const Case cases[] = {
      {"dark", tk::Theme::Light, true},        {"Dark", std::nullopt, false},
      {"light", tk::Theme::Dark, false},       {"x", std::nullopt, false},
      {std::nullopt, tk::Theme::Light, false}, {std::nullopt, tk::Theme::Dark, true},
      {std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting.value_or("(absent)"));
    EXPECT_EQ(theme::start_dark(c.setting, c.system), c.dark);
  }
}

}  // namespace
