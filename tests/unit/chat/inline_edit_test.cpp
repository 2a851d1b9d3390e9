// The inline edit box in headless frames, drawn by the shipped pane and rows: its keys, focus
// and cursor, the character limit with large pastes, its growth, and the shared field's state.
#include "chat/inline_edit.hpp"

#include <gtest/gtest.h>

#include "chat/composer.hpp"

#include "chat/conversation_pane.hpp"
#include "tests/support/screen_harness.hpp"
#include "toolkit/text_edit.hpp"
#include "toolkit/text_edit_ops.hpp"
#include "ui/input_queries.hpp"

namespace {

constexpr std::int64_t kMe = 1;
constexpr std::int64_t kDmId = 70;
const tk::Rect kPane({300, 0}, {1120, 760});
const ui::WidgetKey kField(chat::kEditFieldId);

// The fixture puts two messages by the signed-in user in one direct conversation. Tests open an
// edit, by request or by setting app->editing, then queue input and run frame(). The edit text is
// read back from app->editing, and saved edits from the recorded requests.
class InlineEditTest : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    app = &signed_in_app(kMe);
    app->users[5] = user(5, "Dana");
    app->dms.push_back(dm(kDmId, {kMe, 5}));
    mine = message(3, kDmId, kMe);
    mine.content = "hello";
    // Marks the message as edited, so its row would normally carry "(edited)"; without this the
    // check that an open edit hides the mark would prove nothing.
    mine.edited = 1;
    app->messages[kDmId] = {mine, message(4, kDmId, kMe)};
  }

  void draw(tk::Ui& ui) { chat::conversation_pane(*app, ui, kPane, kDmId); }
  tk::FrameOutput& frame() {
    return frames.frame_ui([&](tk::Ui& ui) { draw(ui); });
  }
  // Opens the edit as the pane does for an Edit request and lets the field take the focus.
  void start_edit(const svc::Message& m) {
    chat::apply_pane_requests(*app, frames.ctx(), kDmId, {chat::pane_request::Edit{m}});
    frame();
    frame();
  }
  // Sets the edit state directly, so the start text need not be the message's content. The focus
  // flag has to be set by hand here, since typed text and pastes are meant for the focused field.
  void start_edit_with(std::string text) {
    app->editing = std::pair(mine.id, std::move(text));
    app->edit_focus = true;
    frame();
    frame();
  }
  // The modifiers are held around the press and its release, then dropped so that later input
  // comes without them. Callers run frame() afterwards to have the keys handled.
  void press(tk::Key key, tk::Modifiers mods = {}) {
    frames.hold(mods);
    frames.key(key);
    frames.key(key, false);
    frames.hold({});
  }
  bool field_focused() { return ui::has_focus(frames.ctx(), kField.id()); }
  std::vector<std::string> api_actions() {
    std::vector<std::string> out;
    for (const auto& s : workers->named("api_action"))
      out.push_back(s.args[0] + " " + s.args[1] + " " + s.args[2]);
    return out;
  }

  app::ChatApp* app = nullptr;
  svc::Message mine;
};

TEST_F(InlineEditTest, OpensFocusedWithTheCursorAtTheEnd) {
  start_edit(mine);
  EXPECT_FALSE(app->edit_focus);
  EXPECT_TRUE(frames.rect_of(kField));
  EXPECT_TRUE(field_focused());
  const tk::TextEditState* state = frames.ctx().text_edit_memory().find(kField.id());
  ASSERT_TRUE(state && state->cursor);
  // Five is the length of "hello". The "!" typed later lands at the end because the cursor starts
  // there.
  EXPECT_EQ(state->cursor->primary.index, 5u);
  // The row shows the box and its hint in place of the text, without the "(edited)" mark or a bar.
  EXPECT_TRUE(frames.record().text("Enter to save · Esc to cancel"));
  EXPECT_FALSE(frames.record().text("(edited)"));
  frames.move(frames.rect_of(kField)->center());
  frame();
  frame();
  EXPECT_FALSE(app->acts_bar_prev);

  frames.type("!");
  frame();
  EXPECT_EQ(app->editing->second, "hello!");
}

TEST_F(InlineEditTest, KeysSaveCancelOrReachTheField) {
  using M = tk::Modifiers;
  struct Case {
    const char* name;
    std::vector<std::pair<tk::Key, M>> keys;  // pressed in one frame, in order
    bool still_editing;
    std::string text;  // the edit text while still editing
    std::vector<std::string> sent;
  } cases[] = {
      {"Enter saves",
       {{tk::Key::Enter, {}}},
       false,
       "",
       {R"(PATCH /api/messages/3 {"content":"hello there"})"}},
      {"Ctrl+Enter saves",
       {{tk::Key::Enter, M{.ctrl = true, .command = true}}},
       false,
       "",
       {R"(PATCH /api/messages/3 {"content":"hello there"})"}},
      {"Alt+Enter saves",
       {{tk::Key::Enter, M{.alt = true}}},
       false,
       "",
       {R"(PATCH /api/messages/3 {"content":"hello there"})"}},
      {"Shift+Enter starts a new line", {{tk::Key::Enter, M{.shift = true}}}, true, "hello there\n", {}},
      {"Escape cancels", {{tk::Key::Escape, {}}}, false, "", {}},
      {"Shift+Escape cancels", {{tk::Key::Escape, M{.shift = true}}}, false, "", {}},
      {"Ctrl+Escape is not taken",
       {{tk::Key::Escape, M{.ctrl = true, .command = true}}},
       true,
       "hello there",
       {}},
      {"Escape, then Enter at once: cancelled, and the Enter finds no edit",
       {{tk::Key::Escape, {}}, {tk::Key::Enter, {}}},
       false,
       "",
       {}},
      {"two Enters: the first saves, the second does not reach a closed edit",
       {{tk::Key::Enter, {}}, {tk::Key::Enter, {}}},
       false,
       "",
       {R"(PATCH /api/messages/3 {"content":"hello there"})"}},
  };
  // Every case edits "hello" and types " there" first, so a save must carry "hello there", and a
  // case that stays open must still hold that text, plus a line break after Shift+Enter.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    workers->spawns.clear();
    // Cleared so that the focus check below depends on what this case's keys did; start_edit() has
    // moved the real focus into the edit field by then.
    app->composer_focus = false;
    start_edit(mine);
    frames.type(" there");
    frame();
    // The keys are queued together before one frame(), so the second key of a pair meets an edit
    // that the first has just closed.
    for (const auto& [key, mods] : c.keys) press(key, mods);
    frame();
    EXPECT_EQ(app->editing.has_value(), c.still_editing);
    if (c.still_editing) {
      EXPECT_EQ(app->editing->second, c.text);
    } else {
      EXPECT_TRUE(app->composer_focus || frames.ctx().memory().has_focus(chat::composer_edit_id()))
          << "the composer has the focus back, or has it asked for";
    }
    EXPECT_EQ(api_actions(), c.sent);
    app->editing.reset();
  }
}

TEST_F(InlineEditTest, KeysDoNothingWhileTheFieldHasNoFocus) {
  start_edit(mine);
  // The focus goes but the edit stays open. Enter and Escape must then neither send nor cancel, as
  // they may be meant for another widget.
  frames.ctx().memory().clear_focus();
  frame();
  press(tk::Key::Enter);
  press(tk::Key::Escape);
  frame();
  ASSERT_TRUE(app->editing);
  EXPECT_EQ(app->editing->second, "hello");
  EXPECT_TRUE(api_actions().empty());
}

TEST_F(InlineEditTest, TheLimitCutsTypingAndLargePastes) {
  // One character of two bytes, so 500'000 copies make 1 MB. A limit counted in bytes would leave
  // 2000 letters instead of 4000.
  const std::string hebrew_letter = "\xd7\xa9";
  std::string hebrew_mb;
  for (int i = 0; i < 500'000; ++i) hebrew_mb += hebrew_letter;
  std::string lines_mb;
  while (lines_mb.size() < 1'000'000) lines_mb += "line of text\r\n";
  struct Case {
    const char* name;
    std::string start;
    std::string typed;
    std::string pasted;
    std::size_t chars;
    // An empty ending matches any text, so the case with lines leaves its last characters
    // unchecked.
    std::string ends_with;
  } cases[] = {
      {"1 MB of plain text into an empty edit", "", "", std::string(1'000'000, 'a'), 4000, "aaa"},
      {"1 MB of Hebrew counts characters, not bytes", "", "", hebrew_mb, 4000, hebrew_letter},
      {"1 MB of lines keeps its line breaks", "", "", lines_mb, 4000, ""},
      {"a paste into a full edit is refused", std::string(4000, 'x'), "", "more", 4000, "xxx"},
      {"typing at the limit keeps what fits", std::string(3999, 'x'), "ab", "", 4000, "xa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_edit_with(c.start);
    // With 3999 characters in place one more fits: of "ab" the "a" is kept and the "b" dropped,
    // which gives the ending "xa". A paste into a full edit changes nothing.
    if (!c.typed.empty()) frames.type(c.typed);
    if (!c.pasted.empty()) frames.event(tk::ev::Paste{c.pasted});
    frame();
    ASSERT_TRUE(app->editing);
    const std::string& text = app->editing->second;
    EXPECT_EQ(tk::char_count(text), c.chars);
    EXPECT_TRUE(text.ends_with(c.ends_with));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // The next frame lays the whole edit out again and still answers.
    frame();
    EXPECT_EQ(tk::char_count(app->editing->second), c.chars);
    app->editing.reset();
  }
}

TEST_F(InlineEditTest, BoxAndRowGrowWithTheText) {
  start_edit(mine);
  const tk::Rect field = *frames.rect_of(kField);
  const tk::Rect row = *frames.rect_of(ui::WidgetKey("msg", std::int64_t{3}));
  // Three line breaks turn one line into four. The box must then be over three times its first
  // height, and the row must gain more than two such heights.
  for (int i = 0; i < 3; ++i) press(tk::Key::Enter, tk::Modifiers{.shift = true});
  frame();
  frame();
  const tk::Rect taller = *frames.rect_of(kField);
  const tk::Rect taller_row = *frames.rect_of(ui::WidgetKey("msg", std::int64_t{3}));
  EXPECT_GT(taller.height(), field.height() * 3);
  // The row measures the edit text itself, so it makes room for the new lines in the same way.
  EXPECT_GT(taller_row.height() - row.height(), 2 * field.height());
  // The hint stays under the box.
  const auto hint = frames.record().text("Enter to save · Esc to cancel");
  ASSERT_TRUE(hint);
  EXPECT_GT(hint->rect.min.y, taller.max.y + chat::kEditBoxPadY);
}

// Edits share one field id, and with it the toolkit's stored text state. If the undo history
// outlived the first edit, Ctrl+Z in the second would bring back text from another message.
TEST_F(InlineEditTest, AnotherEditStartsWithoutTheEarlierOnesUndo) {
  start_edit(mine);
  frames.type("xyz");
  frame();
  press(tk::Key::Escape);
  frame();
  ASSERT_FALSE(app->editing);

  start_edit(app->messages[kDmId][1]);
  ASSERT_EQ(app->editing->second, "m4");
  press(tk::Key::Z, tk::Modifiers{.ctrl = true, .command = true});
  frame();
  ASSERT_TRUE(app->editing);
  EXPECT_EQ(app->editing->second, "m4");
}

// Calls the key helper directly, with no pane. Enter and Escape follow different rules: the first
// Enter without Shift is removed and later ones stay, while Escapes are removed together. Of the
// three Escapes in the table, the one with the command modifier stays, so one event is left.
TEST(InlineEditKeys, TakeEnterWithoutShift) {
  using M = tk::Modifiers;
  auto key = [](tk::Key k, M m = {}, bool pressed = true) {
    return tk::Event{tk::ev::Key{k, std::nullopt, pressed, false, m}};
  };
  struct Case {
    const char* name;
    std::vector<tk::Event> events;
    bool enter, escape;
    std::size_t left;  // events that stay for the field
  } cases[] = {
      {"nothing", {}, false, false, 0},
      {"one Enter", {key(tk::Key::Enter)}, true, false, 0},
      {"Shift+Enter stays", {key(tk::Key::Enter, M{.shift = true})}, false, false, 1},
      {"only the first Enter", {key(tk::Key::Enter), key(tk::Key::Enter, M{.ctrl = true})}, true, false, 1},
      {"Shift+Enter, then Enter",
       {key(tk::Key::Enter, M{.shift = true}), key(tk::Key::Enter)},
       true,
       false,
       1},
      {"an Enter release is no press", {key(tk::Key::Enter, {}, false)}, false, false, 1},
      {"every Escape without Ctrl",
       {key(tk::Key::Escape), key(tk::Key::Escape, M{.alt = true}), key(tk::Key::Escape, M{.command = true})},
       false,
       true,
       1},
      {"other keys stay", {key(tk::Key::A), tk::Event{tk::ev::Text{"a"}}}, false, false, 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    screentest::Frames f;
    chat::EditKeys keys;
    // The keys as one frame's events: the window hands them over a keystroke per frame, but the
    // helper must not depend on it.
    f.one_frame([&](tk::Context& ctx) {
      // The helper removes what it takes from this same event list, so the count is checked inside
      // the frame, while the result is carried out through keys.
      ctx.input().events() = c.events;
      keys = chat::take_enter_without_shift(ctx.input());
      EXPECT_EQ(ctx.input().events().size(), c.left);
    });
    EXPECT_EQ(keys.enter, c.enter);
    EXPECT_EQ(keys.escape, c.escape);
  }
}

}  // namespace

namespace {

// The application's own frame: the main window draws the pane, whose rows carry the bar and
// the edit box.
TEST_F(InlineEditTest, TheApplicationFrameEditsThroughTheBar) {
  // Here run() draws the whole application in place of draw(), so the conversation must be
  // selected and opened for its rows to appear.
  app->selection = app::Selection::dm(kDmId);
  app->open_dm(kDmId);
  run(*app);
  run(*app);
  const auto row = frames.rect_of(ui::WidgetKey("msg", std::int64_t{3}));
  ASSERT_TRUE(row);
  frames.move(row->center());
  run(*app);
  run(*app);
  ASSERT_TRUE(click(*app, ui::WidgetKey("acts", std::int64_t{3}, "edit")));
  run(*app);
  run(*app);
  ASSERT_TRUE(field_focused());
  // Text and Enter are queued before the same run(). The saved request must include the text typed
  // just before the Enter, not the content as it stood a frame earlier.
  frames.type(" again");
  frames.key(tk::Key::Enter);
  run(*app);
  EXPECT_FALSE(app->editing);
  EXPECT_EQ(api_actions(), std::vector<std::string>{R"(PATCH /api/messages/3 {"content":"hello again"})"});
}

}  // namespace
