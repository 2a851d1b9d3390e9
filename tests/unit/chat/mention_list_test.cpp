// Mention completion: which people a fragment offers, the keys and clicks that pick one, where
// the pick lands in the draft; and the key operations the composer and the inline editor use.
#include "chat/mention_list.hpp"

#include <gtest/gtest.h>

#include "bidi_edit/bidi_display.hpp"
#include "chat/composer.hpp"
#include "chat/composer_keys.hpp"
#include "chat/conversation_pane.hpp"
#include "chat/inline_edit.hpp"
#include "tests/support/screen_harness.hpp"

namespace {

// Checks mention completion at three depths. The candidate and insertion functions are called
// directly with a draft and a cursor counted in characters; the key helpers get hand-made events;
// the other tests run the whole conversation pane, where MentionTest sends keys or clicks through
// frames and reads the outcome from the app's draft and mention_index and from the recorded
// drawing. Input takes effect when a frame runs, so a test queues it first and draws afterwards.
// Expected lists follow the member order that SetUp creates.
constexpr std::int64_t kMe = 1;
constexpr std::int64_t kDmId = 70;
constexpr std::int64_t kChannelId = 80;
const tk::Rect kPane({300, 0}, {1120, 760});

class MentionTest : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    app = &signed_in_app(kMe);
    // Ten members in member order; Eve and Ezra begin with e, Bo's handle does.
    const std::vector<std::pair<std::string, std::string>> people = {
        {"me", "me"},   {"Ann", "ann"}, {"Bo", "echo"}, {"Cy", "cy"},   {"Dee", "dee"},
        {"Eve", "eve"}, {"Fay", "fay"}, {"Gus", "gus"}, {"Hal", "hal"}, {"Ezra", "ezra"}};
    auto g = group(9, {channel(kChannelId)});
    // Ids follow position, from 1 for me to 10 for Ezra, so the first entry is the signed-in kMe
    // and the other person in the direct conversation, 4, is Cy.
    for (std::size_t i = 0; i < people.size(); ++i) {
      auto u = user(static_cast<std::int64_t>(i + 1), people[i].first);
      u.handle = people[i].second;
      app->users[u.id] = u;
      g.members.push_back(u.id);
    }
    app->servers.push_back(g);
    app->dms.push_back(dm(kDmId, {kMe, 4}));
    app->open_channel = kChannelId;
    // An empty entry, as opposed to none, marks the channel as loaded with no messages.
    app->messages[kChannelId] = {};
    parts.row = chat::stand_in_message_row;
  }

  // Puts the cursor at the end of the draft. char_offsets has one entry more than there are
  // characters, so a Hebrew letter followed by @a, 3 characters in 4 bytes, gives a cursor of 3.
  std::vector<std::string> keys_for(std::int64_t channel, const std::string& draft) {
    std::vector<std::string> out;
    for (const auto& c : chat::mention_candidates(*app, channel, draft, bidi::char_offsets(draft).size() - 1))
      out.push_back(c.key);
    return out;
  }

  void draw(tk::Ui& ui) { chat::conversation_pane(*app, ui, kPane, shown, parts); }
  tk::FrameOutput& frame() {
    return frames.frame_ui([&](tk::Ui& ui) { draw(ui); });
  }
  // Sets the draft and asks for focus through the app state, which the composer picks up when
  // drawn. The tests look at the list only after the second frame.
  void focus_with(std::string draft) {
    app->draft = std::move(draft);
    app->composer_focus = true;
    frame();
    frame();
  }
  void press(tk::Key key, tk::Modifiers held = {}) {
    frames.hold(held);
    frames.key(key);
    frame();
    frames.hold({});
  }
  // The handles the last frame's list showed, in order.
  std::vector<std::string> people_drawn() const {
    std::vector<std::string> out;
    // The font size separates people's handles from other texts that begin with @, such as the
    // everyone entry, which a test looks up by its own text.
    for (const auto& t : frames.record().texts())
      if (t.font.size == 12.5f && t.text.starts_with("@")) out.push_back(t.text);
    return out;
  }

  app::ChatApp* app = nullptr;
  chat::PaneParts parts;
  std::int64_t shown = kChannelId;
};

TEST_F(MentionTest, WhoAFragmentOffers) {
  struct Case {
    const char* name;
    std::int64_t channel;
    std::string draft;
    std::vector<std::string> keys;
  };
  // Ten members match a bare @, but people stop at eight, so Hal and Ezra are dropped; everyone is
  // added after that limit and makes nine entries.
  const std::vector<std::string> first_eight = {"me", "ann", "echo", "cy", "dee", "eve", "fay", "gus"};
  auto with_everyone = [](std::vector<std::string> v) {
    v.push_back("everyone");
    return v;
  };
  // A fragment matches the start of a name or a handle without regard to case: @e finds Bo through
  // echo, but not Dee. The @ has to open the draft or follow white space, so mail@e and an @ after
  // a Hebrew letter offer nothing.
  const Case cases[] = {
      {"@ alone: eight members, then everyone", kChannelId, "@", with_everyone(first_eight)},
      {"e keeps everyone and the e people", kChannelId, "hi @e", {"echo", "eve", "ezra", "everyone"}},
      {"upper case matches too", kChannelId, "@EV", {"eve", "everyone"}},
      {"the whole word", kChannelId, "@everyone", {"everyone"}},
      {"one letter more drops everyone", kChannelId, "@everyonex", {}},
      {"a name, not a handle", kChannelId, "@Ez", {"ezra"}},
      {"a mail-like word", kChannelId, "mail@e", {}},
      {"after a line feed", kChannelId, "hi\n@a", {"ann"}},
      {"after a no-break space", kChannelId, "hi\u00a0@a", {"ann"}},
      {"after a Hebrew letter", kChannelId, "\u05e9@a", {}},
      {"24 characters", kChannelId, "@" + std::string(24, 'a'), {}},
      {"25 characters", kChannelId, "@" + std::string(25, 'e'), {}},
      {"other characters", kChannelId, "@a!", {}},
      {"a blank after it closes it", kChannelId, "@ann ", {}},
      {"the last @ counts", kChannelId, "@ann @f", {"fay"}},
      {"a direct conversation lists both people", kDmId, "@", {"me", "cy"}},
      {"a direct conversation has no everyone", kDmId, "@e", {}},
      {"an unknown conversation", 999, "@", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keys_for(c.channel, c.draft), c.keys);
  }
  // Only the text before the cursor counts.
  EXPECT_EQ(chat::mention_candidates(*app, kChannelId, "@fa and more", 3).size(), 1u);
  // With the cursor at 3 the fragment is fa and finds Fay; at 5 the text before it is "@fa a",
  // whose blank has ended the fragment.
  EXPECT_TRUE(chat::mention_candidates(*app, kChannelId, "@fa and more", 5).empty());
}

// Only the part from the @ to the cursor is replaced: "@abcd tail" with the cursor at 3 loses @ab,
// gains @ann and a blank, and keeps "cd tail", with the cursor at 5. Positions count characters,
// so after four Hebrew letters and a blank the new cursor is 5 + 5 = 10. A cursor beyond the draft
// counts as its end.
TEST_F(MentionTest, InsertionReplacesTheFragmentBeforeTheCursor) {
  struct Case {
    const char* name;
    std::string draft;
    std::size_t cursor;
    std::string key;
    std::optional<std::string> result;
    std::size_t cursor_after;
  };
  const Case cases[] = {
      {"at the end", "hi @an", 6, "ann", "hi @ann ", 8},
      {"inside a fragment", "@abcd tail", 3, "ann", "@ann cd tail", 5},
      {"everyone", "@ev", 3, "everyone", "@everyone ", 10},
      {"Hebrew before it", "שלום @a", 7, "ann", "שלום @ann ", 10},
      {"cursor past the end", "@a", 40, "ann", "@ann ", 5},
      {"no @", "hello", 5, "ann", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto done = chat::insert_mention(c.draft, c.cursor, c.key);
    ASSERT_EQ(done.has_value(), c.result.has_value());
    if (!done) continue;
    EXPECT_EQ(done->draft, *c.result);
    EXPECT_EQ(done->cursor, c.cursor_after);
  }
}

TEST_F(MentionTest, ArrowsWrapAndEnterPicksTheHighlightedPerson) {
  focus_with("@e");  // echo, eve, ezra, everyone
  ASSERT_EQ(people_drawn().size(), 3u);
  EXPECT_TRUE(frames.record().text("@everyone"));
  EXPECT_TRUE(frames.record().text("Notify everyone here"));
  press(tk::Key::ArrowUp);
  EXPECT_EQ(app->mention_index, 3u);  // from the first to the last
  press(tk::Key::ArrowDown);
  EXPECT_EQ(app->mention_index, 0u);  // from the last to the first
  // From index 0 one step down reaches eve, so Enter must take the second entry rather than the
  // first.
  press(tk::Key::ArrowDown);
  press(tk::Key::Enter);
  EXPECT_EQ(app->draft, "@eve ");
  EXPECT_EQ(app->mention_index, 0u);
  EXPECT_TRUE(workers->named("send_message").empty()) << "the accepting Enter sends nothing";
  frame();
  EXPECT_TRUE(people_drawn().empty()) << "the blank closes the list";
}

TEST_F(MentionTest, WhichKeysAccept) {
  struct Case {
    const char* name;
    std::vector<std::pair<tk::Key, tk::Modifiers>> keys;
    std::string draft;
    bool keeps_focus = true;
  };
  const Case cases[] = {
      {"Tab", {{tk::Key::Tab, {}}}, "@ann "},
      {"Shift+Tab", {{tk::Key::Tab, {.shift = true}}}, "@ann "},
      {"Shift+Enter", {{tk::Key::Enter, {.shift = true}}}, "@ann "},
      {"Ctrl+Enter is no accept", {{tk::Key::Enter, {.ctrl = true}}}, "@a\n"},
      // Enter and Tab at once: the Enter accepts, and the Tab, with the list gone, is no accept.
      {"Enter and Tab together", {{tk::Key::Enter, {}}, {tk::Key::Tab, {}}}, "@ann ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    focus_with("@a");
    ASSERT_EQ(people_drawn(), (std::vector<std::string>{"@ann"}));
    // The keys of a case are queued before a single frame, each stamped with the modifiers held at
    // that moment, so letting go of them before the frame does not undo them.
    for (const auto& [key, held] : c.keys) {
      frames.hold(held);
      frames.key(key);
    }
    frames.hold({});
    frame();
    EXPECT_EQ(app->draft, c.draft);
    EXPECT_EQ(frames.ctx().memory().has_focus(chat::composer_edit_id()), c.keeps_focus);
  }
}

TEST_F(MentionTest, EscapeHidesTheListUntilTheTextChangesAndKeepsTheReply) {
  app->reply_to = message(33, kChannelId, 2);
  focus_with("@a");
  ASSERT_FALSE(people_drawn().empty());
  press(tk::Key::Escape);
  EXPECT_TRUE(people_drawn().empty());
  EXPECT_TRUE(app->reply_to);
  frame();
  EXPECT_TRUE(people_drawn().empty()) << "still closed without new input";
  app->draft = "@an";  // typed on
  frame();
  EXPECT_EQ(people_drawn(), (std::vector<std::string>{"@ann"})) << "a change of the text brings it back";
  press(tk::Key::Escape);
  press(tk::Key::Enter);
  EXPECT_EQ(workers->named("send_message").size(), 1u) << "Enter sends: no hidden entry is accepted";
}

TEST_F(MentionTest, AClickPicksAnEntryAndTheCursorStandsAfterIt) {
  focus_with("@fay tail");
  // The cursor inside the fragment, after "@f".
  auto& states = frames.ctx().text_edit_memory();
  // value_or yields a separate copy, or a fresh state if none is stored, so the moved cursor
  // counts only once store writes it back.
  auto state = tk::TextEditState::load(states, chat::composer_edit_id()).value_or(tk::TextEditState{});
  state.cursor = tk::CursorRange::one(tk::CCursor{2, false});
  state.store(states, chat::composer_edit_id());
  frame();
  ASSERT_TRUE(frames.rect_of(ui::WidgetKey("mention", 0)));
  // Fay is the only f; Ezra's list would be longer.
  ASSERT_EQ(people_drawn(), (std::vector<std::string>{"@fay"}));
  // The rectangle is copied now, since picking the entry changes the list. Moving, pressing and
  // releasing then get a frame each.
  const auto entry = *frames.rect_of(ui::WidgetKey("mention", 0));
  frames.move(entry.center());
  frame();
  frames.press();
  frame();
  frames.release();
  frame();
  // Only @f stood before the cursor, so the pick replaces those two characters and the old rest,
  // "ay tail", stays behind it; the cursor lands after @fay and its blank, at 5.
  EXPECT_EQ(app->draft, "@fay ay tail");
  const auto* s = frames.ctx().text_edit_memory().find(chat::composer_edit_id());
  ASSERT_TRUE(s && s->cursor);
  EXPECT_EQ(s->cursor->primary.index, 5u);
}

TEST_F(MentionTest, TheListSitsAboveTheComposerBox) {
  focus_with("@");
  const auto first = frames.rect_of(ui::WidgetKey("mention", 0));
  const auto last = frames.rect_of(ui::WidgetKey("mention", 8));
  ASSERT_TRUE(first && last);
  float composer_top = 0;
  // Finds the composer's box by its place: x from 314 to 1106 and a lower edge at 746. If nothing
  // matches, composer_top stays 0 and the assertion after the loop stops the test.
  for (const auto& r : frames.record().all<tk::RectShape>()) {
    if (r.rect.min.x == kPane.min.x + 14 && r.rect.max.x == kPane.max.x - 14 &&
        r.rect.max.y == kPane.max.y - 14)
      composer_top = r.rect.min.y;
  }
  ASSERT_GT(composer_top, 0);
  EXPECT_EQ(first->min.x, kPane.min.x + 14 + 8 + 6);
  EXPECT_EQ(first->max.x, kPane.max.x - 14 - 8 - 6);
  EXPECT_EQ(first->height(), 36);
  // Nine entries, 6 inside a box whose bottom edge is 6 above the composer.
  EXPECT_EQ(last->max.y, composer_top - 6 - 6);
  EXPECT_EQ(last->min.y - first->min.y, 8 * 36);
  // Without focus there is no list.
  frames.ctx().memory().surrender_focus(chat::composer_edit_id());
  frame();
  EXPECT_TRUE(people_drawn().empty());
  EXPECT_EQ(app->mention_index, 0u);
}

TEST(ComposerKeys, WhatEachOperationTakes) {
  using K = tk::Key;
  struct Press {
    K key;
    tk::Modifiers held;
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
    std::string taken;  // what the operation reported
    std::size_t left;   // key presses left for the text box
  };
  enum class Op { PlainEnter, EnterWithoutShift, Mention, ArrowUp, Escape };
  // Turns what an operation reported into one string, so one table can cover operations with
  // different result types. The pieces of a mention result end in a blank, except escape, which is
  // why "accept " is expected with one.
  auto run = [](Op op, tk::InputState& in) -> std::string {
    switch (op) {
      case Op::PlainEnter: return chat::take_plain_enter(in) ? "enter" : "";
      case Op::EnterWithoutShift: {
        const auto r = chat::take_enter_without_shift(in);
        return std::string(r.enter ? "enter" : "") + (r.escape ? "escape" : "");
      }
      case Op::Mention: {
        const auto r = chat::mention_keys(in);
        return std::string(r.up ? "up " : "") + (r.down ? "down " : "") + (r.accept ? "accept " : "") +
               (r.escape ? "escape" : "");
      }
      case Op::ArrowUp: return chat::consume_arrow_up(in) ? "up" : "";
      case Op::Escape: return chat::consume_escape(in) ? "escape" : "";
    }
    return {};
  };
  // Operations differ in the modifiers they tolerate: Ctrl+Enter saves an edit but picks no
  // mention, and Shift+Enter is the reverse in the pane. They also differ in how much they take:
  // plain Enter leaves a second Enter behind, while both ArrowUp presses go.
  const struct {
    Op op;
    Case c;
  } cases[] = {
      {Op::PlainEnter, {"plain Enter, the first only", {{K::Enter, {}}, {K::Enter, {}}}, "enter", 1}},
      {Op::PlainEnter, {"Shift+Enter stays", {{K::Enter, {.shift = true}}}, "", 1}},
      {Op::PlainEnter, {"Ctrl+Enter stays", {{K::Enter, {.ctrl = true}}}, "", 1}},
      {Op::PlainEnter, {"Alt+Enter stays", {{K::Enter, {.alt = true}}}, "", 1}},
      {Op::EnterWithoutShift, {"Ctrl+Enter saves", {{K::Enter, {.ctrl = true}}}, "enter", 0}},
      {Op::EnterWithoutShift, {"Shift+Enter does not", {{K::Enter, {.shift = true}}}, "", 1}},
      {Op::EnterWithoutShift,
       {"Escape with Shift", {{K::Escape, {.shift = true}}, {K::Escape, {}}}, "escape", 0}},
      {Op::Mention,
       {"all four",
        {{K::ArrowUp, {}}, {K::ArrowDown, {}}, {K::Tab, {}}, {K::Escape, {}}},
        "up down accept escape",
        0}},
      {Op::Mention, {"Enter first, Tab left", {{K::Tab, {}}, {K::Enter, {}}}, "accept ", 1}},
      {Op::Mention, {"Ctrl+Enter is left", {{K::Enter, {.ctrl = true}}}, "", 1}},
      {Op::Mention, {"Shift+Tab accepts", {{K::Tab, {.shift = true}}}, "accept ", 0}},
      {Op::ArrowUp, {"every ArrowUp", {{K::ArrowUp, {}}, {K::ArrowUp, {.shift = true}}}, "up", 0}},
      {Op::ArrowUp, {"not with the command key", {{K::ArrowUp, {.command = true}}}, "", 1}},
      {Op::Escape, {"Escape", {{K::Escape, {.alt = true}}}, "escape", 0}},
  };
  screentest::Frames f;
  for (const auto& [op, c] : cases) {
    SCOPED_TRACE(c.name);
    // The keys as one frame's events: the window hands them over a keystroke per frame, but
    // the helpers must not depend on it.
    std::vector<tk::Event> events;
    for (const auto& p : c.presses) events.push_back(tk::ev::Key{p.key, std::nullopt, true, false, p.held});
    std::string taken;
    std::size_t left = 0;
    f.one_frame_ui([&](tk::Ui& ui) {
      // The frame's own events are replaced, so the operation sees just the case's keys. Presses
      // it does not take must stay in the list; left counts them, and as it adds up inside the
      // callback, the callback has to run once per case.
      ui.input().events() = events;
      taken = run(op, ui.input());
      for (const auto& e : ui.input().events()) left += std::holds_alternative<tk::ev::Key>(e) ? 1 : 0;
    });
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(left, c.left);
  }
}

}  // namespace
