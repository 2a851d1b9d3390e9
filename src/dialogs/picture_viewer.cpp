/*
 * Draws the body of the open PictureViewer dialog: the picture scaled to fit, or a spinner while
 * the cache has no texture for it, and a button that opens the source in full. The cache is asked
 * again every frame, so the picture replaces the spinner without any further signal.
 */
#include "dialogs/picture_viewer.hpp"

#include <algorithm>
#include <string>

#include "service/base_url.hpp"
#include "toolkit/area.hpp"
#include "toolkit/layout_job.hpp"
#include "ui/avatars.hpp"
#include "ui/dialog_host.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace dialogs {

// The smallest of the width ratio, the height ratio and 1 is the scale, so pictures shrink but
// never grow: with height to spare, 2000 by 1000 in a width of 800 gives 0.4 and 800 by 400. Empty
// pictures return before the division, and a window lower than the reserve gives 0 instead of a
// negative size.
tk::Vec2 viewer_picture_size(images::PixelSize pixels, float width, float window_height) {
  if (pixels.width == 0 || pixels.height == 0) return {0.0f, 0.0f};
  const float w = static_cast<float>(pixels.width);
  const float h = static_cast<float>(pixels.height);
  const float s = std::max(0.0f, std::min({width / w, (window_height - kViewerHeightReserve) / h, 1.0f}));
  return {w * s, h * s};
}

void picture_viewer_dialog(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p,
                           images::PictureCache& cache) {
  const auto* form = ui::open_dialog_as<ui::Dialog::PictureViewer>(app.dialog);
  if (!form) return;
  const std::string source = form->source;
  const float width = ui.available_width();
  if (const auto texture = cache.get_or_request(source, kViewerPictureSize)) {
    const tk::Vec2 size = viewer_picture_size(texture->size, width, ui.ctx().screen_rect().height());
    // The row takes the full width so that a narrower picture can be centred in it.
    const tk::Rect row = ui.allocate_space({width, size.y});
    const tk::Rect picture =
        tk::Rect::from_min_size({row.center().x - size.x / 2.0f, row.min.y}, {size.x, size.y});
    ui::paint_picture_cover(ui.painter(), picture, 10.0f, *texture);
  } else {
    // A failed picture keeps the spinner: "Open original" still reaches it.
    const tk::Rect row = ui.allocate_space({width, kViewerLoadingHeight});
    tk::Ui inner =
        ui.child_ui(tk::Rect::from_center_size(row.center(), {22.0f, 22.0f}), tk::Direction::TopDown);
    tk::spinner(inner, 22.0f, p.text_dim);
  }
  ui.add_space(12.0f);
  const tk::Rect row = ui.allocate_space({width, 36.0f});
  const float label_w =
      ui::translated_galley(ui.ctx().fonts(), "Open original", tk::FontId::proportional(14), p.text)
          ->size()
          .x;
  // A label 100 wide gets the minimum of 140, one 150 wide gets 182; the button is set against the
  // right edge.
  const float button_w = std::max(label_w + 32.0f, 140.0f);
  const tk::Rect button({row.max.x - button_w, row.min.y}, row.max);
  if (ui::outline_button(ui, button, "lb-open", "Open original", p)) {
    // Nothing is put between address and source, so the source must bring its own leading slash.
    ui.ctx().open_url(tk::OpenUrl{svc::base_url() + source, true});
  }
}

}  // namespace dialogs
