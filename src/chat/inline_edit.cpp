/*
 * Runs the edit field of one message and turns its Enter and Escape presses into save and cancel
 * requests. The field works directly on the string in app.editing, which is why the save request
 * carries no text. The steps of a frame depend on their order: focus and cursor are set up first,
 * then the two keys are taken out of the input, then arrows are swapped for right-to-left text,
 * and the field sees what is left.
 */
#include "chat/inline_edit.hpp"

#include <algorithm>
#include "chat/message_row.hpp"

#include "bidi_edit/layout/bidi_layout.hpp"
#include "richtext/translated_display.hpp"
#include "theme/palette.hpp"
#include "toolkit/text_edit.hpp"
#include "toolkit/text_edit_ops.hpp"
#include "ui/input_queries.hpp"
#include "ui/text_field.hpp"
#include "ui/widget_key.hpp"
#include "ui/widget_map.hpp"
#include "ui/widgets.hpp"

namespace chat {

namespace {

constexpr float kBoxRounding = 10.0f;
constexpr float kFontSize = 15.0f;

// Key releases do not count. Once this is true the event holds a tk::ev::Key, which the callers'
// std::get relies on.
bool key_press(const tk::Event& e, tk::Key key) {
  const auto* k = std::get_if<tk::ev::Key>(&e);
  return k && k->key == key && k->pressed;
}

}  // namespace

EditKeys take_enter_without_shift(tk::InputState& input) {
  EditKeys out;
  auto& events = input.events();
  const auto enter = std::ranges::find_if(events, [](const tk::Event& e) {
    return key_press(e, tk::Key::Enter) && !std::get<tk::ev::Key>(e).modifiers.shift;
  });
  // Erasing the event keeps the field from also adding a line break for it. Shift+Enter does not
  // match and stays in the input for the field.
  if (enter != events.end()) {
    events.erase(enter);
    out.enter = true;
  }
  out.escape = input.consume_events([](const tk::Event& e) {
    if (!key_press(e, tk::Key::Escape)) return false;
    const tk::Modifiers& m = std::get<tk::ev::Key>(e).modifiers;
    return !m.ctrl && !m.command;
  }) > 0;
  return out;
}

void inline_edit_box(app::ChatApp& app, tk::Ui& ui, const RowSlotArgs& args) {
  if (!app.editing || app.editing->first != args.message.id) return;
  std::string& text = app.editing->second;
  const auto p = theme::Palette::of(app.dark_theme);
  const ui::WidgetKey key(kEditFieldId);
  const tk::Id wid = key.id();
  // Taken before the field runs, so the first key typed after Edit already lands in it.
  if (app.edit_focus) {
    // Cleared at once: left set, it would move the cursor back to the end of the text in each
    // following frame.
    app.edit_focus = false;
    ui.memory().request_focus(wid);
    // A fresh state: the cursor after the last character, and no undo steps of an earlier edit
    // (the field is shared by every message).
    tk::TextEditState state;
    state.cursor = tk::CursorRange::one(tk::CCursor{tk::char_count(text), false});
    state.store(tk::TextEdit::states(ui), wid);
  }
  const bool focused = ui::has_focus(ui.ctx(), wid);

  const float xc = args.content_left, w = args.wrap_width, y = args.text_top;
  // The hint's 22 points come off the measured height: 60 leaves a box of 38, with the hint
  // centred 11 below it. The floor of 1 keeps the box from turning inside out when the height is
  // 22 or less.
  const tk::Rect box({xc, y}, {xc + w, y + std::max(args.text_height - kEditHintLine, 1.0f)});
  ui.painter().rect_filled(box, kBoxRounding, p.card);
  ui::paint_outline_rect(ui.painter(), box, kBoxRounding, focused ? p.border_focus : p.border);
  richtext::layout_translated(ui.painter(), ui.ctx().fonts(), {xc + 2, box.max.y + kEditHintLine / 2},
                              tk::Align2{0.0f, 0.5f}, "Enter to save · Esc to cancel",
                              tk::FontId::proportional(12), p.text_faint);

  // Before the field sees the input: a save and a cancel in one frame both go, save first.
  if (focused) {
    // Without focus the keys stay in the input, so typing elsewhere does not save or cancel this
    // edit.
    const EditKeys keys = take_enter_without_shift(ui.input());
    if (keys.enter) args.requests.emplace_back(pane_request::SaveEdit{});
    if (keys.escape) args.requests.emplace_back(pane_request::CancelEdit{});
  }
  ui::swap_arrows_if_rtl(ui, wid, text);

  // The field and its layouter are both given this width, so lines wrap where the box's padding
  // begins.
  const tk::Rect inner = box.shrink2({kEditBoxPadX, kEditBoxPadY});
  tk::Ui area = ui.child_ui(inner, tk::Direction::TopDown);
  const tk::TextEditOutput out = tk::TextEdit::multiline(text)
                                     .id(wid)
                                     .font(tk::FontId::proportional(kFontSize))
                                     .text_color(p.text)
                                     .frame(false)
                                     .margin({0, 0})
                                     .desired_width(inner.width())
                                     .desired_rows(1)
                                     .char_limit(kEditCharLimit)
                                     .layouter(bidi::bidi_message_edit_layouter(p.text, inner.width()))
                                     .show(area);
  ui::note_widget(ui.ctx(), key, out.response);
  ui::place_cursor_at_click_rtl(ui, wid, text, out);
}

}  // namespace chat
