/*
 * Draws one frame of the call's place: the header with its icon, title and leave button, then the
 * body. Only a pass that reaches the last statement sets app.call_window_rect, so each early
 * return leaves the call window without a place from this frame.
 */
#include "chat/call_view.hpp"

#include "chat/main_layout.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "ui/icons.hpp"
#include "ui/translated_text.hpp"

namespace chat {

namespace {

constexpr float kIconCentre = 25.0f;
constexpr float kTitleLeft = 43.0f;
// A centre 600 wide allows a title of 400, which starts at 43 and so ends at least 157 before the
// right edge.
constexpr float kTitleRoom = 200.0f;  // kept free for the leave button

}  // namespace

tk::Rect call_view_body(const tk::Rect& centre, const tk::Rect& inner) {
  // The extra 1 at the top keeps the body clear of the line drawn under the header.
  return tk::Rect({centre.left() + 1, inner.top() + kColumnHeader + 1},
                  {centre.right() - 1, inner.bottom() - kCallBodyBottom});
}

void call_view(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const tk::Rect& centre,
               const tk::Rect& inner) {
  if (!app.call_session) return;
  const float hc = inner.top() + kColumnHeader / 2;
  const tk::Painter& painter = ui.painter();
  painter.line_segment({centre.left(), inner.top() + kColumnHeader},
                       {centre.right(), inner.top() + kColumnHeader}, tk::Stroke{1.0f, p.card_border});
  ui::paint_icon(painter, ui::Icon::Speaker,
                 tk::Rect::from_center_size({centre.left() + kIconCentre, hc}, {18, 18}), p.text_faint, 1.5f);
  const ui::Galley title =
      ui::translated_truncated_galley(ui.ctx().fonts(), app.call_session->title, theme::font_medium(15.5f),
                                      p.text, centre.width() - kTitleRoom);
  painter.galley({centre.left() + kTitleLeft, hc - title->size().y / 2}, title, p.text);

  const tk::Rect header({centre.left(), inner.top()}, {centre.right(), inner.top() + kColumnHeader});
  if (app.leave_call_button(ui, header)) {
    // Nothing below may run for a call that has just been ended.
    app.end_call();
    return;
  }

  const tk::Rect body = call_view_body(centre, inner);
  if (!body.is_positive()) return;
  painter.rect_filled(body, 0.0f, p.card);
  // Drawn in each frame with a usable body, whatever the call's state; the call window covers it
  // once placed.
  richtext::layout_translated(painter, ui.ctx().fonts(), body.center(), tk::Align2::center_center(),
                              "Connecting…", tk::FontId::proportional(14), p.text_dim);
  app.call_window_rect = app::Rect{body.left(), body.top(), body.right(), body.bottom()};
}

}  // namespace chat
