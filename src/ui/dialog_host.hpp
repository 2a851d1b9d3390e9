#pragma once

// The modal dialog host and the widgets every dialog body is built from. The frame calls
// show_dialog_host once per frame after the screens and popups; it dims the window, places the
// open dialog by the size it had in the previous frame, draws its frame and runs the body. A
// click on the dim layer or Escape closes the dialog before anything of it is drawn.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "theme/palette.hpp"
#include "toolkit/context.hpp"
#include "toolkit/text_edit.hpp"
#include "toolkit/ui.hpp"
#include "ui/dialog.hpp"

namespace ui {

inline constexpr float kDialogFirstHeight = 300.0f;  // the height assumed before the first frame
inline constexpr float kDialogMinLeft = 8.0f;
inline constexpr float kDialogMinTop = 40.0f;
inline constexpr float kDialogRounding = 18.0f;
inline constexpr float kDialogContentInset = 40.0f;  // the content is the dialog width less this
inline constexpr float kDialogHeaderHeight = 30.0f;
inline constexpr float kFieldRowHeight = 44.0f;

// The dialog's width in points in a window of the given width.
float dialog_width(const Dialog& dialog, float window_width);
// Its inner margin on all four sides.
float dialog_margin(const Dialog& dialog);
// The top-left corner: centred on the previous frame's size (none: the width and a height of
// 300), at least 8 from the window's left and 40 from its top.
tk::Vec2 dialog_position(const tk::Rect& window, float width, const std::optional<tk::Rect>& previous);

// The dim layer over the whole window below the dialog; true when it was clicked this frame.
bool dialog_backdrop(tk::Context& ctx, bool dark);

// Everything of the open dialog for this frame; `body` draws the kind's contents into a ui as
// wide as the content width. Nothing at all while no dialog is open.
void show_dialog_host(tk::Context& ctx, const theme::Palette& palette, std::optional<Dialog>& dialog,
                      const std::function<void(tk::Ui&)>& body);

// The title row with the close button "dlg-close"; true when that button closed the dialog.
bool dialog_header(tk::Ui& ui, const theme::Palette& palette, std::optional<Dialog>& dialog,
                   std::string_view title);

// --- shared widgets, each taking the full available width ---

void wrapped_label(tk::Ui& ui, std::string_view text, const tk::FontId& font, tk::Color32 color);
// Nothing when the text is empty; otherwise a gap of 8 and the text in the danger colour.
void dialog_error_line(tk::Ui& ui, const theme::Palette& palette, std::string_view text);
// A 44-high field editing the buffer in place. The first field drawn while nothing has the
// keyboard focus takes it, so a dialog opens with its first field focused.
tk::TextEditOutput text_field_row(tk::Ui& ui, const theme::Palette& palette, std::string& buffer,
                                  std::string_view hint, std::string_view id, bool password);
// Enter in a single-line field this frame: its form is submitted.
bool field_submitted(const tk::Context& ctx, const tk::TextEditOutput& field);
void field_caption(tk::Ui& ui, const theme::Palette& palette, std::string_view text);
void dialog_section_title(tk::Ui& ui, const theme::Palette& palette, std::string_view text);
void note_box(tk::Ui& ui, const theme::Palette& palette, tk::Color32 dot, std::string_view lead,
              std::string_view text);
// A check box with its label; true when a click flipped the flag this frame.
bool check_row(tk::Ui& ui, const theme::Palette& palette, std::string_view id, bool& flag,
               std::string_view label);
// The 12 person colours in rows of max(1, ⌊(width + 8) / 34⌋); a click selects one.
void color_swatch_grid(tk::Ui& ui, const theme::Palette& palette, std::string_view id,
                       std::int64_t& selected);
int swatch_columns(float width);
// A 40-high row with one primary button at its right end; true when it was clicked.
bool action_button_row(tk::Ui& ui, const theme::Palette& palette, std::string_view id, std::string_view label,
                       bool enabled);

// "123456" → "123 456"; texts shorter than four characters stay as they are.
std::string format_invite_number(std::string_view text);
// Red, green, blue and 255 each times the factor, rounded and clamped; the colour's alpha is ignored.
tk::Color32 color_with_opacity(tk::Color32 color, float factor);

}  // namespace ui
