// The "Leave call" button that the voice bar and the conversation pane put at the right end of
// their call row.

#include <algorithm>
#include <cmath>

#include "app/chat_app.hpp"
#include "theme/palette.hpp"
#include "toolkit/ui.hpp"
#include "ui/icons.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace app {

namespace {

// The colour at an opacity, premultiplied: each channel and the alpha scaled, rounded, capped.
tk::Color32 at_opacity(tk::Color32 c, float opacity) {
  const auto scale = [&](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::min(255.0f, std::round(static_cast<float>(v) * opacity)));
  };
  return tk::Color32::from_rgba_premultiplied(
      scale(c.r()), scale(c.g()), scale(c.b()),
      static_cast<std::uint8_t>(std::min(255.0f, std::round(255.0f * opacity))));
}

}  // namespace

bool ChatApp::leave_call_button(tk::Ui& ui, const tk::Rect& row) {
  const auto palette = theme::Palette::of(dark_theme);
  const auto label =
      ui::translated_galley(ui.ctx().fonts(), "Leave call", tk::FontId::proportional(14.0f), palette.danger);
  const float width = label->size().x + 50.0f, height = 36.0f;
  const tk::Vec2 min{row.max.x - 10.0f - width, row.center().y - height / 2.0f};
  const auto button = tk::Rect::from_min_size(min, {width, height});
  const auto response = ui::clickable_area(ui, button, "call-leave");
  const auto& painter = ui.painter();
  painter.rect_filled(button, 10.0f, at_opacity(palette.danger, response.hovered ? 0.24f : 0.14f));
  ui::paint_icon(painter, ui::Icon::Phone,
                 tk::Rect::from_min_size({button.min.x + 13.0f, button.center().y - 8.0f}, {16.0f, 16.0f}),
                 palette.danger, 1.4f);
  painter.galley({button.min.x + 37.0f, button.center().y - label->size().y / 2.0f}, label, palette.danger);
  return response.clicked() ||
         (response.hovered && ui.ctx().input().pointer_clicked(tk::PointerButton::Primary));
}

}  // namespace app
