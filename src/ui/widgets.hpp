#pragma once

// The shared widget kit every screen, popup and dialog is drawn from: clickable areas with
// stable ids, icon buttons, outlined and filled text buttons, two-segment tabs, list section
// headers and the shape helpers. Each call draws into the current frame and returns what the
// user did this frame; hover, focus and press live in the toolkit's memory under the widget id.
// Labels are English interface texts, translated and put in display order when drawn.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "theme/palette.hpp"
#include "toolkit/painter.hpp"
#include "toolkit/response.hpp"
#include "toolkit/ui.hpp"
#include "ui/icons.hpp"
#include "ui/widget_key.hpp"

namespace ui {

// Senses clicks and keyboard focus (never drags) under the key's id, shows the pointing hand
// while hovered, paints nothing.
tk::Response clickable_area(tk::Ui& ui, const tk::Rect& rect, const WidgetKey& key);
tk::Response clickable_area(tk::Ui& ui, const tk::Rect& rect, std::string_view id);
tk::Response clickable_area_text_text(tk::Ui& ui, const tk::Rect& rect, std::string_view id,
                                      std::string_view text);
tk::Response clickable_area_text_text_id(tk::Ui& ui, const tk::Rect& rect, std::string_view id,
                                         std::string_view text, std::uint64_t number);
tk::Response clickable_area_text_id(tk::Ui& ui, const tk::Rect& rect, std::string_view id,
                                    std::uint64_t number);
tk::Response clickable_area_text_id_text(tk::Ui& ui, const tk::Rect& rect, std::string_view id,
                                         std::uint64_t number, std::string_view text);
tk::Response clickable_area_text_id_id(tk::Ui& ui, const tk::Rect& rect, std::string_view id, std::uint64_t a,
                                       std::uint64_t b);

// A square button: the hover fill over the whole rectangle, the icon (stroke 1.6) in a square
// of icon_size centred in it.
tk::Response icon_button(tk::Ui& ui, const tk::Rect& rect, std::string_view id, Icon icon, tk::Color32 color,
                         tk::Color32 hover_fill, float rounding, float icon_size);
tk::Response icon_button_keyed(tk::Ui& ui, const tk::Rect& rect, std::string_view id, std::uint64_t number,
                               Icon icon, tk::Color32 color, tk::Color32 hover_fill, float rounding,
                               float icon_size);

// A bordered button with a centred label; true when clicked.
bool outline_button(tk::Ui& ui, const tk::Rect& rect, std::string_view id, std::string_view label,
                    const theme::Palette& palette);
bool outline_button_keyed(tk::Ui& ui, const tk::Rect& rect, std::string_view id, std::uint64_t number,
                          std::string_view label, const theme::Palette& palette);

// The filled main button of a form, over a soft shadow. Disabled it is dimmed, senses hover
// only and never reports a click.
bool primary_button(tk::Ui& ui, const tk::Rect& rect, std::string_view id, std::string_view label,
                    const theme::Palette& palette, bool enabled);
bool primary_button_keyed(tk::Ui& ui, const tk::Rect& rect, std::string_view id, std::uint64_t number,
                          std::string_view label, const theme::Palette& palette, bool enabled);

// Two segments side by side; the index clicked this frame (the selected one too), or none.
std::optional<int> segmented_tabs(tk::Ui& ui, const tk::Rect& rect, std::string_view id,
                                  std::string_view label0, std::string_view label1, int selected,
                                  const theme::Palette& palette);

// A list section's upper-case caption on a row of the available width; returns the row below
// its top gap (6 for the first section of a list, else 14).
tk::Rect section_header(tk::Ui& ui, const theme::Palette& palette, std::string_view label, bool first);

// Sizes the widgets above are built from.
inline constexpr float kButtonRounding = 10.0f;
inline constexpr float kIconStroke = 1.6f;
inline constexpr float kPrimaryShadowOffset = 6.0f;
inline constexpr float kPrimaryShadowBlur = 20.0f;
inline constexpr float kDotSpacing = 22.0f;

// A 1-point border inside the rectangle (inset 0.5, rounding reduced by 0.5).
void paint_outline_rect(const tk::Painter& painter, const tk::Rect& rect, float rounding, tk::Color32 color);
// The rectangle moved down by offset in the shadow colour, blurred over `blur` points.
tk::RectShape button_shadow_shape(const tk::Rect& rect, float rounding, const theme::Palette& palette,
                                  float offset, float blur);
// Dots of radius 1 every 22 points, anchored to the window so they stay put when the rect moves.
void paint_dot_grid(const tk::Painter& painter, const tk::Rect& rect, const theme::Palette& palette);
void paint_card_background(const tk::Painter& painter, const tk::Rect& rect, const theme::Palette& palette);

// Full Unicode upper-casing (ß becomes SS), independent of the user's locale.
std::string upper_cased(const std::string& text);

// The fill of a disabled primary button: the primary colour's channels halved, at alpha 128.
tk::Color32 disabled_primary_fill(const theme::Palette& palette);

}  // namespace ui
