#pragma once

// The toolkit's own small widgets: labels, tooltips and hover texts.

#include <memory>
#include <string>

#include "toolkit/layout_job.hpp"
#include "toolkit/response.hpp"
#include "toolkit/ui.hpp"

namespace tk {

// Lays a job out, allocates its size and paints it; senses hover only.
Response label_job(Ui& ui, LayoutJob job);
// One section of text wrapped at the available width.
Response label(Ui& ui, std::string text, FontId font, Color32 color);

// A hover tooltip holding one text, at most the style's tooltip width wide.
void tooltip_text(Context& ctx, Id id, const std::string& text, FontId font = FontId::proportional(14.0f));
// Shows the text beside the pointer while the response is hovered.
const Response& on_hover_text(const Response& response, const std::string& text);

}  // namespace tk
