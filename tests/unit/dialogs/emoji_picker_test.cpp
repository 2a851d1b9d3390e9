// The emoji picker through the application's real frame: its grid, an emoji put into the draft
// at the composer's cursor, my reaction toggled on a message, and the message menu's "Add
// reaction" turning into the picker.

#include <gmock/gmock.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dialogs/emoji_picker.hpp"
#include "service/endpoint_paths.hpp"
#include "tests/support/screen_harness.hpp"
#include "toolkit/text_edit.hpp"

namespace {

using dialogs::emoji_list;

// Its id is also the key under which the toolkit stores the composer's cursor, which the tests
// read and plant.
const ui::WidgetKey kComposer("composer");

// The grid's cells share the "emoji" name and differ by index; the same name without an index is
// the composer's own button.
ui::WidgetKey cell(std::size_t i) {
  return ui::WidgetKey("emoji", static_cast<std::uint64_t>(i));
}

// An emoji missing from the list gives the list's size, 90, for which no cell is drawn, so the
// click that follows would fail its assertion.
std::size_t index_of(std::string_view emoji) {
  const auto& list = emoji_list();
  return static_cast<std::size_t>(std::ranges::find(list, emoji) - list.begin());
}

class EmojiPickerTest : public screentest::ScreenTest {
 protected:
  static constexpr std::int64_t kMe = 1;

  // Opens the popup and draws two frames, so it sits at its real size before anything is clicked.
  void open(app::ChatApp& a, std::optional<std::int64_t> message_id) {
    a.popup = ui::Popup{ui::Popup::EmojiPicker{message_id}, 700, 600};
    run(a);
    run(a);
  }
  tk::TextEditMemory& edits() { return frames.ctx().text_edit_memory(); }
  // Empty in two cases: the toolkit holds no state for the composer, or the state has no cursor.
  std::optional<tk::CursorRange> composer_cursor() {
    const auto s = tk::TextEditState::load(edits(), kComposer.id());
    return s ? s->cursor : std::nullopt;
  }
};

TEST(EmojiList, NinetyEntriesInTheGridsOrder) {
  const auto& list = emoji_list();
  // Must stop the test on failure, as the fixed indexes below reach up to 89.
  ASSERT_EQ(list.size(), 90u);
  const std::set<std::string> distinct(list.begin(), list.end());
  EXPECT_EQ(distinct.size(), 90u);
  // The first of each row of eight, and the last two.
  const std::vector<std::string> firsts = {"😀", "🤩", "😱", "🤗", "👍", "✌️",
                                           "💙", "🎉",    "🍕", "🍺",    "🌈", "🐍"};
  // Twelve rows start at indexes 0, 8 and so on to 88; the last row holds just 88 and 89.
  for (std::size_t row = 0; row < firsts.size(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(list[row * 8], firsts[row]);
  }
  EXPECT_EQ(list[89], "🦀");
  // Exactly these carry the variation selector U+FE0F.
  std::vector<std::string> selected;
  // These entries are two code points long, so inserting one moves a cursor by two. The insertion
  // tests rely on that.
  for (const auto& e : list) {
    if (e.ends_with("\uFE0F")) selected.push_back(e);
  }
  EXPECT_THAT(selected, ::testing::ElementsAre("✌️", "❤️", "⚠️", "☀️"));
}

// Positions count code points, not bytes: the cursor ends at the insertion point plus the length
// of the piece. "✌️" at 1 gives 3. An index past the end is first cut to the length, so 50 in "ab"
// becomes 2 and the cursor ends at 3.
TEST(EmojiInsertion, AtACharacterIndexCountedInCodePoints) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t at;
    std::string piece;
    std::string expected;
    std::size_t cursor;
  };
  const Case cases[] = {
      {"middle", "hello world", 5, "😀", "hello😀 world", 6},
      {"start", "abc", 0, "🔥", "🔥abc", 1},
      {"end", "abc", 3, "🔥", "abc🔥", 4},
      {"past the end goes to the end", "ab", 50, "🔥", "ab🔥", 3},
      {"two code points move by two", "abc", 1, "✌️", "a✌️bc", 3},
      {"after Hebrew letters", "\u05e9\u05dc\u05d5\u05dd", 2, "❤️", "\u05e9\u05dc❤️\u05d5\u05dd", 4},
      {"after an emoji", "👍x", 1, "😀", "👍😀x", 2},
      {"empty text", "", 0, "😀", "😀", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // insert_at_char changes its argument in place and returns the new cursor, so each case works
    // on a copy.
    std::string text = c.text;
    EXPECT_EQ(dialogs::insert_at_char(text, c.at, c.piece), c.cursor);
    EXPECT_EQ(text, c.expected);
  }
}

TEST_F(EmojiPickerTest, NinetyCellsInTwelveRowsOfEight) {
  auto& a = signed_in_app(kMe);
  open(a, std::nullopt);
  // Sets of positions: cells in one row must share exactly the same top, and cells in one column
  // the same left, for the counts to come out as 12 and 8.
  std::set<float> rows, columns;
  for (std::size_t i = 0; i < 90; ++i) {
    SCOPED_TRACE(i);
    const auto r = frames.rect_of(cell(i));
    ASSERT_TRUE(r);
    EXPECT_FLOAT_EQ(r->width(), 38.0f);
    EXPECT_FLOAT_EQ(r->height(), 38.0f);
    rows.insert(r->top());
    columns.insert(r->left());
    // List order: left to right, then down.
    const auto first = *frames.rect_of(cell(0));
    // For the last cell, 89, the remainder is 1 and the quotient 11, so it sits 38 to the right of
    // the first cell and 418 below it.
    EXPECT_FLOAT_EQ(r->left(), first.left() + 38.0f * static_cast<float>(i % 8));
    EXPECT_FLOAT_EQ(r->top(), first.top() + 38.0f * static_cast<float>(i / 8));
  }
  EXPECT_FALSE(frames.rect_of(cell(90)));
  EXPECT_EQ(rows.size(), 12u);
  EXPECT_EQ(columns.size(), 8u);
  EXPECT_TRUE(frames.record().text("🦀").has_value());
}

TEST_F(EmojiPickerTest, APickGoesIntoTheDraftAtTheComposersCursor) {
  struct Case {
    const char* name;
    std::string draft;
    std::optional<std::size_t> cursor;  // none: the composer never placed one
    std::string emoji;
    std::string expected;
    std::size_t cursor_after;
  };
  const Case cases[] = {
      {"cursor in the middle", "see you soon", 3, "😀", "see😀 you soon", 4},
      {"no cursor: the end", "see you", std::nullopt, "😀", "see you😀", 8},
      {"✌️ moves the cursor by two", "hi", 2, "✌️", "hi✌️", 4},
      {"a cursor left past a shortened draft", "ok", 9, "🔥", "ok🔥", 3},
      {"an empty draft", "", std::nullopt, "🎉", "🎉", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = signed_in_app(kMe);
    a.draft = c.draft;
    // The toolkit outlives a single case, so a cursor left by the previous one would otherwise
    // decide where this pick lands.
    edits().forget(kComposer.id());
    if (c.cursor) {
      tk::TextEditState s;
      // Planted without regard to the draft's length, which is how the case with cursor 9 in "ok"
      // gets a position past the end; the pick then lands at 2 and leaves the cursor at 3.
      s.cursor = tk::CursorRange::one(*c.cursor);
      s.store(edits(), kComposer.id());
    }
    open(a, std::nullopt);
    ASSERT_TRUE(click(a, cell(index_of(c.emoji))));
    EXPECT_EQ(a.draft, c.expected);
    const auto after = composer_cursor();
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, tk::CursorRange::one(c.cursor_after));
    // The pick closes the popup and hands the focus back, so typing can go on behind the emoji.
    EXPECT_TRUE(a.composer_focus);
    EXPECT_FALSE(a.popup);
    EXPECT_TRUE(workers->named("api_call").empty()) << "the composer's picker sets no reaction";
  }
}

// The method depends on whether my id is among those who gave this same emoji: DELETE if it is,
// PUT otherwise. A message that is not loaded shows no reaction of mine, so it gets PUT.
TEST_F(EmojiPickerTest, APickOnAMessageTogglesMyReaction) {
  struct Case {
    const char* name;
    bool loaded;
    std::vector<svc::Reaction> reactions;
    std::string emoji;
    std::string method;
  };
  const Case cases[] = {
      {"mine with this emoji: removed", true, {{"👍", {2, kMe}}}, "👍", "DELETE"},
      {"only others gave it: added", true, {{"👍", {2, 3}}}, "👍", "PUT"},
      {"mine with another emoji: added", true, {{"🔥", {kMe}}}, "👍", "PUT"},
      {"no reactions: added", true, {}, "✌️", "PUT"},
      {"message not loaded: added", false, {}, "👍", "PUT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = signed_in_app(kMe);
    auto m = message(55, 300);
    m.reactions = c.reactions;
    // Neighbours in this and another channel make sure the message is found by its id, not by
    // being the first one.
    a.messages[200] = {message(54, 200)};
    if (c.loaded) a.messages[300] = {message(53, 300), m};
    open(a, 55);
    ASSERT_TRUE(click(a, cell(index_of(c.emoji))));
    const auto calls = workers->named("api_call");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_THAT(calls[0].args, ::testing::ElementsAre(c.method, svc::reaction_path(55, c.emoji)));
    EXPECT_FALSE(a.popup);
    EXPECT_EQ(a.draft, "") << "a message's picker leaves the draft alone";
  }
}

TEST_F(EmojiPickerTest, TheMessageMenusReactEntryBecomesThePickerAtThePointer) {
  auto& a = signed_in_app(kMe);
  auto m = message(55, 300);
  m.reactions = {{"😂", {kMe}}};
  a.messages[300] = {m};
  a.popup = ui::Popup{ui::Popup::MessageMenu{m}, 300, 200};
  run(a);
  run(a);
  // Read before the click, because the entry is gone once the picker has replaced the menu.
  const auto entry = frames.rect_of(ui::WidgetKey("menu", "m-react"));
  ASSERT_TRUE(entry);
  ASSERT_TRUE(click(a, ui::WidgetKey("menu", "m-react")));

  ASSERT_TRUE(a.popup);
  const auto* picker = a.popup->as<ui::Popup::EmojiPicker>();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->message_id, std::optional<std::int64_t>(55));
  // The menu was anchored at 300, 200; the picker takes the pointer's place instead, which the
  // click put at the entry's centre.
  EXPECT_FLOAT_EQ(a.popup->anchor_x, entry->center().x);
  EXPECT_FLOAT_EQ(a.popup->anchor_y, entry->center().y);

  run(a);
  run(a);
  EXPECT_FALSE(frames.rect_of(ui::WidgetKey("menu", "m-reply"))) << "the menu is gone";
  ASSERT_TRUE(frames.rect_of(cell(0)));
  // This reaction is already mine, so DELETE shows that the picker kept the menu's message and
  // looked up its reactions.
  ASSERT_TRUE(click(a, cell(index_of("😂"))));
  const auto calls = workers->named("api_call");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_THAT(calls[0].args, ::testing::ElementsAre("DELETE", svc::reaction_path(55, "😂")));
}

}  // namespace

namespace {

// The composer as the program draws it, with its own emoji button: the pick lands at the
// cursor the composer left, and the composer keeps the cursor right after the emoji.
TEST_F(EmojiPickerTest, TheComposersButtonOpensThePickerAndThePickLandsAtItsCursor) {
  // Sets up an open conversation the user belongs to, with a live connection, so that the real
  // composer is drawn with its button.
  auto& a = signed_in_app(kMe);
  a.live_connected = true;
  auto g = group(10, {channel(100)}, "Chess club");
  g.members = {kMe};
  a.servers = {g};
  a.messages[100] = {};
  a.select_server(10, false, 0);
  a.draft = "good game";
  a.composer_focus = true;
  run(a);
  run(a);
  // Keeps whatever state the composer has stored and replaces just the cursor, placing it after
  // "good".
  tk::TextEditState s = tk::TextEditState::load(edits(), kComposer.id()).value_or(tk::TextEditState{});
  s.cursor = tk::CursorRange::one(4);
  s.store(edits(), kComposer.id());
  // Lets the composer draw once with the planted cursor before the button press takes the pointer
  // elsewhere.
  run(a);

  ASSERT_TRUE(click(a, ui::WidgetKey("emoji")));
  ASSERT_TRUE(a.popup && a.popup->as<ui::Popup::EmojiPicker>());
  // No message id means that the pick goes into the draft and not onto a message.
  EXPECT_FALSE(a.popup->as<ui::Popup::EmojiPicker>()->message_id);
  run(a);
  run(a);
  ASSERT_TRUE(click(a, cell(index_of("✌️"))));
  EXPECT_EQ(a.draft, "good✌️ game");
  run(a);
  run(a);
  // 4 plus the emoji's two code points. The check comes two frames later to show that the
  // composer, drawing again, does not move the cursor.
  EXPECT_EQ(composer_cursor(), tk::CursorRange::one(6));
}

}  // namespace
