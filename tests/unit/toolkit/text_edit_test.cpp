/*
 * Exercises text editing at two levels. Harness calls the edit's run directly with a list of
 * events, so the early tests need neither a window nor a Ui; the TextEditShow tests send events
 * through a frame driver, where focus, clipboard and IME output take part. An edit object lives
 * for one frame: what carries over is the caller's string and the state stored under the edit's
 * id. Cursor positions count code points, not bytes.
 */
#include "toolkit/text_edit.hpp"

#include <gtest/gtest.h>

#include "frame_driver.hpp"
#include "toolkit/text_edit_ops.hpp"
#include "toolkit/ui.hpp"

namespace {

// Four bytes but one cursor step, so confusing byte and character indices shows up in the expected
// cursors.
#define SMILE "\xF0\x9F\x98\x80"  // U+1F600
// Four Hebrew letters of two bytes each.
#define SHALOM "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"

tk::Event key(tk::Key k, tk::Modifiers m = {}) {
  return tk::ev::Key{k, std::nullopt, true, false, m};
}
tk::Event text(std::string s) {
  return tk::ev::Text{std::move(s)};
}
// The control constant sets two of the five flags, and kCtrlShift combines those with the one in
// kShift.
const tk::Modifiers kCtrl{false, true, false, false, true};
const tk::Modifiers kShift{false, false, true, false, false};
const tk::Modifiers kCtrlShift{false, true, true, false, true};

// Runs frames of one edit without a window, the way a screen would each frame.
struct Harness {
  tk::Fonts fonts;
  // Holds the cursor from one frame to the next; a test that replaced it between frames would
  // start a new edit.
  tk::TextEditMemory memory;
  std::string value;
  bool multiline = false;
  bool password = false;
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  tk::TextLayouter layouter;

  // Builds the edit anew from the current fields, so a test may change them between frames. The
  // fixed id is what ties the new object to the state already in memory.
  tk::TextEdit edit() {
    tk::TextEdit e = multiline ? tk::TextEdit::multiline(value) : tk::TextEdit::singleline(value);
    e.id(tk::Id("field")).password(password).char_limit(limit).desired_width(200.0f);
    // An unset layouter is not passed on, which leaves the edit with its own layout.
    if (layouter) e.layouter(layouter);
    return e;
  }
  // Runs one frame and returns its output. The edit gets a pointer to the events and takes out
  // those it handles, so what remains afterwards shows what it left for others.
  tk::TextEditOutput frame(std::vector<tk::Event> events, std::optional<tk::TextEditPointer> pointer = {},
                           bool focus = true) {
    fonts.begin_frame(1.0f);
    tk::TextEditInput in{fonts, memory, &events, focus, {10.0f, 20.0f}, pointer};
    auto out = edit().run(in);
    // Must follow the run, since the input points at this vector until then.
    left_over = std::move(events);
    return out;
  }
  // Dereferences the stored state without checking it, so a frame that stored a cursor under this
  // id must have run first.
  std::size_t cursor() { return tk::TextEditState::load(memory, tk::Id("field"))->cursor->primary.index; }
  std::vector<tk::Event> left_over;
};

TEST(TextEdit, ScriptedRoundTrips) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<tk::Event> events;
    std::string want;
    std::size_t cursor;
    // An empty string means that the case expects nothing on the clipboard.
    std::string copied = "";
    std::size_t limit = std::numeric_limits<std::size_t>::max();
  };
  // Each case is a single frame on a fresh edit whose cursor starts at the end of the text. Wanted
  // cursors count code points: the ZWJ family is five of them, so one step right and a typed bar
  // end at 6. A limit of 5 leaves "abc" room for two of three pasted emoji. In the broken text,
  // Home and three steps right pass two replacements and the X, so Backspace removes the X and
  // leaves the cursor at 2.
  const std::vector<Case> cases = {
      {"emoji typed", "", {text("a"), text(SMILE), text("b")}, "a" SMILE "b", 3},
      {"backspace removes the whole emoji", "a" SMILE, {key(tk::Key::Backspace)}, "a", 1},
      {"moves step over the emoji",
       "a" SMILE "b",
       {key(tk::Key::ArrowLeft), key(tk::Key::ArrowLeft), key(tk::Key::Delete)},
       "ab",
       1},
      {"emoji copied whole",
       "a" SMILE "b",
       {key(tk::Key::ArrowLeft), key(tk::Key::ArrowLeft, kShift), tk::ev::Copy{}},
       "a" SMILE "b",
       1,
       SMILE},
      // Sequences that show as one character move and delete as one.
      {"heart with its selector", "a\xE2\x9D\xA4\xEF\xB8\x8F", {key(tk::Key::Backspace)}, "a", 1},
      {"family joined by ZWJ",
       "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
       "b",
       {key(tk::Key::Home), key(tk::Key::ArrowRight), text("|")},
       "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7|b",
       6},
      {"flag", "\xF0\x9F\x87\xAE\xF0\x9F\x87\xB1x", {key(tk::Key::Home), key(tk::Key::Delete)}, "x", 0},
      {"letter with a point",
       "\xD7\xA9\xD6\xB8z",
       {key(tk::Key::Home), key(tk::Key::ArrowRight), key(tk::Key::ArrowRight), key(tk::Key::ArrowLeft)},
       "\xD7\xA9\xD6\xB8z",
       2},
      {"hebrew word deleted", "x " SHALOM, {key(tk::Key::Backspace, kCtrl)}, "x ", 2},
      {"hebrew typed after latin", "ab", {text(SHALOM)}, "ab" SHALOM, 6},
      {"limit cuts a paste at whole characters",
       "abc",
       {tk::ev::Paste{SMILE SMILE SMILE}},
       "abc" SMILE SMILE,
       5,
       "",
       5},
      {"limit refuses typing when full", "abcde", {text("f"), text(SMILE)}, "abcde", 5, "", 5},
      {"select all and type", "hello", {key(tk::Key::A, kCtrl), text("x")}, "x", 1},
      {"word left",
       "hello big world",
       {key(tk::Key::ArrowLeft, kCtrl), key(tk::Key::ArrowLeft, kCtrl)},
       "hello big world",
       6},
      {"word right",
       "hello big world",
       {key(tk::Key::Home), key(tk::Key::ArrowRight, kCtrl)},
       "hello big world",
       5},
      {"cut a selection",
       "hello world",
       {key(tk::Key::ArrowLeft, kShift), key(tk::Key::ArrowLeft, kShift), tk::ev::Cut{}},
       "hello wor",
       9,
       "ld"},
      {"collapsed left goes to the selection start",
       "abcd",
       {key(tk::Key::ArrowLeft, kShift), key(tk::Key::ArrowLeft, kShift), key(tk::Key::ArrowLeft)},
       "abcd",
       2},
      {"home and end", "abc", {key(tk::Key::Home), text("<"), key(tk::Key::End), text(">")}, "<abc>", 5},
      {"single line drops line breaks", "", {text("a\nb\r\nc"), tk::ev::Paste{"d\ne"}}, "abcde", 5},
      {"broken utf-8 in a paste becomes U+FFFD",
       "",
       {tk::ev::Paste{"a\xF0\x9F"}},
       "a\xEF\xBF\xBD\xEF\xBF\xBD",
       3},
      // Deleting the X would join the halves of a broken sequence into a character no cursor
      // index counted; the edit repairs broken bytes to U+FFFD first.
      {"broken utf-8 in the text is repaired before editing",
       "\xF0\x9FX\x98\x80",
       {key(tk::Key::Home), key(tk::Key::ArrowRight), key(tk::Key::ArrowRight), key(tk::Key::ArrowRight),
        key(tk::Key::Backspace)},
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       2},
      {"ime preedit then commit",
       "x",
       {tk::ev::Ime{tk::ev::Ime::Kind::Enabled, ""}, tk::ev::Ime{tk::ev::Ime::Kind::Preedit, "ni"},
        tk::ev::Ime{tk::ev::Ime::Kind::Preedit, "\xE4\xBD\xA0"},
        tk::ev::Ime{tk::ev::Ime::Kind::Commit, "\xE4\xBD\xA0\xE5\xA5\xBD"}},
       "x\xE4\xBD\xA0\xE5\xA5\xBD",
       3},
      {"ime preedit dropped",
       "x",
       {tk::ev::Ime{tk::ev::Ime::Kind::Preedit, "ni"}, tk::ev::Ime{tk::ev::Ime::Kind::Disabled, ""}},
       "x",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.value = c.start;
    h.limit = c.limit;
    const auto out = h.frame(c.events);
    EXPECT_EQ(h.value, c.want);
    EXPECT_EQ(h.cursor(), c.cursor);
    EXPECT_EQ(out.copied_text, c.copied);
    // Cases that just move the cursor or copy have equal texts and must report no change.
    EXPECT_EQ(out.changed, c.start != c.want);
    // Whatever happened, the galley has a place for every character of the new text.
    EXPECT_EQ(out.galley->char_count(), tk::char_count(h.value));
  }
}

TEST(TextEdit, UndoTakesBackTypedWordsThenRedo) {
  Harness h;
  // The six letters arrive in one frame, yet undo splits them by kind: it takes back "de", then
  // the space, then "abc".
  h.frame({text("a"), text("b"), text("c"), text(" "), text("d"), text("e")});
  ASSERT_EQ(h.value, "abc de");
  h.frame({key(tk::Key::Z, kCtrl)});
  EXPECT_EQ(h.value, "abc ");
  h.frame({key(tk::Key::Z, kCtrl)});
  EXPECT_EQ(h.value, "abc");
  h.frame({key(tk::Key::Z, kCtrl)});
  EXPECT_EQ(h.value, "");
  EXPECT_EQ(h.cursor(), 0u);
  h.frame({key(tk::Key::Z, kCtrl)});  // nothing left: no change
  EXPECT_EQ(h.value, "");
  // Redo answers to both shortcuts: Ctrl+Shift+Z here and Ctrl+Y below each bring back one step.
  h.frame({key(tk::Key::Z, kCtrlShift)});
  EXPECT_EQ(h.value, "abc");
  h.frame({key(tk::Key::Y, kCtrl)});
  EXPECT_EQ(h.value, "abc ");
  h.frame({text("!")});  // a new change ends the redo chain
  // The step that would have restored "de" is gone, so the text stays as it is.
  h.frame({key(tk::Key::Y, kCtrl)});
  EXPECT_EQ(h.value, "abc !");
}

TEST(TextEdit, UndoTakesBackACompositionWhole) {
  Harness h;
  h.value = "x";
  // The composition spans two frames, so the preedit must be remembered between them and still
  // undo as one step with the commit.
  h.frame({tk::ev::Ime{tk::ev::Ime::Kind::Preedit, "n"}, tk::ev::Ime{tk::ev::Ime::Kind::Preedit, "ni"}});
  h.frame({tk::ev::Ime{tk::ev::Ime::Kind::Commit, "\xE4\xBD\xA0"}});
  ASSERT_EQ(h.value, "x\xE4\xBD\xA0");
  h.frame({key(tk::Key::Z, kCtrl)});
  EXPECT_EQ(h.value, "x");  // not "xni": the preedit was never text of its own
}

TEST(TextEdit, MultilineRowsEnterAndSubmit) {
  Harness h;
  h.multiline = true;
  // The rows start at indices 0, 4 and 11, and the text ends at 13.
  h.value = "abc\nabcdef\nab";
  // Cursor after "ab" on the middle row, then up and down keep the column's x.
  h.frame({key(tk::Key::End, kCtrl), key(tk::Key::ArrowUp), key(tk::Key::End), key(tk::Key::ArrowLeft),
           key(tk::Key::ArrowLeft), key(tk::Key::ArrowLeft), key(tk::Key::ArrowLeft)});
  // The keys go 13, up to 6, End to 10, then four steps left back to 6.
  ASSERT_EQ(h.cursor(), 6u);
  h.frame({key(tk::Key::ArrowUp)});
  EXPECT_EQ(h.cursor(), 2u);
  // The first step returns to 6 and the second reaches column 2 of the last row, 11 + 2 = 13.
  h.frame({key(tk::Key::ArrowDown), key(tk::Key::ArrowDown)});
  EXPECT_EQ(h.cursor(), 13u);
  // With several lines Enter is text and goes in at the cursor; with a single line it submits and
  // leaves the value alone.
  auto out = h.frame({key(tk::Key::Enter)});
  EXPECT_EQ(h.value, "abc\nabcdef\nab\n");
  EXPECT_FALSE(out.submitted);

  Harness single;
  single.value = "go";
  out = single.frame({key(tk::Key::Enter)});
  EXPECT_TRUE(out.submitted);
  EXPECT_EQ(single.value, "go");
}

TEST(TextEdit, OnlyHandledEventsAreConsumedAndOnlyWithFocus) {
  Harness h;
  h.value = "abc";
  // The letter sits between two keys the edit ignores, so it has to be taken out of the middle of
  // the list.
  h.frame({key(tk::Key::Escape), text("d"), key(tk::Key::Tab)});
  EXPECT_EQ(h.value, "abcd");
  ASSERT_EQ(h.left_over.size(), 2u);  // Escape and Tab are for someone else
  // These are events the edit would handle if it had focus; without it both must remain in the
  // list.
  h.frame({text("e"), key(tk::Key::Backspace)}, std::nullopt, /*focus=*/false);
  EXPECT_EQ(h.value, "abcd");
  EXPECT_EQ(h.left_over.size(), 2u);
}

TEST(TextEdit, CursorStateIsReadableAndWritableById) {
  Harness h;
  h.value = "hello";
  // A frame without events is enough to create the stored state that is loaded below.
  h.frame({});
  EXPECT_EQ(h.cursor(), 5u);  // a new focused edit starts at the end
  auto st = tk::TextEditState::load(h.memory, tk::Id("field"));
  ASSERT_TRUE(st);
  // The range covers "el", so the typed X replaces both letters: "hello" becomes "hXlo".
  st->cursor = tk::CursorRange::select(1, 3);
  st->store(h.memory, tk::Id("field"));
  h.frame({text("X")});
  EXPECT_EQ(h.value, "hXlo");
  // The caller shortens the text: the stored cursor is clamped, not left past the end.
  h.value = "h";
  const auto out = h.frame({});
  EXPECT_EQ(out.cursor_range->primary.index, 1u);
  // Loading an id that was never stored yields an empty optional and not a default state.
  EXPECT_FALSE(tk::TextEditState::load(h.memory, tk::Id("other")).has_value());
}

TEST(TextEdit, PointerPlacesExtendsAndSelectsWords) {
  Harness h;
  h.value = "hello world";
  auto out = h.frame({});
  // Must equal the origin that Harness::frame passes in. Galley positions are relative to it,
  // while pointer positions are not, so it is added to each coordinate below.
  const tk::Vec2 origin{10.0f, 20.0f};
  const float y = origin.y + out.galley->rows[0].rect.center().y;
  const float x_w = origin.x + out.galley->pos_from_cursor({6, false}).min.x;  // before "world"
  // Lands just right of the gap before "world", so the nearest cursor position is 6.
  h.frame({}, tk::TextEditPointer{{x_w + 0.4f, y}, true, false, false, false});
  EXPECT_EQ(h.cursor(), 6u);
  // Far beyond the text, the drag stops at its end, 11, while the anchor stays where the press put
  // it.
  out = h.frame({}, tk::TextEditPointer{{origin.x + 1000.0f, y}, false, true, false, false});
  EXPECT_EQ(*out.cursor_range, tk::CursorRange::select(6, 11));
  // Extends from the existing anchor instead of placing a new one: 6 stays and the moving end goes
  // to 0, which leaves the selection running backwards.
  out = h.frame({}, tk::TextEditPointer{{origin.x + 1.0f, y}, true, false, false, true});
  EXPECT_EQ(*out.cursor_range, tk::CursorRange::select(6, 0));
  // A few points into "world" selects the whole word, 6 to 11, in place of the previous range.
  out = h.frame({}, tk::TextEditPointer{{x_w + 3.0f, y}, true, false, true, false});
  EXPECT_EQ(*out.cursor_range, tk::CursorRange::select(6, 11));
  ASSERT_TRUE(out.ime_cursor_rect);
  EXPECT_GT(out.ime_cursor_rect->min.x, origin.x);
}

TEST(TextEdit, PasswordIsMaskedKeepsItsOwnLayoutAndIsNeverCopied) {
  Harness h;
  h.password = true;
  bool layouter_called = false;
  // A custom layouter receives the plain text, so for a password it must not run at all; the flag
  // records whether it did.
  h.layouter = [&](tk::Fonts& f, const std::string& s, float w) {
    layouter_called = true;
    return f.layout(tk::LayoutJob::simple(s, tk::FontId::proportional(15), tk::Color32::kWhite, w));
  };
  // Six characters in nine bytes: the mask must show one glyph for each character, or the count
  // below would be off.
  h.value = "s" SMILE "cret";
  const auto out = h.frame({key(tk::Key::A, kCtrl), tk::ev::Copy{}});
  EXPECT_FALSE(layouter_called);
  EXPECT_EQ(out.copied_text, "");
  ASSERT_EQ(out.galley->rows.size(), 1u);
  ASSERT_EQ(out.galley->rows[0].glyphs.size(), 6u);
  for (const auto& g : out.galley->rows[0].glyphs) EXPECT_EQ(g.chr, tk::TextEdit::kPasswordMask);
  // The selection from the frame before still covers the whole text. A cut that cannot copy must
  // not delete either, or the text would be lost.
  h.frame({tk::ev::Cut{}});
  EXPECT_EQ(h.value, "s" SMILE "cret");
}

TEST(TextEdit, LayouterHookGetsTheTextAndWrapWidth) {
  Harness h;
  h.multiline = true;
  std::string seen;
  float seen_width = 0;
  h.layouter = [&](tk::Fonts& f, const std::string& s, float w) {
    seen = s;
    seen_width = w;
    // Moves every glyph right by 7, as a reordering layouter might.
    auto g = std::make_shared<tk::Galley>(
        *f.layout(tk::LayoutJob::simple(s, tk::FontId::proportional(15), tk::Color32::kWhite, w)));
    // The shifting is done on a copy because layout returns a shared, const galley.
    for (auto& row : g->rows) {
      for (auto& gl : row.glyphs) gl.pos.x += 7.0f;
      // The row grows with its glyphs, so the last one still lies inside the row's rectangle.
      row.rect.max.x += 7.0f;
    }
    return std::shared_ptr<const tk::Galley>(g);
  };
  h.value = "ab";
  const auto out = h.frame({text("c")});
  // The layouter is given the text with this frame's typing already applied, not the value from
  // before it.
  EXPECT_EQ(seen, "abc");
  EXPECT_FLOAT_EQ(seen_width, 192.0f);  // 200 less the 4-point margins
  // The caret stands where the layouter put the glyphs.
  EXPECT_FLOAT_EQ(out.galley->pos_from_cursor({0, false}).min.x, 7.0f);
}

TEST(TextEdit, HintOnlyWhileEmpty) {
  tk::Fonts fonts;
  tk::TextEditMemory memory;
  std::string value;
  auto run = [&] {
    // Has no events and no focus, so the edit merely lays itself out.
    tk::TextEditInput in{fonts, memory, nullptr, false, {}, std::nullopt};
    return tk::TextEdit::singleline(value).hint_text("Search").run(in);
  };
  auto out = run();
  ASSERT_TRUE(out.hint_galley);
  EXPECT_EQ(out.hint_galley->text(), "Search");
  EXPECT_EQ(out.galley->char_count(), 0u);  // the hint never counts as text
  // The lambda holds value by reference, so the next run sees the new text.
  value = "a";
  EXPECT_FALSE(run().hint_galley);
}

}  // namespace

namespace {

// The edit inside real headless frames: a press focuses it, typed text and the clipboard go
// through the frame's events and output.
TEST(TextEditShow, FocusTypingClipboardAndImeThroughFrames) {
  // Follows one field through its life: laid out, clicked, typed into, copied from, edited at a
  // caret set by the caller, and submitted. The steps build on each other's text and focus, so
  // their order matters.
  tktest::FrameDriver driver;
  std::string value = "ab";
  tk::TextEditOutput last;
  bool changed = false;
  auto draw = [&](tk::Ui& ui) {
    last = tk::TextEdit::singleline(value).id(tk::Id("name")).desired_width(200).show(ui);
    // Each draw overwrites last, so a change is collected here to survive later draws.
    changed |= last.changed;
  };
  // The field's rectangle is known only after a first draw, and the click below needs it as a
  // target.
  driver.step_ui(draw);
  const tk::Rect field = last.response.rect;
  ASSERT_GT(field.width(), 100.0f);
  EXPECT_FALSE(last.response.has_focus);

  driver.move(field.center());
  driver.press();
  driver.release();
  driver.step_ui(draw);
  EXPECT_TRUE(driver.ctx().memory().has_focus(tk::Id("name")));

  driver.event(text(SMILE));
  driver.event(text("c"));
  auto out = driver.step_ui(draw).output;
  EXPECT_EQ(value, "ab" SMILE "c");
  EXPECT_TRUE(changed);
  ASSERT_TRUE(out.platform_output.ime.has_value());
  // The IME rectangle is reported in screen coordinates, so it must fall within the field.
  EXPECT_TRUE(field.contains(out.platform_output.ime->cursor_rect.min));

  driver.event(key(tk::Key::A, kCtrl));
  driver.event(tk::ev::Copy{});
  out = driver.step_ui(draw).output;
  EXPECT_EQ(out.platform_output.copied_text, "ab" SMILE "c");

  // A caller moves the caret by id before the edit runs.
  driver.event(text("-"));
  driver.frame_ui([&](tk::Ui& ui) {
    // Bound as a reference: storing into a copy would leave the edit with its old cursor.
    auto& states = tk::TextEdit::states(ui);
    auto st = tk::TextEditState::load(states, tk::Id("name"));
    ASSERT_TRUE(st);
    st->cursor = tk::CursorRange::one(1);
    st->store(states, tk::Id("name"));
    // Must come after the store, since the edit reads its cursor when it runs. The dash then goes
    // in at index 1, between "a" and "b".
    draw(ui);
  });
  EXPECT_EQ(value, "a-b" SMILE "c");

  // Enter ends a single-line edit's focus.
  bool submitted = false;
  driver.key(tk::Key::Enter);
  driver.step_ui([&](tk::Ui& ui) {
    draw(ui);
    submitted |= last.submitted;
  });
  EXPECT_TRUE(submitted);
  EXPECT_FALSE(driver.ctx().memory().has_focus(tk::Id("name")));
  // Without focus the next frame must no longer ask the platform for text input.
  out = driver.step_ui(draw).output;
  EXPECT_FALSE(out.platform_output.ime.has_value());
}

TEST(TextEditShow, KeysTheEditTakesAreNotSeenByLaterWidgets) {
  tktest::FrameDriver driver;
  std::string value = "abc";
  bool later_saw_backspace = false, later_saw_escape = false;
  auto draw = [&](tk::Ui& ui) {
    tk::TextEdit::singleline(value).id(tk::Id("f")).show(ui);
    // Asked after the edit has run in the same draw, when the keys it handled should already be
    // gone from the input.
    later_saw_backspace |= ui.input().key_pressed(tk::Key::Backspace);
    later_saw_escape |= ui.input().key_pressed(tk::Key::Escape);
  };
  driver.frame_ui(draw);
  // Gives the field focus by id, with no click needed, so that the two keys are offered to it in
  // the next frame.
  driver.ctx().memory().request_focus(tk::Id("f"));
  driver.key(tk::Key::Backspace);
  driver.key(tk::Key::Escape);
  driver.step_ui(draw);
  EXPECT_EQ(value, "ab");
  EXPECT_FALSE(later_saw_backspace);
  EXPECT_TRUE(later_saw_escape);
}

}  // namespace
