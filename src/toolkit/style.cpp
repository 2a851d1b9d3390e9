/*
 * Builds the dark and light colour sets that Style::dark and Style::light wrap. Both start from a
 * default Visuals and overwrite its colours, strokes and shadows. Fields not assigned, such as
 * window_rounding and override_text_color, keep the header's defaults, so a new field that must
 * differ by theme has to be set in both functions.
 */
#include "toolkit/style.hpp"

namespace tk {
namespace {

Color32 gray(std::uint8_t v) {
  return Color32::from_rgb(v, v, v);
}

}  // namespace

Visuals Visuals::dark() {
  Visuals v;
  v.dark_mode = true;
  // Values go by position: fill, weak fill, outline, rounding, foreground stroke, expansion.
  // Reordering WidgetVisuals would silently swap the two fills or the two floats. The gray 140
  // here is also the default label colour, through text_color().
  v.widgets.noninteractive = {gray(27), gray(27), {1.0f, gray(60)}, 2.0f, {1.0f, gray(140)}, 0.0f};
  // The empty braces leave the outline a default Stroke.
  v.widgets.inactive = {gray(60), gray(60), {}, 2.0f, {1.0f, gray(180)}, 0.0f};
  v.widgets.hovered = {gray(70), gray(70), {1.0f, gray(150)}, 3.0f, {1.5f, gray(240)}, 1.0f};
  v.widgets.active = {gray(55), gray(55), {1.0f, gray(255)}, 2.0f, {2.0f, gray(255)}, 1.0f};
  v.widgets.open = {gray(27), gray(45), {1.0f, gray(60)}, 2.0f, {1.0f, gray(210)}, 0.0f};
  v.selection = {Color32::from_rgb(0, 92, 128), {1.0f, Color32::from_rgb(192, 222, 255)}};
  v.hyperlink_color = Color32::from_rgb(90, 170, 255);
  // A faint white tint lifts the dark background; the light set uses black to the same end.
  v.faint_bg_color = Color32::from_white_alpha(5);
  v.extreme_bg_color = gray(10);
  v.code_bg_color = gray(64);
  v.warn_fg_color = Color32::from_rgb(255, 143, 0);
  v.error_fg_color = Color32::from_rgb(255, 0, 0);
  v.window_shadow = {{10.0f, 20.0f}, 15.0f, 0.0f, Color32::from_black_alpha(96)};
  v.window_fill = gray(27);
  v.window_stroke = {1.0f, gray(60)};
  v.panel_fill = gray(27);
  v.popup_shadow = {{6.0f, 10.0f}, 8.0f, 0.0f, Color32::from_black_alpha(96)};
  v.text_cursor = {{2.0f, Color32::from_rgb(192, 222, 255)}, true};
  return v;
}

Visuals Visuals::light() {
  Visuals v;
  v.dark_mode = false;
  v.widgets.noninteractive = {gray(248), gray(248), {1.0f, gray(190)}, 2.0f, {1.0f, gray(80)}, 0.0f};
  v.widgets.inactive = {gray(230), gray(230), {}, 2.0f, {1.0f, gray(60)}, 0.0f};
  v.widgets.hovered = {gray(220), gray(220), {1.0f, gray(105)}, 3.0f, {1.5f, gray(0)}, 1.0f};
  v.widgets.active = {gray(165), gray(165), {1.0f, gray(0)}, 2.0f, {2.0f, gray(0)}, 1.0f};
  v.widgets.open = {gray(220), gray(220), {1.0f, gray(160)}, 2.0f, {1.0f, gray(0)}, 0.0f};
  v.selection = {Color32::from_rgb(144, 209, 255), {1.0f, Color32::from_rgb(0, 83, 125)}};
  v.hyperlink_color = Color32::from_rgb(0, 155, 255);
  v.faint_bg_color = Color32::from_black_alpha(5);
  v.extreme_bg_color = gray(255);
  v.code_bg_color = gray(230);
  v.warn_fg_color = Color32::from_rgb(255, 100, 0);
  v.error_fg_color = Color32::from_rgb(255, 0, 0);
  // Shadows keep the dark set's shape but use a much lower alpha, 25 against 96.
  v.window_shadow = {{10.0f, 20.0f}, 15.0f, 0.0f, Color32::from_black_alpha(25)};
  v.window_fill = gray(248);
  v.window_stroke = {1.0f, gray(190)};
  v.panel_fill = gray(248);
  v.popup_shadow = {{6.0f, 10.0f}, 8.0f, 0.0f, Color32::from_black_alpha(25)};
  v.text_cursor = {{2.0f, Color32::from_rgb(0, 83, 125)}, true};
  return v;
}

}  // namespace tk
