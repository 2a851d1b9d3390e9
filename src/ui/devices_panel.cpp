/*
 * Draws the device popup from top to bottom and gathers what the user did in this frame into one
 * result. devices_panel allocates the header and one device_menu_row for each choice, then puts
 * either the noise check row or output_volume in an indented child region. The noise and volume
 * arguments are references that change during the call, so the flags in the result tell the caller
 * when there is a new value to use. Widgets are told apart by their string ids, which must stay
 * distinct within the panel.
 */
#include "ui/devices_panel.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "bidi_edit/bidi_display.hpp"
#include "bidi_edit/layout/bidi_layout.hpp"
#include "i18n/translate.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "toolkit/area.hpp"
#include "toolkit/layout_job.hpp"
#include "ui/dialog_host.hpp"
#include "ui/icons.hpp"
#include "ui/input_queries.hpp"
#include "ui/translated_text.hpp"
#include "ui/widget_key.hpp"
#include "ui/widget_map.hpp"
#include "ui/widgets.hpp"

namespace ui {

namespace {

// Text anchored with this starts at the given x and is centred on the given y.
constexpr tk::Align2 kLeftCentre{0.0f, 0.5f};
constexpr float kHeaderHeight = 30.0f;
constexpr float kHeaderIndent = 10.0f;
constexpr float kRowHeight = 36.0f;
constexpr float kRowRounding = 8.0f;
constexpr float kLabelIndent = 36.0f;
// The label indent of 36 plus 10 kept free at the right: a row 300 wide wraps its label at 254.
constexpr float kLabelWrapInset = 46.0f;
constexpr float kCheckCentre = 18.0f;
constexpr float kCheckSize = 15.0f;
constexpr float kLoadingHeight = 34.0f;
constexpr float kSeparatorHeight = 9.0f;
constexpr float kSeparatorInset = 6.0f;
constexpr float kSeparatorGap = 2.0f;
constexpr float kOptionsIndent = 10.0f;
constexpr float kOptionsMaxHeight = 60.0f;
constexpr float kOptionsGap = 6.0f;
constexpr float kVolumeCaptionHeight = 20.0f;
constexpr float kSliderHeight = 22.0f;
constexpr float kTrackInset = 6.0f;
constexpr float kTrackHeight = 4.0f;
constexpr float kChangeThreshold = 0.001f;

// Device names come as the system lists them: never translated, only put in display order.
Galley label_galley(tk::Fonts& fonts, std::string_view label, const tk::FontId& font, tk::Color32 color,
                    float wrap_width) {
  const std::string text(label);
  // Only text with right-to-left characters takes the bidi layout; both paths get the same font,
  // colour and wrap width, so the row treats their galleys alike.
  if (bidi::has_rtl(text)) return bidi::bidi_layout(fonts, text, font, color, wrap_width);
  return fonts.layout(tk::LayoutJob::simple(text, font, color, wrap_width));
}

// Both parts are allocated from the Ui passed in, so its min_rect grows with them; devices_panel
// reads that height afterwards.
void output_volume(tk::Ui& ui, const theme::Palette& p, float& volume, DevicesPanelResult& result) {
  const float width = ui.available_width();
  const tk::Rect caption = ui.allocate_space({width, kVolumeCaptionHeight});
  richtext::layout_translated(ui.painter(), ui.ctx().fonts(), {caption.min.x, caption.center().y},
                              kLeftCentre, "Output volume", theme::font_regular(12.5f), p.text_dim);
  const tk::Rect slider = ui.allocate_space({width, kSliderHeight});
  result.volume_changed = volume_slider(ui, slider, "dev-vol", volume, p);
  // Asks about the whole context, not the slider alone, so a drag that ends away from the track is
  // noticed too. A release elsewhere also sets it.
  result.released = pointer_any_released(ui.ctx());
}

}  // namespace

bool device_menu_row(tk::Ui& ui, const theme::Palette& p, std::string_view row_id, std::string_view label,
                     bool marked) {
  const float width = ui.available_width();
  const tk::Rect row = ui.allocate_space({width, kRowHeight});
  const tk::Response r = clickable_area(ui, row, WidgetKey("dev", row_id));
  // The hover fill is painted before the check mark and label, which would otherwise be hidden
  // under it.
  if (r.hovered) ui.painter().rect_filled(row, kRowRounding, p.button);
  if (marked) {
    const tk::Rect box =
        tk::Rect::from_center_size({row.min.x + kCheckCentre, row.center().y}, {kCheckSize, kCheckSize});
    paint_icon(ui.painter(), Icon::Check, box, p.text_dim, 1.5f);
  }
  const Galley g =
      label_galley(ui.ctx().fonts(), label, theme::font_regular(14), p.text, width - kLabelWrapInset);
  // Centred by the galley's own height: a label 18 high starts 9 below the top of the row.
  ui.painter().galley({row.min.x + kLabelIndent, row.center().y - g->size().y / 2}, g, p.text);
  return r.clicked() || (r.hovered && pointer_clicked(ui.ctx(), tk::PointerButton::Primary));
}

bool volume_slider(tk::Ui& ui, const tk::Rect& rect, std::string_view id, float& value,
                   const theme::Palette& p) {
  const WidgetKey key(id);
  // Senses the given rectangle without allocating it, so the caller must already have reserved the
  // space.
  const tk::Response r = ui.interact(rect, key.id(), tk::Sense::click_and_drag());
  note_widget(ui.ctx(), key, r);
  const float left = rect.min.x + kTrackInset;
  // Kept at 1 or more because it is a divisor below: a rectangle 12 wide or less would leave zero
  // or a negative width.
  const float track_width = std::max(rect.width() - 2 * kTrackInset, 1.0f);
  const bool held = r.is_pointer_button_down_on || r.dragged;
  bool changed = false;
  // The position is optional, so it is tested before use. A click counts as well as a hold,
  // because the button may already be up when the click is reported.
  if (const auto pos = ui.input().pointer().pos; pos && (held || r.clicked())) {
    // Clamping lets a pointer dragged past either end still reach exactly 0 or 1.
    const float u = std::clamp((pos->x - left) / track_width, 0.0f, 1.0f);
    if (std::abs(u - value) > kChangeThreshold) {
      // With a step of 0.05 there are 20 steps: a pointer at 0.43 gives round(8.6) / 20, so 0.45.
      // A pointer within 0.001 of the value doesn't get this far, and the value is left as it was.
      const float steps = 1.0f / kVolumeStep;
      const float stepped = std::round(u * steps) / steps;
      // Between two steps the pointer stays off the value: only a new step is a change.
      changed = stepped != value;
      value = stepped;
    }
  }
  const float mid = rect.center().y;
  // Uses the value just set, so the knob follows the pointer in the same frame. The clamp keeps
  // the knob on the track if the caller passed a value outside 0 to 1, without altering that
  // value.
  const float at = left + std::clamp(value, 0.0f, 1.0f) * track_width;
  const tk::Rect track({left, mid - kTrackHeight / 2}, {left + track_width, mid + kTrackHeight / 2});
  ui.painter().rect_filled(track, kTrackHeight / 2, p.border);
  ui.painter().rect_filled(tk::Rect(track.min, {at, track.max.y}), kTrackHeight / 2, p.text);
  ui.painter().circle_filled({at, mid}, r.hovered || held ? 8.0f : 7.0f, p.text);
  return changed;
}

DevicesPanelResult devices_panel(tk::Ui& ui, const theme::Palette& p, Popup::DeviceKind kind,
                                 const std::vector<std::string>* names, std::string_view current, bool& noise,
                                 float& volume) {
  const bool input = kind == Popup::DeviceKind::Input;
  const float width = ui.available_width();
  DevicesPanelResult result;

  const tk::Rect header = ui.allocate_space({width, kHeaderHeight});
  richtext::layout_translated(ui.painter(), ui.ctx().fonts(),
                              {header.min.x + kHeaderIndent, header.center().y}, kLeftCentre,
                              input ? "Input device" : "Output device", theme::font_medium(13), p.text_dim);

  if (device_menu_row(ui, p, "dev-default", i18n::translate(input ? "Default microphone" : "Default output"),
                      current.empty())) {
    // An empty string still sets the optional, so the early return below treats the default as a
    // choice like any other.
    result.chosen = std::string();
  }
  // Null and an empty list differ: null shows the loading text, an empty list adds no rows.
  if (!names) {
    const tk::Rect row = ui.allocate_space({width, kLoadingHeight});
    richtext::layout_translated(ui.painter(), ui.ctx().fonts(), {row.min.x + kLabelIndent, row.center().y},
                                kLeftCentre, "Loading\u2026", theme::font_regular(13.5f), p.text_faint);
  } else {
    // Only an exact match marks a row: a stored device that is gone marks none, not even the default.
    for (std::size_t n = 0; n < names->size(); ++n) {
      const std::string& name = (*names)[n];
      // The id comes from the position, not the name, so two devices with the same name keep
      // separate keys.
      if (device_menu_row(ui, p, fmt::format("dev-{}", n), name, name == current)) result.chosen = name;
    }
  }
  // Leaving here keeps noise and volume untouched and their flags false in the frame of a choice.
  if (result.chosen) return result;

  const tk::Rect separator = ui.allocate_space({width, kSeparatorHeight});
  ui.painter().line_segment({separator.min.x + kSeparatorInset, separator.center().y},
                            {separator.max.x - kSeparatorInset, separator.center().y}, {1.0f, p.border});
  ui.allocate_space({width, kSeparatorGap});

  // The options region starts at the cursor, so it has to be made after the separator and gap are
  // allocated.
  const tk::Vec2 at = ui.cursor();
  tk::Ui options = ui.child_ui(
      tk::Rect::from_min_size({at.x + kOptionsIndent, at.y}, {width - 2 * kOptionsIndent, kOptionsMaxHeight}),
      tk::Direction::TopDown);
  // Only one branch runs, so the flags of the other kind keep their default of false.
  if (input) {
    result.noise_toggled = check_row(options, p, "dev-noise", noise, "Noise suppression");
  } else {
    output_volume(options, p, volume, result);
  }
  // Takes the height the options really used, not the 60 they were offered, plus a gap of 6.
  ui.allocate_space({width, options.min_rect().height() + kOptionsGap});
  return result;
}

}  // namespace ui
