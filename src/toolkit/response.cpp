/*
 * Passes a widget's cursor and focus requests on to its context, and merges two responses into
 * one. Without a context the requests do nothing.
 */
#include "toolkit/response.hpp"

#include "toolkit/context.hpp"

namespace tk {

const Response& Response::on_hover_cursor(CursorIcon icon) const {
  if (hovered && ctx) ctx->set_cursor_icon(icon);
  return *this;
}

void Response::request_focus() const {
  if (ctx) ctx->memory().request_focus(id);
}

void Response::surrender_focus() const {
  if (ctx) ctx->memory().surrender_focus(id);
}

Response Response::operator|(const Response& o) const {
  // Starting from a copy keeps the left side's id and ctx, so request_focus() on the merged
  // response focuses the left widget.
  Response r = *this;
  r.rect = rect.union_with(o.rect);
  r.contains_pointer |= o.contains_pointer;
  r.hovered |= o.hovered;
  r.is_pointer_button_down_on |= o.is_pointer_button_down_on;
  // Merged button by button, so a left click on one and a right click on the other both survive.
  for (std::size_t i = 0; i < clicked_by.size(); ++i) r.clicked_by[i] |= o.clicked_by[i];
  r.double_clicked |= o.double_clicked;
  r.drag_started |= o.drag_started;
  r.dragged |= o.dragged;
  r.drag_stopped |= o.drag_stopped;
  r.has_focus |= o.has_focus;
  r.gained_focus |= o.gained_focus;
  r.lost_focus |= o.lost_focus;
  return r;
}

}  // namespace tk
