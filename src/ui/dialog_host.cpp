/*
 * Draws the open modal dialog for one frame and supplies the rows its body is made of. Control
 * runs from the dim layer and the Escape check, which can end the frame early, through size and
 * position to a frame painted from last frame's height, and then into the caller's body. The
 * height measured after the body is handed to the area, and the next frame reads it back. The rows
 * each take the full width left, claim their space from the ui and then paint into it. State lives
 * with the caller: the widgets change the buffer, flag, index or dialog passed in.
 */
#include "ui/dialog_host.hpp"

#include <algorithm>
#include <cmath>

#include "bidi_edit/bidi_display.hpp"
#include "i18n/translate.hpp"
#include "i18n/ui_language.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "toolkit/area.hpp"
#include "toolkit/layout_job.hpp"
#include "ui/icons.hpp"
#include "ui/input_queries.hpp"
#include "ui/person_colors.hpp"
#include "ui/styled_paragraph.hpp"
#include "ui/text_field.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace ui {

namespace {

constexpr float kDialogShadowOffset = 12.0f;
constexpr float kDialogShadowBlur = 32.0f;
constexpr float kCloseSize = 28.0f;
constexpr float kHeaderGap = 14.0f;
// One swatch plus the gap to the next: 26 + 8. The 8 returns in swatch_columns, so change them
// together.
constexpr float kSwatchPitch = 34.0f;
constexpr float kSwatchSize = 26.0f;
constexpr int kSwatchCount = 12;

}  // namespace

// Kinds not named here get 420. The picture viewer follows the window: 1000 wide gives 800, and
// from 1375 up it stays at 1100.
float dialog_width(const Dialog& dialog, float window_width) {
  using D = Dialog;
  if (dialog.as<D::Settings>() || dialog.as<D::Invite>()) return 470.0f;
  if (dialog.as<D::GroupSettings>()) return 500.0f;
  if (dialog.as<D::PictureViewer>()) return std::min(0.8f * window_width, 1100.0f);
  if (dialog.as<D::Invitation>()) return 380.0f;
  return 420.0f;
}

float dialog_margin(const Dialog& dialog) {
  return dialog.as<Dialog::PictureViewer>() ? 14.0f : 20.0f;
}

// Centring uses last frame's size, so a change of size reaches the position one frame later. For a
// first frame 420 wide in a 1000 by 800 window at the origin, x is 500 - 210 = 290 and y is 400 -
// 150 = 250. In a window 400 wide, x would be -10 and is held at 8.
tk::Vec2 dialog_position(const tk::Rect& window, float width, const std::optional<tk::Rect>& previous) {
  const tk::Vec2 size = previous ? previous->size() : tk::Vec2{width, kDialogFirstHeight};
  return {std::max(window.min.x + kDialogMinLeft, window.center().x - size.x / 2.0f),
          std::max(window.min.y + kDialogMinTop, window.center().y - size.y / 2.0f)};
}

// Covers the whole screen and senses clicks itself. It uses the Middle order while the dialog uses
// Foreground, which keeps the dialog above it.
bool dialog_backdrop(tk::Context& ctx, bool dark) {
  const tk::Rect screen = ctx.screen_rect();
  return tk::Area(tk::Id("dialog-backdrop"))
      .order(tk::Order::Middle)
      .fixed_pos(screen.min)
      .fixed_size(screen.size())
      .sense(tk::Sense::click_only())
      .show(ctx,
            [&](tk::Ui& ui) {
              ui.painter().rect_filled(screen, 0.0f, tk::Color32::from_black_alpha(dark ? 150 : 90));
            })
      .clicked();
}

// The optional is tested before anything else because the size functions dereference it. The body
// may empty it as well, through dialog_header, so whatever is needed from the dialog is read
// before the body runs and nothing after the body touches it.
void show_dialog_host(tk::Context& ctx, const theme::Palette& p, std::optional<Dialog>& dialog,
                      const std::function<void(tk::Ui&)>& body) {
  if (!dialog) return;
  // The dim layer is drawn by this very test, so it still appears in the frame that closes the
  // dialog. When it was clicked, Escape is not asked about.
  if (dialog_backdrop(ctx, p.is_dark) || escape_pressed(ctx)) {
    dialog.reset();
    return;
  }
  const tk::Rect window = ctx.screen_rect();
  const float width = dialog_width(*dialog, window.width());
  const float margin = dialog_margin(*dialog);
  const float content_width = width - kDialogContentInset;
  // With a margin of 20 the frame is exactly the dialog width. The picture viewer's margin of 14
  // makes it 12 narrower: a width of 1100 gives 1060 of content and a frame of 1088.
  const float frame_width = content_width + 2.0f * margin;
  const std::optional<tk::Rect> previous = dialog_area_rect(ctx);
  // A dialog opens with the keyboard focus free: the button that opened it would keep it
  // (answering Enter by opening the dialog again) and the dialog's first field could not take it.
  if (!previous) ctx.memory().clear_focus();
  const tk::Vec2 pos = dialog_position(window, width, previous);
  tk::Area(tk::Id(kDialogAreaKey)).order(tk::Order::Foreground).fixed_pos(pos).show(ctx, [&](tk::Ui& ui) {
    // The frame goes under the contents, so it takes the height they had in the previous
    // frame; a change of height asks for one more frame at once.
    const float shown_height = previous ? previous->height() : kDialogFirstHeight;
    const tk::Rect shown = tk::Rect::from_min_size(pos, {frame_width, shown_height});
    tk::RectShape shadow;
    shadow.rect = shown.translate({0.0f, kDialogShadowOffset});
    shadow.rounding = kDialogRounding;
    shadow.fill = p.shadow;
    shadow.blur = kDialogShadowBlur;
    ui.painter().add(shadow);
    ui.painter().rect(shown, kDialogRounding, p.raised, tk::Stroke{1.0f, p.border});

    // The height of a million stands for no limit: the contents take what they need and are
    // measured afterwards.
    tk::Ui content =
        ui.child_ui(tk::Rect::from_min_size(pos + tk::Vec2{margin, margin}, {content_width, 1e6f}),
                    tk::Direction::TopDown);
    body(content);
    const float height = content.min_rect().height() + 2.0f * margin;
    // Reports the true size to the area, though the frame above was painted with the old height.
    // Without it the next frame would have no measured height to paint and centre by.
    ui.advance_past(tk::Rect::from_min_size(pos, {frame_width, height}));
  });
}

// When this returns true the dialog is already gone, and with it the form the body was drawing. A
// body must then return at once and not use references into that form.
bool dialog_header(tk::Ui& ui, const theme::Palette& p, std::optional<Dialog>& dialog,
                   std::string_view title) {
  const float width = ui.available_width();
  const tk::Rect row = ui.allocate_space({width, kDialogHeaderHeight});
  // The title stops 40 before the right edge. The close button takes 28 of that, which leaves a
  // gap of at least 12 between them.
  const Galley g = translated_truncated_galley(ui.ctx().fonts(), title, theme::font_regular(19), p.text,
                                               width - kDialogContentInset);
  ui.painter().galley({row.min.x, row.center().y - g->size().y / 2.0f}, g, p.text);
  const tk::Rect close =
      tk::Rect::from_center_size({row.max.x - kCloseSize / 2.0f, row.center().y}, {kCloseSize, kCloseSize});
  const bool closed =
      icon_button(ui, close, "dlg-close", Icon::Close, p.text_dim, p.button, 8.0f, 14.0f).clicked();
  ui.add_space(kHeaderGap);
  // The reset waits until the row is painted and its gap added, so nothing in this function works
  // on an emptied dialog.
  if (closed) dialog.reset();
  return closed;
}

// The text is laid out before space is claimed, because the number of wrapped lines decides the
// height.
void wrapped_label(tk::Ui& ui, std::string_view text, const tk::FontId& font, tk::Color32 color) {
  const float width = ui.available_width();
  const Galley g = translated_bidi_galley(ui.ctx().fonts(), text, font, color, width);
  const tk::Rect r = ui.allocate_space({width, g->size().y});
  ui.painter().galley(r.min, g, color);
}

void dialog_error_line(tk::Ui& ui, const theme::Palette& p, std::string_view text) {
  if (text.empty()) return;
  ui.add_space(8.0f);
  wrapped_label(ui, text, tk::FontId::proportional(13.5f), p.danger);
}

tk::TextEditOutput text_field_row(tk::Ui& ui, const theme::Palette& p, std::string& buffer,
                                  std::string_view hint, std::string_view id, bool password) {
  const tk::Rect row = ui.allocate_space({ui.available_width(), kFieldRowHeight});
  // The focus is requested before the field is drawn, under the id made from the same key that the
  // field receives. This is checked on every call, so whenever nothing holds the focus, the next
  // field drawn asks for it.
  if (nothing_focused(ui.ctx())) ui.memory().request_focus(WidgetKey(id).id());
  return bidi_text_field(ui, row, buffer, hint, p, password, id);
}

bool field_submitted(const tk::Context& ctx, const tk::TextEditOutput& field) {
  // Losing the focus counts only together with Enter; leaving the field by another key or a click
  // does not submit.
  return field.submitted || (field.response.lost_focus && enter_pressed(ctx));
}

void field_caption(tk::Ui& ui, const theme::Palette& p, std::string_view text) {
  const tk::Rect row = ui.allocate_space({ui.available_width(), 22.0f});
  // For a Hebrew interface both the anchor point and the alignment switch to the right edge.
  // Changing just one would push the text out of the row.
  const bool rtl = i18n::ui_is_hebrew();
  richtext::layout_translated(
      ui.painter(), ui.ctx().fonts(),
      rtl ? tk::Vec2{row.max.x, row.min.y + 2.0f} : tk::Vec2{row.min.x, row.min.y + 2.0f},
      rtl ? tk::Align2::right_top() : tk::Align2::left_top(), text, tk::FontId::proportional(13), p.text_dim);
}

void dialog_section_title(tk::Ui& ui, const theme::Palette& p, std::string_view text) {
  const tk::Rect row = ui.allocate_space({ui.available_width(), 30.0f});
  tk::TextFormat format = tk::TextFormat::simple(theme::font_medium(11.5f), p.text_faint);
  format.extra_letter_spacing = 0.7f;
  // Translation comes first, since it looks up the text as the caller wrote it; reordering for
  // display and capitals follow. The layout job is built by hand to carry the letter spacing.
  const Galley g = ui.ctx().fonts().layout(tk::LayoutJob::single_section(
      upper_cased(bidi::to_visual(i18n::translate(std::string(text)))), std::move(format)));
  ui.painter().galley({row.min.x, row.max.y - g->size().y - 4.0f}, g, p.text_faint);
}

// The paragraph wraps at the width less 46, which is 34 on the left for the dot and 12 on the
// right. The extra 24 of height is 12 above and 12 below the text.
void note_box(tk::Ui& ui, const theme::Palette& p, tk::Color32 dot, std::string_view lead,
              std::string_view text) {
  const float width = ui.available_width();
  const StyledParagraph para = styled_paragraph(
      ui.ctx().fonts(),
      {{std::string(lead), tk::TextFormat::simple(theme::font_medium(13.5f), p.text)},
       {std::string(text), tk::TextFormat::simple(tk::FontId::proportional(13.5f), p.text_dim)}},
      width - 46.0f);
  const tk::Rect box = ui.allocate_space({width, para.height + 24.0f});
  paint_card_background(ui.painter(), box, p);
  ui.painter().circle_filled({box.min.x + 18.0f, box.min.y + 21.0f}, 4.0f, dot);
  paint_positioned_galleys(para, ui.painter(), box.min.x + 34.0f, box.min.y + 12.0f);
}

// The whole row is clickable, label included. The label starts at 30, past the box of 18 and a gap
// of 12, and wraps in what is left. The row is never lower than 26, so the box fits beside a short
// label.
bool check_row(tk::Ui& ui, const theme::Palette& p, std::string_view id, bool& flag, std::string_view label) {
  const float width = ui.available_width();
  const Galley g =
      translated_bidi_galley(ui.ctx().fonts(), label, tk::FontId::proportional(14), p.text, width - 30.0f);
  const tk::Rect row = ui.allocate_space({width, std::max(g->size().y, 20.0f) + 6.0f});
  const bool clicked = clickable_area(ui, row, id).clicked();
  // Flipped before the box is painted, so the new state shows in the same frame as the click.
  if (clicked) flag = !flag;
  const tk::Rect box = tk::Rect::from_min_size({row.min.x, row.min.y + 3.0f}, {18.0f, 18.0f});
  if (flag) {
    ui.painter().rect_filled(box, 5.0f, p.primary);
    const tk::Vec2 tick[] = {{box.min.x + 4.5f, box.center().y},
                             {box.min.x + 7.5f, box.max.y - 5.0f},
                             {box.max.x - 4.0f, box.min.y + 5.0f}};
    ui.painter().path(tick, false, tk::Color32::kTransparent, tk::Stroke{1.8f, p.on_primary});
  } else {
    ui.painter().rect_filled(box, 5.0f, p.card);
    paint_outline_rect(ui.painter(), box, 5.0f, p.border_focus);
  }
  ui.painter().galley({row.min.x + 30.0f, row.min.y + 3.0f}, g, p.text);
  return clicked;
}

// The last column needs no gap after it, so n columns take 34n - 8, and adding 8 to the width
// accounts for that. A width of 380 gives 388 / 34, so 11 columns; 12 fit from 400. The minimum of
// 1 also keeps the grid from dividing by zero.
int swatch_columns(float width) {
  return std::max(1, static_cast<int>(std::floor((width + 8.0f) / kSwatchPitch)));
}

void color_swatch_grid(tk::Ui& ui, const theme::Palette& p, std::string_view id, std::int64_t& selected) {
  const float width = ui.available_width();
  const int columns = swatch_columns(width);
  // Rounds up, so a partly filled last row gets its space: 11 columns give (12 + 10) / 11 = 2
  // rows.
  const int rows = (kSwatchCount + columns - 1) / columns;
  const tk::Rect grid = ui.allocate_space({width, static_cast<float>(rows) * kSwatchPitch});
  for (int i = 0; i < kSwatchCount; ++i) {
    const tk::Rect square =
        tk::Rect::from_min_size({grid.min.x + static_cast<float>(i % columns) * kSwatchPitch,
                                 grid.min.y + static_cast<float>(i / columns) * kSwatchPitch},
                                {kSwatchSize, kSwatchSize});
    if (clickable_area_text_id(ui, square, id, static_cast<std::uint64_t>(i)).clicked()) selected = i;
    // The click has been applied by now, so a new choice is marked at once unless its swatch was
    // already passed in this loop. The mark is two discs under the colour, which leave a ring 2
    // wide and a gap of 2. A value outside 0 to 11 marks no swatch.
    if (selected == i) {
      ui.painter().circle_filled(square.center(), 15.0f, p.text);
      ui.painter().circle_filled(square.center(), 13.0f, p.raised);
    }
    ui.painter().circle_filled(square.center(), 11.0f, person_color(i));
  }
}

bool action_button_row(tk::Ui& ui, const theme::Palette& p, std::string_view id, std::string_view label,
                       bool enabled) {
  const tk::Rect row = ui.allocate_space({ui.available_width(), 40.0f});
  // This layout serves only to measure the label; the button draws its own. The 36 is the room
  // around the text.
  const float w =
      translated_galley(ui.ctx().fonts(), label, theme::font_regular(15), p.on_primary)->size().x + 36.0f;
  return primary_button(ui, tk::Rect({row.max.x - w, row.min.y}, row.max), id, label, p, enabled);
}

// Splitting goes by character offsets, not bytes, so a character of several bytes is not cut in
// two. The list has one entry more than there are characters, and entry 3 is the byte where the
// fourth begins. "1234" becomes "123 4".
std::string format_invite_number(std::string_view text) {
  const bidi::CharOffsets offsets = bidi::char_offsets(text);
  if (offsets.size() - 1 < 4) return std::string(text);
  const std::size_t split = offsets[3];
  return std::string(text.substr(0, split)) + " " + std::string(text.substr(split));
}

tk::Color32 color_with_opacity(tk::Color32 color, float factor) {
  auto scale = [factor](float v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v * factor), 0L, 255L));
  };
  // The colour is premultiplied, so the alpha must shrink by the same factor as the channels. With
  // 0.5, a channel of 200 becomes 100 and the alpha 127.5 rounds to 128.
  return tk::Color32::from_rgba_premultiplied(scale(color.r()), scale(color.g()), scale(color.b()),
                                              scale(255.0f));
}

}  // namespace ui
