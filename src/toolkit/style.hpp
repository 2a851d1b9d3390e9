#pragma once

// The toolkit's style: widget visuals by state, selection, shadows, text cursor; one set per theme.

#include <optional>

#include "toolkit/color.hpp"
#include "toolkit/geometry.hpp"

namespace tk {

// How a widget looks in one interaction state.
struct WidgetVisuals {
  Color32 bg_fill;       // background of widgets that need one (a checkbox box, a slider track)
  Color32 weak_bg_fill;  // background of widgets that may go without (a button)
  Stroke bg_stroke;      // outline
  float rounding = 2.0f;
  Stroke fg_stroke;  // text and icon strokes
  float expansion = 0.0f;
};

struct WidgetStates {
  WidgetVisuals noninteractive;
  WidgetVisuals inactive;  // interactive, at rest
  WidgetVisuals hovered;
  WidgetVisuals active;  // being pressed or dragged
  WidgetVisuals open;    // a combo or menu that is open
};

struct SelectionStyle {
  Color32 bg_fill;
  Stroke stroke;
};

struct Shadow {
  Vec2 offset;
  float blur = 0.0f;
  float spread = 0.0f;
  Color32 color;
};

struct TextCursorStyle {
  Stroke stroke;
  bool blink = true;
};

// Colours and shapes; one set per theme.
struct Visuals {
  bool dark_mode = true;
  std::optional<Color32> override_text_color;
  WidgetStates widgets;
  SelectionStyle selection;
  Color32 hyperlink_color;
  Color32 faint_bg_color;
  Color32 extreme_bg_color;  // text fields, scroll areas
  Color32 code_bg_color;
  Color32 warn_fg_color;
  Color32 error_fg_color;
  float window_rounding = 6.0f;
  Shadow window_shadow;
  Color32 window_fill;
  Stroke window_stroke;
  float menu_rounding = 6.0f;
  Color32 panel_fill;
  Shadow popup_shadow;
  TextCursorStyle text_cursor;

  static Visuals dark();
  static Visuals light();

  // Text colour of a label with no colour of its own.
  Color32 text_color() const { return override_text_color.value_or(widgets.noninteractive.fg_stroke.color); }
};

// Scroll bars of scroll areas.
struct ScrollStyle {
  bool floating = true;  // drawn over the content, taking no width of their own
  float bar_width = 10.0f;
  float handle_min_length = 12.0f;
  float bar_inner_margin = 4.0f;
  float bar_outer_margin = 0.0f;
  float floating_width = 2.0f;  // width while floating and not hovered
  float floating_allocated_width = 0.0f;
  bool foreground_color = true;  // bar in the widgets' foreground colour rather than the background's
  float dormant_background_opacity = 0.0f;
  float active_background_opacity = 0.4f;
  float interact_background_opacity = 0.7f;
  float dormant_handle_opacity = 0.0f;
  float active_handle_opacity = 0.6f;
  float interact_handle_opacity = 1.0f;
};

struct Spacing {
  Vec2 item_spacing{8.0f, 3.0f};  // between consecutive widgets
  ScrollStyle scroll;
  float tooltip_width = 500.0f;
};

struct Interaction {
  bool selectable_labels = true;
};

struct Style {
  Visuals visuals;
  Spacing spacing;
  Interaction interaction;

  static Style dark() { return Style{Visuals::dark(), {}, {}}; }
  static Style light() { return Style{Visuals::light(), {}, {}}; }
};

}  // namespace tk
