// The composer in headless frames, drawn by the conversation pane as the program draws it: what
// Enter and the buttons send, uploads, the reply bar, ArrowUp and Escape, the typing notice, the
// box's height and the draft limit.
#include "chat/composer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "bidi_edit/bidi_display.hpp"
#include "chat/conversation_pane.hpp"
#include "tests/support/screen_harness.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr std::int64_t kMe = 1;
constexpr std::int64_t kDmId = 70;
constexpr std::int64_t kChannelId = 80;
const tk::Rect kPane({300, 0}, {1120, 760});

class ComposerTest : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    app = &signed_in_app(kMe);
    // Reads `now` at each call, so a test moves the time by changing the field.
    app->steady_now = [this] { return now; };
    app->users[kMe] = user(kMe, "me");
    app->users[5] = user(5, "Dana");
    app->dms.push_back(dm(kDmId, {kMe, 5}));
    auto general = channel(kChannelId);
    general.name = "general";
    auto g = group(9, {general});
    g.members = {kMe, 5};
    app->servers.push_back(g);
    app->open_channel = kChannelId;
    app->messages[kChannelId] = {};
    app->messages[kDmId] = {};
    // Only the rows are replaced. parts.composer keeps its default, through which the pane draws
    // the composer under test.
    parts.row = chat::stand_in_message_row;
  }

  // Reads `shown` on each draw, so changing that field switches the conversation from the next
  // frame on.
  void draw(tk::Ui& ui) { chat::conversation_pane(*app, ui, kPane, shown, parts); }
  tk::FrameOutput& frame() {
    return frames.frame_ui([&](tk::Ui& ui) { draw(ui); });
  }
  // Hides the base class's click, which takes an app and draws the whole window. A test that needs
  // that one has to write ScreenTest::click.
  bool click(const ui::WidgetKey& key) {
    return frames.click(key, [&](tk::Ui& ui) { draw(ui); });
  }
  // The text box takes the focus, as after opening a conversation, with the cursor at the
  // draft's end (or at `cursor`).
  void focus(std::optional<std::size_t> cursor = std::nullopt) {
    // The first frame grants the focus request; only then is the cursor stored, and the second
    // frame picks it up from the text box's memory.
    app->composer_focus = true;
    frame();
    // The offsets include the end of the text, so their number less one is the character count:
    // "hi" has offsets 0, 1 and 2, and the cursor goes to 2.
    put_cursor(cursor.value_or(bidi::char_offsets(app->draft).size() - 1));
    frame();
    // A fatal assertion leaves only this helper; the calling test goes on running.
    ASSERT_TRUE(frames.ctx().memory().has_focus(chat::composer_edit_id()));
  }
  // The index counts characters, not bytes, which matters for Hebrew drafts. A box that has no
  // stored state yet starts from an empty one.
  void put_cursor(std::size_t index) {
    auto& states = frames.ctx().text_edit_memory();
    auto state = tk::TextEditState::load(states, chat::composer_edit_id()).value_or(tk::TextEditState{});
    state.cursor = tk::CursorRange::one(tk::CCursor{index, false});
    state.store(states, chat::composer_edit_id());
  }
  // Empty when the box has no stored state or its state holds no cursor.
  std::optional<std::size_t> cursor() {
    const auto* s = frames.ctx().text_edit_memory().find(chat::composer_edit_id());
    if (!s || !s->cursor) return std::nullopt;
    return s->cursor->primary.index;
  }
  void press(tk::Key key, tk::Modifiers held = {}) {
    // The modifiers must be held before the key is queued, and are released after the frame so
    // that they do not leak into the next press.
    frames.hold(held);
    frames.key(key);
    frame();
    frames.hold({});
  }
  // The sends started, each as "channel|text|body".
  std::vector<std::string> sends() {
    std::vector<std::string> out;
    for (const auto& s : workers->named("send_message"))
      out.push_back(s.args[0] + "|" + s.args[1] + "|" + s.args[2]);
    return out;
  }
  // The attachment is what a send takes along: its id ends up in the body's "attachments". The
  // upload's own id only names the tile.
  static app::PendingUpload finished(std::uint64_t id, std::string attachment_id) {
    auto u = upload(id, "notes.pdf");
    u.uploaded = svc::Attachment{std::move(attachment_id), "application/pdf", "notes.pdf", 10, "/f"};
    u.progress = 1;
    return u;
  }
  // Has an error and no attachment, so it neither holds up a send nor contributes to one.
  static app::PendingUpload failed(std::uint64_t id) {
    auto u = upload(id, "broken.bin");
    u.error = "too big";
    return u;
  }

  app::ChatApp* app = nullptr;
  chat::PaneParts parts;
  // The conversation that is drawn and sent to. It is separate from app->open_channel, so a test
  // that switches conversations sets both.
  std::int64_t shown = kChannelId;
  // Stands still unless a test adds to it, which makes the typing intervals exact.
  Clock::time_point now = Clock::time_point{} + std::chrono::hours(100);
};

TEST_F(ComposerTest, EnterSendsOnlyWithoutModifiersAndShiftEnterBreaksTheLine) {
  struct Case {
    const char* name;
    std::string draft;
    tk::Modifiers held;
    std::vector<std::string> sent;
    std::string draft_after;
  };
  // The body is compared as raw text, so the order of the keys counts. They stand in alphabetical
  // order, as nlohmann::json writes them by default.
  const std::string body = R"({"attachments":[],"content":"hi there","reply_to":null})";
  // The text is trimmed for sending: "  hi there \n" goes out as "hi there". A draft of blanks
  // alone sends nothing and is left untouched. With a modifier held, Enter reaches the text box
  // and adds its line feed at the cursor, which focus() has put at the end.
  const Case cases[] = {
      {"plain Enter", "  hi there \n", {}, {"80|hi there|" + body}, ""},
      {"Shift+Enter", "hi", {.shift = true}, {}, "hi\n"},
      {"Ctrl+Enter", "hi", {.ctrl = true}, {}, "hi\n"},
      {"Alt+Enter", "hi", {.alt = true}, {}, "hi\n"},
      // An empty draft swallows Enter: no line feed appears.
      {"empty draft", "", {}, {}, ""},
      {"only blanks", "   ", {}, {}, "   "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so the sends of the case before must go first.
    workers->spawns.clear();
    app->draft = c.draft;
    focus();
    press(tk::Key::Enter, c.held);
    EXPECT_EQ(sends(), c.sent);
    EXPECT_EQ(app->draft, c.draft_after);
    app->draft.clear();
  }
}

TEST_F(ComposerTest, WhatASendTakesAlong) {
  struct Case {
    const char* name;
    std::string draft;
    std::vector<app::PendingUpload> uploads;
    bool reply;
    std::vector<std::string> sent;
    std::optional<std::string> flash;
  };
  auto running = upload(3, "big.iso");
  running.progress = 0.4f;
  // A send needs text or at least one finished upload. A failed upload is merely left out of the
  // body, while a single running one stops the whole send, even with text and another file ready.
  // In the first case the text is empty, hence the two bars in a row.
  const Case cases[] = {
      {"blanks and a finished upload",
       "   ",
       {finished(1, "a1")},
       false,
       {R"(80||{"attachments":["a1"],"content":"","reply_to":null})"},
       std::nullopt},
      {"a reply with two files",
       "look",
       {finished(1, "a1"), finished(2, "a2")},
       true,
       {R"(80|look|{"attachments":["a1","a2"],"content":"look","reply_to":33})"},
       std::nullopt},
      {"a failed file stays behind",
       "look",
       {failed(4), finished(1, "a1")},
       false,
       {R"(80|look|{"attachments":["a1"],"content":"look","reply_to":null})"},
       std::nullopt},
      {"a running upload waits",
       "look",
       {finished(1, "a1"), running},
       true,
       {},
       "Wait for the files to finish uploading"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    workers->spawns.clear();
    app->flash.reset();
    app->draft = c.draft;
    app->pending_uploads = c.uploads;
    app->reply_to.reset();
    if (c.reply) app->reply_to = message(33, kChannelId, 5);
    // The marker and the scroll flag are set to the opposite of what a send leaves, so that both
    // outcomes below can be told apart.
    app->unread_marker[kChannelId] = 12;
    app->scroll_to_bottom = false;
    focus();
    // The composer alone, so that the list does not take the scroll request in the same frame.
    frames.key(tk::Key::Enter);
    frames.frame_ui([&](tk::Ui& ui) { chat::composer(*app, ui, kPane, shown, "Message", app->me); });
    EXPECT_EQ(sends(), c.sent);
    // Compared as optionals, so a missing flash is not confused with one whose text is empty.
    EXPECT_EQ(app->flash ? std::optional(app->flash->text) : std::nullopt, c.flash);
    if (c.sent.empty()) {
      // Nothing changes while waiting.
      EXPECT_EQ(app->draft, c.draft);
      EXPECT_EQ(app->pending_uploads.size(), c.uploads.size());
      EXPECT_EQ(app->reply_to.has_value(), c.reply);
      EXPECT_TRUE(app->unread_marker.contains(kChannelId));
      EXPECT_FALSE(app->scroll_to_bottom);
    } else {
      EXPECT_EQ(app->draft, "");
      // Holds for the failed file too: it is missing from the message, yet its tile goes with the
      // others.
      EXPECT_TRUE(app->pending_uploads.empty());
      EXPECT_FALSE(app->reply_to);
      EXPECT_FALSE(app->unread_marker.contains(kChannelId));
      EXPECT_TRUE(app->scroll_to_bottom);
    }
  }
}

TEST_F(ComposerTest, RemovingTheRunningUploadLetsTheSendGoWithoutTheFailedOne) {
  auto running = upload(3, "big.iso");
  app->pending_uploads = {running, failed(4)};
  app->draft = "see the file";
  focus();
  // The remove button is keyed by the upload's own id, so removing 3 cannot touch the failed
  // upload 4.
  ASSERT_TRUE(frames.rect_of(ui::WidgetKey("pend-x", 3)));
  EXPECT_TRUE(frames.record().text("0%"));
  EXPECT_TRUE(frames.record().text("failed"));
  // Still blocked: upload 3 is running, and the failed one beside it makes no difference.
  press(tk::Key::Enter);
  EXPECT_TRUE(sends().empty());
  ASSERT_TRUE(click(ui::WidgetKey("pend-x", 3)));
  ASSERT_EQ(app->pending_uploads.size(), 1u);
  EXPECT_EQ(app->pending_uploads[0].id, 4u);
  // The click took the focus away; the send button sends as well.
  ASSERT_TRUE(click(ui::WidgetKey("send")));
  EXPECT_EQ(sends(), (std::vector<std::string>{
                         R"(80|see the file|{"attachments":[],"content":"see the file","reply_to":null})"}));
  EXPECT_TRUE(app->pending_uploads.empty());
  // Sending with the button hands the focus back to the box, so typing can go on without another
  // click.
  EXPECT_TRUE(frames.ctx().memory().has_focus(chat::composer_edit_id()));
}

TEST_F(ComposerTest, UploadTileTexts) {
  struct Case {
    const char* name;
    app::PendingUpload upload;
    std::string text;
  };
  // Built on a finished upload, because a running or failed one shows its percentage or "failed"
  // in place of the size.
  auto sized = [](std::uint64_t size) {
    auto u = finished(1, "a");
    u.size = size;
    return u;
  };
  auto at = [](float progress) {
    auto u = upload(1, "x");
    u.progress = progress;
    return u;
  };
  // The units are powers of 1024: 1843 / 1024 is 1.8 and shows as 2 KB, 1572864 / 1048576 is
  // exactly 1.5, and 1000 stays below the first step. The progress is rounded, not cut: 42.6 gives
  // 43%.
  const Case cases[] = {
      {"1,843 bytes", sized(1843), "2 KB"},
      {"1,572,864 bytes", sized(1572864), "1.5 MB"},
      {"1,000 bytes", sized(1000), "1000 bytes"},
      {"running", at(0.426f), "43%"},
      {"failed", failed(1), "failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chat::upload_status_text(c.upload), c.text);
    app->pending_uploads = {c.upload};
    const auto& out = frame();
    EXPECT_TRUE(frames.record().text(c.text));
    // Only a running upload moves its bar, a repaint every 100 ms.
    EXPECT_EQ(out.repaint_after.has_value() && *out.repaint_after <= 0.1, chat::upload_running(c.upload));
  }
}

TEST_F(ComposerTest, ArrowUpInAnEmptyDraftEditsMyNewestPlainMessage) {
  auto mine = [](std::int64_t id, std::string content, std::string kind = "") {
    auto m = message(id, kChannelId, kMe);
    m.content = std::move(content);
    m.kind = std::move(kind);
    return m;
  };
  struct Case {
    const char* name;
    std::string draft;
    std::vector<svc::Message> messages;
    std::optional<std::int64_t> edited;
  };
  // A message qualifies when it is mine, has text, and has the kind "" or "default". In the first
  // list 6 wins as the last of these; in the second 5 is empty and 4 is a "join" row, so the
  // search goes back to 2.
  const Case cases[] = {
      {"newest plain one",
       "",
       {mine(1, "older"), mine(2, "mine"), message(3, kChannelId, 5), mine(4, "joined", "join"), mine(5, ""),
        mine(6, "x", "default")},
       6},
      {"skips system rows and empty ones", "", {mine(2, "mine"), mine(4, "joined", "join"), mine(5, "")}, 2},
      {"none of mine", "", {message(3, kChannelId, 5)}, std::nullopt},
      {"a draft moves the cursor instead", "one\ntwo", {mine(2, "mine")}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, or an edit begun by the previous one would still be there when none
    // is expected.
    app->editing.reset();
    app->edit_focus = false;
    app->messages[kChannelId] = c.messages;
    app->draft = c.draft;
    focus();
    press(tk::Key::ArrowUp);
    if (c.edited) {
      ASSERT_TRUE(app->editing);
      EXPECT_EQ(app->editing->first, *c.edited);
      EXPECT_TRUE(app->edit_focus);
    } else {
      EXPECT_FALSE(app->editing);
    }
    if (!c.draft.empty()) {
      // The cursor starts at 7, the end of "one\ntwo". One line up in the same column is index 3,
      // just before the line feed.
      EXPECT_EQ(cursor(), 3u);  // up to the first line
    }
  }
}

TEST_F(ComposerTest, EscapeDropsTheReplyOnlyWhileTheBoxHasFocus) {
  app->reply_to = message(33, kChannelId, 5);
  frame();
  EXPECT_TRUE(frames.record().text("Replying to "));
  EXPECT_TRUE(frames.record().text("Dana"));
  press(tk::Key::Escape);  // not focused
  EXPECT_TRUE(app->reply_to);
  focus();
  press(tk::Key::Escape);
  EXPECT_FALSE(app->reply_to);
  frame();
  EXPECT_FALSE(frames.record().text("Replying to "));

  // Set again for the second way of dropping a reply, the button in the bar.
  app->reply_to = message(33, kChannelId, 5);
  frame();
  ASSERT_TRUE(click(ui::WidgetKey("reply-cancel")));
  EXPECT_FALSE(app->reply_to);
}

TEST_F(ComposerTest, DraftAndReplyStayAcrossConversationsAndGoToTheOneInView) {
  // Draft and reply belong to the app and not to a conversation, so switching leaves them alone.
  // The first field of the send comes from the conversation drawn at that moment, here 70.
  app->draft = "for Dana";
  app->reply_to = message(33, kChannelId, 5);
  focus();
  shown = kDmId;
  app->open_channel = kDmId;
  frame();
  EXPECT_EQ(app->draft, "for Dana");
  EXPECT_TRUE(frames.record().text("Replying to "));
  focus();
  press(tk::Key::Enter);
  EXPECT_EQ(
      sends(),
      (std::vector<std::string>{R"(70|for Dana|{"attachments":[],"content":"for Dana","reply_to":33})"}));
}

TEST_F(ComposerTest, TypingNoticesAreAtLeastFourSecondsApart) {
  // The composer writes its notices to the sending end kept in the app, and the test drains the
  // receiving end after each frame.
  auto [tx, rx] = svc::make_channel<std::string>();
  app->live_commands = tx;
  focus();
  auto sent = [&rx] {
    std::vector<std::string> out;
    while (auto c = rx.try_recv()) out.push_back(*c);
    return out;
  };
  const std::string notice = R"({"channel":80,"t":"typing"})";
  struct Step {
    const char* name;
    std::chrono::milliseconds after;
    std::string typed;
    std::vector<std::string> sent;
  };
  // The waits add up to 0, 1000, 4000, 4001 and 9001 ms. More than 4000 ms must have passed since
  // the last notice sent, so 4000 stays silent and 4001 sends. Letters typed in between do not
  // restart the wait. The last step is late enough but changes no text, so nothing goes out.
  const Step steps[] = {
      {"first letter", {}, "h", {notice}},
      {"soon after", std::chrono::milliseconds(1000), "e", {}},
      {"at four seconds", std::chrono::milliseconds(3000), "l", {}},
      {"past four seconds", std::chrono::milliseconds(1), "l", {notice}},
      {"no change", std::chrono::milliseconds(5000), "", {}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    now += s.after;
    if (!s.typed.empty()) frames.type(s.typed);
    frame();
    EXPECT_EQ(sent(), s.sent);
  }
  // Without a live session the spacing still starts.
  app->live_commands.reset();
  now += std::chrono::seconds(5);
  frames.type("o");
  frame();
  // The time is recorded even though there was nowhere to send the notice.
  EXPECT_EQ(app->last_typing_sent, now);
}

TEST_F(ComposerTest, TheBoxGrowsWithTheTextUpToItsLimit) {
  struct Case {
    const char* name;
    std::string draft;
    float min_text, max_text;
  };
  std::string many;
  for (int i = 0; i < 40; ++i) many += "line\n";
  // Three lines get a range because their height depends on the font's line spacing. Forty lines
  // stop at 168, which is 8 times the 21 of a single line.
  const Case cases[] = {
      {"empty shows the hint", "", 21, 21},
      {"one line", "hello", 21, 21},
      {"three lines", "a\nb\nc", 50, 80},
      {"forty lines stop growing", many, 168, 168},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app->draft = c.draft;
    // The composer returns the y of its top edge. The box is anchored at the bottom of the pane,
    // so a taller text moves this value up.
    float top = 0;
    frames.frame_ui(
        [&](tk::Ui& ui) { top = chat::composer(*app, ui, kPane, kChannelId, "Message #general", app->me); });
    // Solves the box's layout for the text height: what remains between the top edge and the
    // pane's bottom once margin and chrome are taken off.
    const float text = kPane.max.y - chat::kComposerMargin - chat::kComposerChrome - top;
    EXPECT_GE(text, c.min_text);
    EXPECT_LE(text, c.max_text);
    // Relies on the box being the first rectangle the composer paints; a rectangle painted before
    // it would be measured in its place.
    const auto box = frames.record().all<tk::RectShape>().front();
    EXPECT_EQ(box.rect.min.y, top);
    EXPECT_EQ(box.rect.min.x, kPane.min.x + 14);
    EXPECT_EQ(box.rect.max.x, kPane.max.x - 14);
  }
  // With the reply bar and the upload row on top.
  app->draft.clear();
  app->reply_to = message(33, kChannelId, 5);
  app->pending_uploads = {finished(1, "a1")};
  float top = 0;
  frames.frame_ui([&](tk::Ui& ui) { top = chat::composer(*app, ui, kPane, kChannelId, "Message", app->me); });
  // The reply bar adds 34 and the upload row 64 to one text line of 21 and the chrome of 26. That
  // makes 145, so the top is at 760 - 14 - 145 = 601.
  EXPECT_EQ(top, kPane.max.y - 14 - (34 + 64 + 21 + 26));
}

TEST_F(ComposerTest, PastingAMegabyteKeepsTheFirstFourThousandCharacters) {
  focus();
  std::string big;
  while (big.size() < 1'000'000) big += "שלום abc ";
  frames.event(tk::ev::Paste{big});
  frame();
  // The limit counts characters, not bytes. The repeated piece has 9 characters in 13 bytes of
  // UTF-8, so the 4000 characters kept take 5780 bytes.
  EXPECT_EQ(bidi::char_offsets(app->draft).size() - 1, chat::kComposerCharLimit);
  EXPECT_TRUE(big.starts_with(app->draft));
}

TEST_F(ComposerTest, AttachAndEmojiButtons) {
  frame();
  ASSERT_TRUE(click(ui::WidgetKey("attach")));
  const auto picks = workers->named("file_picker");
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].args, (std::vector<std::string>{"0", "0"}));

  // Taken before the click, since the popup must be anchored at the button's top left corner.
  const auto emoji = frames.rect_of(ui::WidgetKey("emoji"));
  ASSERT_TRUE(emoji);
  ASSERT_TRUE(click(ui::WidgetKey("emoji")));
  ASSERT_TRUE(app->popup);
  const auto* picker = app->popup->as<ui::Popup::EmojiPicker>();
  ASSERT_TRUE(picker);
  // No message id means the emoji is meant for the draft. A picker opened to react to a message
  // carries that message's id.
  EXPECT_FALSE(picker->message_id);
  EXPECT_EQ(app->popup->anchor_x, emoji->min.x);
  EXPECT_EQ(app->popup->anchor_y, emoji->min.y);
}

TEST_F(ComposerTest, FocusRequestWaitsForDialogsAndEdits) {
  struct Case {
    const char* name;
    bool dialog, editing, focused;
  };
  const Case cases[] = {
      {"nothing open", false, false, true},
      {"a dialog", true, false, false},
      {"an inline edit", false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The focus won in one case would otherwise still be there in the next and hide a request that
    // was not granted.
    frames.ctx().memory().surrender_focus(chat::composer_edit_id());
    app->dialog.reset();
    app->editing.reset();
    if (c.dialog) app->dialog = ui::Dialog(ui::Dialog::PictureViewer{"/p.png", "p.png"});
    if (c.editing) app->editing = std::pair(std::int64_t{4}, std::string("x"));
    app->composer_focus = true;
    parts.row = chat::stand_in_message_row;
    frame();
    frame();
    EXPECT_EQ(frames.ctx().memory().has_focus(chat::composer_edit_id()), c.focused);
    // The request is used up only when it is granted. Behind a dialog or an edit it stays set and
    // can be met later.
    EXPECT_EQ(app->composer_focus, !c.focused);
  }
}

TEST_F(ComposerTest, TheShippedFrameSendsTypedText) {
  // Through the application's own frame, main window and all.
  app->select_server(9, true, kChannelId);
  workers->spawns.clear();
  run(*app);
  run(*app);
  // The test sets no focus request of its own; opening the channel has to bring the focus.
  ASSERT_TRUE(frames.ctx().memory().has_focus(chat::composer_edit_id()));
  frames.type("hello **world**");
  run(*app);
  frames.key(tk::Key::Enter);
  run(*app);
  EXPECT_EQ(sends(),
            (std::vector<std::string>{
                R"(80|hello **world**|{"attachments":[],"content":"hello **world**","reply_to":null})"}));
}

TEST_F(ComposerTest, AClickedChipLeavesTheTypingToTheComposer) {
  // Through the application's own frame: a reaction chip clicked while the box has the focus.
  auto m = message(10, kChannelId, 5);
  m.content = "shall we meet at noon?";
  m.reactions = {{"👍", {5}}};
  app->messages[kChannelId] = {m};
  app->select_server(9, true, kChannelId);
  workers->spawns.clear();
  run(*app);
  run(*app);
  ASSERT_TRUE(frames.ctx().memory().has_focus(chat::composer_edit_id()));
  ASSERT_TRUE(ScreenTest::click(*app, ui::WidgetKey("react", m.id, "👍")));
  // The one call the chip's click makes. The same count is checked again at the end, after the
  // typing.
  ASSERT_EQ(workers->named("api_call").size(), 1u);

  // The words reach the box as SDL delivers them: each space is a key press and a text.
  for (std::string_view word : {"great", "idea", "thanks"}) {
    if (word != "great") {
      // Both events are needed: a focused button reacts to the key press, the text box to the
      // text.
      frames.key(tk::Key::Space);
      frames.type(" ");
      run(*app);
    }
    frames.type(std::string(word));
    run(*app);
  }
  EXPECT_EQ(app->draft, "great idea thanks");
  frames.key(tk::Key::Enter);
  run(*app);
  // A chip that had kept the keyboard focus would have been pressed again by each Space and by
  // Enter.
  EXPECT_EQ(workers->named("api_call").size(), 1u) << "Space and Enter clicked the chip again";
  EXPECT_EQ(sends(),
            (std::vector<std::string>{
                R"(80|great idea thanks|{"attachments":[],"content":"great idea thanks","reply_to":null})"}));
}

TEST_F(ComposerTest, TintedColoursKeepThePalettesPremultipliedBytes) {
  // The failed tile's border and the drop cover are the palette's own bytes scaled, not
  // multiplied by their alpha a second time.
  struct Case {
    bool dark;
    tk::Color32 failed_border;
    tk::Color32 drop_cover;
  };
  // In a premultiplied colour the alpha has already been applied to red, green and blue. The
  // cover's 217 is 85% of 255 and its 19 stands for about 22 at full strength; multiplying by the
  // alpha once more would leave about 16.
  const Case cases[] = {
      {true, tk::Color32::from_rgba_premultiplied(128, 46, 42, 128),
       tk::Color32::from_rgba_premultiplied(19, 19, 19, 217)},
      {false, tk::Color32::from_rgba_premultiplied(112, 34, 31, 128),
       tk::Color32::from_rgba_premultiplied(209, 209, 207, 217)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dark ? "dark" : "light");
    app->dark_theme = c.dark;
    app->pending_uploads = {failed(4)};
    // The cover is drawn only while files hover, so one frame shows both it and the failed tile's
    // border.
    frames.hover_files({tk::HoveredFile{}});
    frame();
    const auto rects = frames.record().all<tk::RectShape>();
    // Shapes have no key, so a match on the exact colour anywhere in the frame is what counts.
    EXPECT_TRUE(std::ranges::any_of(rects, [&](const tk::RectShape& r) {
      return r.stroke.color == c.failed_border && r.stroke.width == 1.0f;
    }));
    EXPECT_TRUE(std::ranges::any_of(rects, [&](const tk::RectShape& r) { return r.fill == c.drop_cover; }));
  }
}

}  // namespace
