// The conversation pane in headless frames: its header variants, typing notice, call area, drop
// overlay, and what it does with the requests of the list.
#include "chat/conversation_pane.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "app/settings.hpp"
#include "service/base_url.hpp"
#include "tests/support/screen_harness.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace pr = chat::pane_request;

constexpr std::int64_t kMe = 1;
constexpr std::int64_t kDmId = 70;
constexpr std::int64_t kChannelId = 80;
const tk::Rect kPane({300, 0}, {1120, 760});

class PaneTest : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    app = &signed_in_app(kMe);
    app->steady_now = [this] { return now; };
    auto dana = user(5, "Dana");
    dana.handle = "dana5";
    dana.online = true;
    app->users[5] = dana;
    app->dms.push_back(dm(kDmId, {kMe, 5}));
    auto general = channel(kChannelId);
    general.name = "general";
    app->servers.push_back(group(9, {general}));
    parts.composer = chat::stand_in_composer;
    parts.row = [this](app::ChatApp& a, tk::Ui& ui, const chat::RowArgs& r) {
      // Recorded only when a row is drawn; with an empty list the field keeps its 0.
      list_clip_bottom = ui.clip_rect().max.y;
      for (auto& q : queued) r.requests.push_back(q);
      // Emptied by the first row drawn, so several rows in a frame do not hand over the same
      // requests again.
      queued.clear();
      return chat::stand_in_message_row(a, ui, r);
    };
  }

  void draw(tk::Ui& ui) { chat::conversation_pane(*app, ui, kPane, shown, parts); }
  tk::FrameOutput& frame() {
    return frames.frame_ui([&](tk::Ui& ui) { draw(ui); });
  }
  bool click(const ui::WidgetKey& key) {
    return frames.click(key, [&](tk::Ui& ui) { draw(ui); });
  }
  // Requests handed to the pane as if a row of this conversation had asked.
  void apply(std::vector<chat::PaneRequest> requests) {
    chat::apply_pane_requests(*app, frames.ctx(), shown, std::move(requests));
  }
  // Each entry reads "method path body", with "none" in place of a missing body.
  std::vector<std::string> api_actions() {
    std::vector<std::string> out;
    for (const auto& s : workers->named("api_action"))
      out.push_back(s.args[0] + " " + s.args[1] + " " + s.args[2]);
    return out;
  }

  app::ChatApp* app = nullptr;
  chat::PaneParts parts;
  std::int64_t shown = kDmId;
  Clock::time_point now = Clock::time_point{} + std::chrono::hours(100);
  std::vector<chat::PaneRequest> queued;
  float list_clip_bottom = 0;
};

TEST_F(PaneTest, HeaderVariants) {
  auto long_topic = app->servers[0].channels[0];
  long_topic.id = 81;
  long_topic.topic = std::string(400, 't');
  app->servers[0].channels.push_back(long_topic);
  // A direct conversation with no partner, which the header then titles with my own name.
  app->dms.push_back(dm(71, {kMe}));
  struct Case {
    const char* name;
    std::int64_t id;
    std::vector<std::string> shown;
    std::string hint;
  } cases[] = {
      {"direct", kDmId, {"Dana", "@dana5", "Call"}, "Message @Dana"},
      {"direct with only me", 71, {"me", "@me", "Call"}, "Message @me"},
      {"channel", kChannelId, {"general"}, "Message #general"},
      {"unknown", 999, {}, "Message"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shown = c.id;
    app->messages[c.id] = {};
    frame();
    for (const auto& t : c.shown) EXPECT_TRUE(frames.record().text(t)) << t;
    EXPECT_TRUE(frames.record().text(c.hint));
    // The title is a button only in direct conversations, and the members toggle exists only in
    // channels. The unknown id gets neither.
    EXPECT_EQ(frames.rect_of(ui::WidgetKey("dm-title")).has_value(), c.id == kDmId || c.id == 71);
    EXPECT_EQ(frames.rect_of(ui::WidgetKey("members-toggle")).has_value(), c.id == kChannelId);
  }
  // A long topic is cut before the members toggle.
  shown = 81;
  app->messages[81] = {};
  frame();
  // Searched by a fragment, because the shortened topic no longer equals the 400 letters that were
  // set.
  const auto topic = frames.record().texts_containing("ttt");
  ASSERT_EQ(topic.size(), 1u);
  EXPECT_LT(topic[0].rect.max.x, frames.rect_of(ui::WidgetKey("members-toggle"))->min.x);
}

TEST_F(PaneTest, PartnerTitleOpensTheirCard) {
  app->messages[kDmId] = {};
  frame();
  ASSERT_TRUE(click(ui::WidgetKey("dm-title")));
  ASSERT_TRUE(app->popup);
  const auto* card = app->popup->as<ui::Popup::UserCard>();
  ASSERT_TRUE(card);
  EXPECT_EQ(card->user_id, 5);
  // The card opens at a fixed place in the header, (310, 49) for this pane, and not where the
  // mouse was pressed.
  EXPECT_EQ(app->popup->anchor_x, kPane.min.x + 10);
  EXPECT_EQ(app->popup->anchor_y, kPane.min.y + 26 + 23);
}

TEST_F(PaneTest, MembersToggleWritesTheSetting) {
  shown = kChannelId;
  app->messages[kChannelId] = {};
  app->show_members = false;
  frame();
  ASSERT_TRUE(click(ui::WidgetKey("members-toggle")));
  EXPECT_TRUE(app->show_members);
  // The setting is stored with the click itself, not when the program closes.
  EXPECT_EQ(app::read_setting("members"), "1");
  EXPECT_TRUE(frames.settled());
  ASSERT_TRUE(click(ui::WidgetKey("members-toggle")));
  EXPECT_FALSE(app->show_members);
  EXPECT_EQ(app::read_setting("members"), "0");
}

TEST_F(PaneTest, TypingLine) {
  // Up to three names are listed, with "is" for one and "are" for more. From the fourth on, the
  // names give way to a general phrase.
  EXPECT_EQ(chat::typing_text({}), "");
  EXPECT_EQ(chat::typing_text({"Dana"}), "Dana is typing…");
  EXPECT_EQ(chat::typing_text({"Dana", "Avi"}), "Dana, Avi are typing…");
  EXPECT_EQ(chat::typing_text({"Dana", "Avi", "Noa"}), "Dana, Avi, Noa are typing…");
  EXPECT_EQ(chat::typing_text({"Dana", "Avi", "Noa", "Tal"}), "Several people are typing…");

  app->messages[kDmId] = {};
  // The inner map goes from user id to the time the notice runs out. User 6 is past that time and
  // must not count, or the line would name two people and say "are".
  app->typing[kDmId][5] = now + std::chrono::seconds(6);
  app->typing[kDmId][6] = now - std::chrono::seconds(1);  // already over
  const auto& out = frame();
  const auto line = frames.record().text("Dana is typing…");
  ASSERT_TRUE(line);
  const float composer_top = kPane.max.y - chat::kStandInComposerHeight;
  EXPECT_NEAR(line->rect.center().y, composer_top - 11, 1.0f);
  EXPECT_EQ(list_clip_bottom, 0.0f);  // no rows yet
  ASSERT_TRUE(out.repaint_after);
  // The pane asks to be drawn again by the time the notice ends; without that the line would stay
  // until some other input came.
  EXPECT_LE(*out.repaint_after, 6.0);

  now += std::chrono::seconds(7);
  frame();
  EXPECT_TRUE(frames.record().texts_containing("typing").empty());
}

TEST_F(PaneTest, ListEndsAboveTheTypingBandWithNobodyTyping) {
  app->messages[kDmId] = {message(1, kDmId, 5)};
  frame();
  // The band is kept free even when nobody types, so the list does not jump when the typing line
  // appears.
  EXPECT_EQ(list_clip_bottom, kPane.max.y - chat::kStandInComposerHeight - chat::kTypingBand);
}

TEST_F(PaneTest, CallAreaAndLeaveButton) {
  for (const float available : {0.f, 150.f, 200.f, 300.f, 500.f, 1000.f}) {
    SCOPED_TRACE(available);
    // The minimum holds even when less room is available, down to 0, so the call area can be
    // taller than the space offered.
    EXPECT_GE(chat::call_area_height(available), chat::kMinCallArea);
  }
  EXPECT_EQ(chat::call_area_height(300), 220);
  EXPECT_EQ(chat::call_area_height(1000), 600);

  app->messages[kDmId] = {};
  frame();
  EXPECT_TRUE(frames.rect_of(ui::WidgetKey("dm-call")));
  EXPECT_FALSE(app->call_window_rect);

  app->call_session = calls::CallSession{};
  app->call_session->channel_id = kDmId;
  // A pane of only 300 points, low enough for the minimum height to decide the size of the call
  // area.
  frames.set_screen({1120, 300});
  const tk::Rect short_pane({300, 0}, {1120, 300});
  frames.frame_ui([&](tk::Ui& ui) { chat::conversation_pane(*app, ui, short_pane, shown, parts); });
  ASSERT_TRUE(app->call_window_rect);
  EXPECT_EQ(app->call_window_rect->top, 53);
  EXPECT_EQ(app->call_window_rect->bottom - app->call_window_rect->top, chat::kMinCallArea);
  // One point inside the pane's left edge at 300.
  EXPECT_EQ(app->call_window_rect->left, 301);
  EXPECT_TRUE(frames.record().text("Connecting…"));
  EXPECT_TRUE(frames.rect_of(ui::WidgetKey("call-leave")));
  // While this conversation's call is on, the leave button takes the place of the call button.
  EXPECT_FALSE(frames.rect_of(ui::WidgetKey("dm-call")));
}

TEST_F(PaneTest, CallButtonJoinsTheConversationsCall) {
  app->messages[kDmId] = {};
  frame();
  ASSERT_TRUE(click(ui::WidgetKey("dm-call")));
  ASSERT_TRUE(app->call_session);
  EXPECT_EQ(app->call_session->channel_id, kDmId);
}

TEST_F(PaneTest, InviteLinks) {
  const std::string base = "http://127.0.0.1:8123";
  // A link must start with the given base or the built-in one, letter for letter: a leading blank,
  // "HTTP" and port 81234 all fail. Slashes at the end are dropped first, and what remains must be
  // a non-empty run of letters and digits, so "ab-cd" and "abc?x=1" are refused.
  struct Case {
    std::string link;
    std::optional<std::string> code;
  } cases[] = {
      {base + "/invite/Ab3dE9//", "Ab3dE9"},
      {base + "/invite/Ab3dE9", "Ab3dE9"},
      {std::string(svc::kBuiltInBaseUrl) + "/invite/xyz1", "xyz1"},
      {base + "/invite/", std::nullopt},
      {base + "/invite//", std::nullopt},
      {base + "/invite/ab-cd", std::nullopt},
      {base + "/invite/abc?x=1", std::nullopt},
      {" " + base + "/invite/abc", std::nullopt},
      {"HTTP://127.0.0.1:8123/invite/abc", std::nullopt},
      {"http://127.0.0.1:81234/invite/abc", std::nullopt},
      {"https://example.com/invite/abc", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(chat::invite_code_from_link(c.link, base), c.code);
  }
}

TEST_F(PaneTest, LinksGoToThePreviewOrTheBrowser) {
  const std::string invite = std::string(svc::kBuiltInBaseUrl) + "/invite/Q1w2E3";
  // The requests are applied inside a frame because the address to open is read from that frame's
  // platform output.
  const auto& out = frames.one_frame_ui([&](tk::Ui& ui) {
    chat::apply_pane_requests(*app, ui.ctx(), shown,
                              {pr::OpenLink{invite}, pr::OpenLink{"https://example.com/invite/zz"}});
  });
  const auto previews = workers->named("invite_preview");
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_EQ(previews[0].args[0], "Q1w2E3");
  ASSERT_TRUE(out.platform_output.open_url);
  // The path looks like an invitation, but the host is neither base, so the link goes to the
  // browser.
  EXPECT_EQ(out.platform_output.open_url->url, "https://example.com/invite/zz");
  EXPECT_TRUE(out.platform_output.open_url->new_tab);
}

TEST_F(PaneTest, EditsAndDeletes) {
  auto m = message(3, kDmId, kMe);
  m.content = "hello";
  app->messages[kDmId] = {m};
  // The text is trimmed and then compared with the message. "  hello\n" becomes "hello", so the
  // edit closes without a request, whereas a text of blanks is a change and goes out as empty
  // content.
  struct Case {
    const char* name;
    std::string edit_text;
    std::vector<std::string> sent;
  } cases[] = {
      {"unchanged after trimming", "  hello\n", {}},
      {"changed", " hello there ", {R"(PATCH /api/messages/3 {"content":"hello there"})"}},
      {"emptied", "   ", {R"(PATCH /api/messages/3 {"content":""})"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    workers->spawns.clear();
    // Cleared so that the check below shows the focus coming back from the edit to the composer.
    app->composer_focus = false;
    apply({pr::Edit{m}});
    ASSERT_TRUE(app->editing);
    EXPECT_EQ(app->editing->second, "hello");
    EXPECT_TRUE(app->edit_focus);
    app->editing->second = c.edit_text;
    apply({pr::SaveEdit{}});
    EXPECT_FALSE(app->editing);
    EXPECT_TRUE(app->composer_focus);
    EXPECT_EQ(api_actions(), c.sent);
  }
  // Requests in one batch are applied in order: the edit opens and is closed again.
  apply({pr::Edit{m}, pr::CancelEdit{}});
  EXPECT_FALSE(app->editing);

  workers->spawns.clear();
  // With true as the second value the message is deleted at once. With false only a dialog opens.
  apply({pr::Delete{3, true}});
  EXPECT_EQ(api_actions(), std::vector<std::string>{"DELETE /api/messages/3 none"});
  EXPECT_FALSE(app->dialog);
  apply({pr::Delete{3, false}});
  // Still the one request from before; the second deletion waits in the dialog's action until it
  // is confirmed.
  EXPECT_EQ(api_actions().size(), 1u);
  ASSERT_TRUE(app->dialog);
  const auto* confirm = std::get_if<ui::Dialog::Confirm>(&app->dialog->kind);
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->title, "Delete message for everyone?");
  EXPECT_EQ(confirm->button, "Delete for everyone");
  const auto* action = std::get_if<ui::ConfirmAction::DeleteMessage>(&confirm->action.kind);
  ASSERT_TRUE(action);
  EXPECT_EQ(action->message, 3);
}

TEST_F(PaneTest, JumpsRepliesAndPopups) {
  auto m = message(3, kDmId, 5);
  app->messages[kDmId] = {m};
  apply({pr::JumpTo{3}});
  EXPECT_EQ(app->jump_target, 3);
  // Message 2 is not among the loaded ones, so the user gets a notice and the list has nothing to
  // jump to.
  apply({pr::JumpTo{2}});
  ASSERT_TRUE(app->flash);
  EXPECT_EQ(app->flash->text, "That message is further up — load older messages to see it");

  apply({pr::Reply{m}, pr::RevealSpoiler{3}, pr::ReactPicker{3, {10, 20}}});
  ASSERT_TRUE(app->reply_to);
  EXPECT_EQ(app->reply_to->id, 3);
  EXPECT_TRUE(app->composer_focus);
  EXPECT_TRUE(app->revealed_spoilers.contains(3));
  ASSERT_TRUE(app->popup && app->popup->as<ui::Popup::EmojiPicker>());
  EXPECT_EQ(app->popup->as<ui::Popup::EmojiPicker>()->message_id, 3);
  // There is one popup at a time, so the menu replaces the emoji picker opened above. The picture
  // viewer is a dialog and can be open beside it.
  apply({pr::MessageMenu{m, {1, 2}}, pr::ViewPicture{"/files/a.png", "a.png"}});
  ASSERT_TRUE(app->popup->as<ui::Popup::MessageMenu>());
  const auto* viewer = std::get_if<ui::Dialog::PictureViewer>(&app->dialog->kind);
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->title, "a.png");
}

TEST_F(PaneTest, RowRequestsAreAppliedAfterTheList) {
  app->messages[kDmId] = {message(1, kDmId, 5), message(2, kDmId, 5)};
  // Marks the conversation as having an older page to fetch.
  app->has_older[kDmId] = true;
  // Two rows can ask for older messages in the same frame, hence the repeated request.
  queued = {pr::React{"👍", 1, true}, pr::LoadOlder{}, pr::LoadOlder{}};
  frame();
  const auto reactions = workers->named("api_call");
  ASSERT_EQ(reactions.size(), 1u);
  EXPECT_EQ(reactions[0].args[0], "PUT");
  // The older page is asked for once, before the oldest loaded message.
  const auto pages = workers->named("load_messages");
  // The first request enters the conversation in older_loading, and the second finds it there and
  // starts nothing.
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].args[0].find("before=1"), std::string::npos) << pages[0].args[0];
  EXPECT_TRUE(app->older_loading.contains(kDmId));
}

TEST_F(PaneTest, DroppedFilesAreUploadedAndDraggingShowsTheOverlay) {
  app->messages[kDmId] = {};
  frames.hover_files({tk::HoveredFile{}});
  frame();
  EXPECT_TRUE(frames.record().text("Drop files to upload"));
  frames.hover_files({});
  const auto file = root_ / "notes.txt";
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before the drop is handled.
  std::ofstream(file) << "x";
  frames.drop_files({tk::DroppedFile{file.string(), "notes.txt", {}}});
  frame();
  // The overlay follows the hovering files alone; a drop with none left hovering does not show it.
  EXPECT_FALSE(frames.record().text("Drop files to upload"));
  ASSERT_EQ(app->pending_uploads.size(), 1u);
  EXPECT_EQ(app->pending_uploads[0].name, "notes.txt");
}

}  // namespace
