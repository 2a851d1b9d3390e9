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
  if (response.hovered && response.ctx && !text.empty())
    tooltip_text(*response.ctx, response.id.with("tip"), text);
  return response;
}

namespace {

struct EditSize {
  Vec2 size;
};

}  // namespace

TextEditResponse text_edit(Ui& ui, TextEdit& edit, float width, float padding) {
  Context& ctx = ui.ctx();
  const Id id = edit.widget_id();
  Fonts& fonts = ctx.fonts();
  if (!std::isfinite(width)) width = ui.available_width();
  // The field's size follows its text; the pointer is tested against last frame's size.
  const Vec2 prev = ctx.memory().data_or_default<EditSize>(id.with("size")).size;
  const Vec2 guess{width, std::max(prev.y, 2 * padding + 1.0f)};
  const Rect probe = Rect::from_min_size(ui.cursor(), guess);
  Response resp = ui.interact(probe, id, Sense::text_field());
  resp.on_hover_cursor(CursorIcon::Text);

  const InputState& in = ui.input();
  TextEditInput input{fonts,
                      ctx.text_edit_memory(),
                      &ui.input().events(),
                      resp.has_focus,
                      probe.min + Vec2{padding, padding},
                      std::nullopt};
  if (in.pointer().pos && (resp.is_pointer_button_down_on || resp.double_clicked)) {
    TextEditPointer p;
    p.pos = *in.pointer().pos;
    p.pressed = in.pointer().pressed[0] && resp.hovered;
    p.dragging = resp.is_pointer_button_down_on && !p.pressed;
    p.double_click = resp.double_clicked;
    p.shift = in.modifiers().shift;
    input.pointer = p;
  }
  TextEditOutput out = edit.run(input);

  const Vec2 text_size = out.galley ? out.galley->size() : Vec2{};
  const Vec2 size{width, text_size.y + 2 * padding};
  ctx.memory().data_or_default<EditSize>(id.with("size")).size = size;
  const Rect rect = Rect::from_min_size(probe.min, size);
  ui.advance_past(rect);
  resp.rect = rect;

  if (!out.copied_text.empty()) ctx.copy_text(out.copied_text);
  if (resp.has_focus && out.ime_cursor_rect) ctx.output().ime = ImeOutput{rect, *out.ime_cursor_rect};

  const Visuals& v = ui.visuals();
  TextEditVisuals tv;
  tv.selection = v.selection.bg_fill;
  tv.cursor = v.text_cursor.stroke;
  tv.hint = v.widgets.inactive.fg_stroke.color;
  TextEdit::paint(ui.painter_at(rect), out, resp.has_focus, tv);
  return TextEditResponse{resp, std::move(out)};
}

}  // namespace tk
