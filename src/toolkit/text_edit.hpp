#pragma once

// The text editor widget, single and multi line, with a replaceable layouter.

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/color.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/ids.hpp"
#include "toolkit/input.hpp"
#include "toolkit/painter.hpp"
#include "toolkit/response.hpp"
#include "toolkit/text_edit_state.hpp"

namespace tk {

class Ui;

// Lays the edit's text out; replaces the toolkit's own layout (a bidi layouter plugs in
// here). It must give one glyph per character except line feeds, in text order, whatever
// x it puts them at: cursors and selections are character indices.
using TextLayouter =
    std::function<std::shared_ptr<const Galley>(Fonts& fonts, const std::string& text, float wrap_width)>;

// The pointer's part in one frame of an edit, in screen points.
struct TextEditPointer {
  Vec2 pos;
  bool pressed = false;       // went down on the edit this frame
  bool dragging = false;      // held down since a press on the edit
  bool double_click = false;  // selects the word under the pointer
  bool shift = false;         // extends the selection
};

// What the surrounding frame gives one run of an edit.
struct TextEditInput {
  Fonts& fonts;
  TextEditMemory& memory;
  std::vector<Event>* events = nullptr;  // handled events are removed while the edit has focus
  bool has_focus = false;
  Vec2 galley_pos;  // screen position of the text's top-left corner
  std::optional<TextEditPointer> pointer;
};

struct TextEditOutput {
  Response response;  // of the edit's rectangle (show() only)
  std::shared_ptr<const Galley> galley;
  std::shared_ptr<const Galley> hint_galley;  // present while the text is empty and a hint is set
  Vec2 galley_pos;
  TextEditState state;
  std::optional<CursorRange> cursor_range;
  bool changed = false;
  bool submitted = false;               // Enter in a single-line edit
  std::string copied_text;              // for the clipboard; empty: nothing copied
  std::optional<Rect> ime_cursor_rect;  // screen points, while focused
};

struct TextEditVisuals {
  Color32 selection = Color32::from_rgba_premultiplied(27, 55, 89, 89);
  Stroke cursor{1.5f, Color32::kWhite};
  Color32 hint = Color32::from_rgb(106, 106, 106);
};

// A single- or multi-line text editor over a caller-owned UTF-8 string.
class TextEdit {
 public:
  static TextEdit singleline(std::string& text) { return TextEdit(text, false); }
  static TextEdit multiline(std::string& text) { return TextEdit(text, true); }

  TextEdit& id(Id id) {
    id_ = id;
    return *this;
  }
  TextEdit& font(FontId font) {
    font_ = std::move(font);
    return *this;
  }
  TextEdit& text_color(Color32 color) {
    color_ = color;
    return *this;
  }
  TextEdit& hint_text(std::string hint) {
    hint_ = std::move(hint);
    return *this;
  }
  TextEdit& hint_font(FontId font) {
    hint_font_ = std::move(font);
    return *this;
  }
  TextEdit& password(bool on) {
    password_ = on;
    return *this;
  }
  TextEdit& char_limit(std::size_t limit) {
    char_limit_ = limit;
    return *this;
  }
  // The edit's width; a multi-line edit wraps its text at this width less the margins.
  // A single-line edit never wraps (its layouter is offered an infinite width).
  TextEdit& desired_width(float width) {
    desired_width_ = width;
    return *this;
  }
  TextEdit& layouter(TextLayouter layouter) {
    layouter_ = std::move(layouter);
    return *this;
  }
  // Rows a multi-line edit is high at least.
  TextEdit& desired_rows(int rows) {
    desired_rows_ = rows;
    return *this;
  }
  // Space between the edit's rectangle and its text.
  TextEdit& margin(Vec2 margin) {
    margin_ = margin;
    return *this;
  }
  // A filled, outlined box behind the text (off: the caller draws its own).
  TextEdit& frame(bool on) {
    frame_ = on;
    return *this;
  }
  TextEdit& hint_color(Color32 color) {
    hint_color_ = color;
    return *this;
  }

  Id widget_id() const { return id_; }
  bool is_multiline() const { return multiline_; }
  float wrap_width() const;

  // One frame of the edit without a window: pointer and events in, galley and state out.
  // The state is stored back under the widget id.
  TextEditOutput run(TextEditInput& input);
  // Allocates the edit in the Ui, takes focus on a press, runs it on this frame's events,
  // paints it and hands the clipboard text and the input-method rectangle to the frame output.
  TextEditOutput show(Ui& ui);
  // Where the edits of a Ui's context keep their state by widget id (read and written by
  // callers that place the cursor themselves).
  static TextEditMemory& states(Ui& ui);
  // Paints the hint or the text, then, while focused, the selection and the caret.
  static void paint(const Painter& painter, const TextEditOutput& out, bool has_focus,
                    const TextEditVisuals& visuals);

  static constexpr char32_t kPasswordMask = U'\u2022';

 private:
  TextEdit(std::string& text, bool multiline) : text_(&text), multiline_(multiline) {}

  std::shared_ptr<const Galley> layout(Fonts& fonts) const;
  void handle_events(TextEditInput& input, TextEditState& state, TextEditOutput& out,
                     std::shared_ptr<const Galley>& galley);

  std::string* text_;
  bool multiline_;
  Id id_ = Id("text-edit");
  FontId font_ = FontId::proportional(15.0f);
  Color32 color_ = Color32::kWhite;
  std::string hint_;
  std::optional<FontId> hint_font_;
  bool password_ = false;
  std::size_t char_limit_ = std::numeric_limits<std::size_t>::max();
  float desired_width_ = 240.0f;
  TextLayouter layouter_;
  int desired_rows_ = 4;
  Vec2 margin_{4.0f, 2.0f};
  bool frame_ = false;
  std::optional<Color32> hint_color_;
};

}  // namespace tk
