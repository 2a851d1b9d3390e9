/*
 * Builds labels and hover tooltips from layout jobs; text is laid out first, because the size of
 * the finished galley decides how much room is taken from the Ui.
 */
#include "toolkit/widgets.hpp"

#include <cmath>

#include "toolkit/area.hpp"
#include "toolkit/galley.hpp"

namespace tk {

Response label_job(Ui& ui, LayoutJob job) {
  auto galley = ui.ctx().layout(std::move(job));
  const Rect r = ui.allocate_space(galley->size());
  const Response resp = ui.interact(r, ui.next_auto_id(), Sense::hover());
  ui.painter().galley(r.min, galley, ui.visuals().text_color());
  return resp;
}

Response label(Ui& ui, std::string text, FontId font, Color32 color) {
  return label_job(ui, LayoutJob::simple(std::move(text), std::move(font), color, ui.available_width()));
}

void tooltip_text(Context& ctx, Id id, const std::string& text, FontId font) {
  show_tooltip_ui(ctx, id, [&](Ui& ui) {
    const float width = ctx.style().spacing.tooltip_width;
    label_job(ui, LayoutJob::simple(text, font, ctx.style().visuals.text_color(), width));
  });
}

const Response& on_hover_text(const Response& response, const std::string& text) {
  // The context is tested before it is dereferenced, and empty text opens no tooltip. The same
  // response comes back either way.
  if (response.hovered && response.ctx && !text.empty())
    tooltip_text(*response.ctx, response.id.with("tip"), text);
  return response;
}

}  // namespace tk
