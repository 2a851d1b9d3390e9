/*
 * Draws the call strip directly on top of the user bar and handles its two clicks. It does nothing
 * unless app.call_session is set, and that check also covers the later read of the title. The wide
 * area on the left and the leave button are separate rectangles, and the clicks are acted on last,
 * once everything has been drawn.
 */
#include "chat/voice_bar.hpp"

#include "chat/main_layout.hpp"
#include "chat/user_bar.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "ui/dialog_host.hpp"
#include "ui/icons.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace chat {

namespace {

constexpr float kRounding = 10.0f;
constexpr float kTextLeft = 18.0f;
constexpr float kBarInset = 8.0f;
constexpr float kLeaveRoom = 50.0f;  // the bar's click target stops short of the leave button
constexpr float kLeaveLeft = 44.0f, kLeaveRight = 8.0f, kLeaveHalf = 18.0f;

}  // namespace

void voice_bar(tk::Ui& ui, const theme::Palette& p, app::ChatApp& app, const tk::Rect& sidebar) {
  if (!app.call_session) return;
  const float ls = sidebar.left(), rs = sidebar.right();
  // Stacked by subtraction from the sidebar's bottom, so a change to kUserBarHeight moves this
  // strip with it.
  const float bottom = sidebar.bottom() - kUserBarHeight;
  const float top = bottom - kVoiceBarHeight;
  const float vy = top + kVoiceBarHeight / 2;
  ui.painter().line_segment({ls, top}, {rs, top}, tk::Stroke{1.0f, p.card_border});

  // Ends 50 points from the right edge while the leave button starts at 44, so 6 points separate
  // the two targets.
  const tk::Rect bar({ls + kBarInset, top + kBarInset}, {rs - kLeaveRoom, bottom - kBarInset});
  const tk::Response bar_r = ui::clickable_area(ui, bar, "voice-bar");
  if (bar_r.hovered) ui.painter().rect_filled(bar, kRounding, p.button);
  tk::Fonts& fonts = ui.ctx().fonts();
  richtext::layout_translated(ui.painter(), fonts, {ls + kTextLeft, top + 20}, tk::Align2{0.0f, 0.5f},
                              "Voice connected", theme::font_medium(13.5f), p.online);
  // The text starts 10 points inside the bar, and the same room is kept at its end. In a sidebar
  // 300 wide the bar is 242 and the title gets 222.
  const ui::Galley title =
      ui::translated_truncated_galley(fonts, app.call_session->title, tk::FontId::proportional(13),
                                      p.text_dim, bar.width() - 2 * (kTextLeft - kBarInset));
  ui.painter().galley({ls + kTextLeft, top + 29}, title, p.text_dim);

  const tk::Rect leave({rs - kLeaveLeft, vy - kLeaveHalf}, {rs - kLeaveRight, vy + kLeaveHalf});
  const tk::Response leave_r = ui::clickable_area(ui, leave, "voice-bar-leave");
  ui.painter().rect_filled(leave, kRounding,
                           ui::color_with_opacity(p.danger, leave_r.hovered ? kOnTintHovered : kOnTint));
  ui::paint_icon(ui.painter(), ui::Icon::Phone, tk::Rect::from_center_size(leave.center(), {16, 16}),
                 p.danger, 1.4f);
  richtext::hover_translated(leave_r, "Leave call");

  // Leaving ends the call; it must not also pull the call's conversation into view.
  if (leave_r.clicked()) {
    // Nothing after this reads call_session, so ending the call here can't disturb the drawing
    // above.
    app.end_call();
  } else if (bar_r.clicked()) {
    app.show_call_conversation();
  }
}

}  // namespace chat
