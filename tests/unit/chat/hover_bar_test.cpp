// The message hover bar in headless frames, drawn by the shipped pane and rows: which actions
// it shows for whom, its width and place, what its clicks do, and when it stays or goes.
#include "chat/hover_bar.hpp"

#include <gtest/gtest.h>

#include "chat/composer.hpp"

#include "chat/conversation_pane.hpp"
#include "dialogs/menus.hpp"
#include "tests/support/screen_harness.hpp"

namespace {

constexpr std::int64_t kMe = 1;
constexpr std::int64_t kOther = 5;
constexpr std::int64_t kDmId = 70;
constexpr std::int64_t kChannelId = 80;
// The pane begins at x = 300, so a pointer at {10, 10} lies outside it and its rows. The last test
// uses that point for a pointer that has left.
const tk::Rect kPane({300, 0}, {1120, 760});
// shown_actions() walks this list, so its results come in this order whatever order the buttons
// are drawn in. Expected lists have to keep the order too, or the vectors compare unequal.
const std::vector<std::string> kAllActions = {"react", "reply", "edit", "copy", "delete"};

class HoverBarTest : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    app = &signed_in_app(kMe);
    app->users[kOther] = user(kOther, "Dana");
    app->dms.push_back(dm(kDmId, {kMe, kOther}));
    auto group9 = group(9, {channel(kChannelId)});
    // The owner is neither kMe nor kOther, so the signed-in user starts as a plain member. Tests
    // that need rights in the group set the owner or the admins themselves.
    group9.owner_id = 50;
    app->servers.push_back(group9);
  }

  void draw(tk::Ui& ui) { chat::conversation_pane(*app, ui, kPane, shown); }
  tk::FrameOutput& frame() {
    return frames.frame_ui([&](tk::Ui& ui) { draw(ui); });
  }
  bool click(const ui::WidgetKey& key) {
    return frames.click(key, [&](tk::Ui& ui) { draw(ui); });
  }
  // Shows the message alone in its conversation with the pointer resting on its row.
  tk::Rect hover(const svc::Message& m) {
    shown = m.channel_id;
    app->messages[shown] = {m};
    // The first frame gives the row a place to aim at, and the frames after the move let the bar
    // react. The returned rectangle is from before the move. If the row was not drawn, the failure
    // is recorded and an empty rectangle comes back.
    frame();
    const auto row = frames.rect_of(ui::WidgetKey("msg", m.id));
    EXPECT_TRUE(row);
    if (!row) return {};
    frames.move(row->center());
    frame();
    frame();
    return *row;
  }
  // Judges by the rectangles of the drawn buttons, so it needs a frame after the latest change; an
  // action without a button is left out.
  std::vector<std::string> shown_actions(std::int64_t id) const {
    std::vector<std::string> out;
    for (const auto& a : kAllActions)
      if (frames.rect_of(ui::WidgetKey("acts", id, a))) out.push_back(a);
    return out;
  }
  std::vector<std::string> api_actions() {
    std::vector<std::string> out;
    for (const auto& s : workers->named("api_action")) out.push_back(s.args[0] + " " + s.args[1]);
    return out;
  }
  svc::Message with_text(std::int64_t id, std::int64_t channel_id, std::int64_t author, std::string text) {
    auto m = message(id, channel_id, author);
    m.content = std::move(text);
    // An empty text gets one attachment, which makes a files-only message. The bar is expected to
    // offer no copy for it.
    if (m.content.empty()) m.attachments.push_back({"f1", "text/plain", "notes.txt", 12, "/files/f1"});
    return m;
  }

  app::ChatApp* app = nullptr;
  std::int64_t shown = kDmId;
};

// Copy depends on there being text, edit on authorship, and delete on authorship or on owning or
// administering the group. The table crosses these, so a broken rule shows up under the name of
// its case.
TEST_F(HoverBarTest, ActionsFollowTheRights) {
  enum class Role { Member, Owner, Admin };
  struct Case {
    const char* name;
    std::int64_t channel;
    std::int64_t author;
    std::string content;
    Role role;
    std::vector<std::string> actions;
    // Thirty per button plus two at either end: three buttons give 3 * 30 + 4 = 94, and five give
    // 154.
    float width;
  } cases[] = {
      {"someone else's, direct, with text",
       kDmId,
       kOther,
       "hi",
       Role::Member,
       {"react", "reply", "copy"},
       94},
      {"someone else's, direct, files only", kDmId, kOther, "", Role::Member, {"react", "reply"}, 64},
      {"mine, with text", kDmId, kMe, "hi", Role::Member, kAllActions, 154},
      {"mine, files only", kDmId, kMe, "", Role::Member, {"react", "reply", "edit", "delete"}, 124},
      {"someone else's in a group", kChannelId, kOther, "hi", Role::Member, {"react", "reply", "copy"}, 94},
      {"someone else's, my group",
       kChannelId,
       kOther,
       "hi",
       Role::Owner,
       {"react", "reply", "copy", "delete"},
       124},
      {"someone else's, I am an admin",
       kChannelId,
       kOther,
       "hi",
       Role::Admin,
       {"react", "reply", "copy", "delete"},
       124},
      {"someone else's files only, I am an admin",
       kChannelId,
       kOther,
       "",
       Role::Admin,
       {"react", "reply", "delete"},
       94},
      {"mine in a group I run", kChannelId, kMe, "hi", Role::Owner, kAllActions, 154},
  };
  // Ids count up, with 101 for the first case, so the widget keys of one case never match those of
  // another.
  std::int64_t id = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Owner and admins are both written for each case, because the group outlives the loop step
    // and a role granted earlier would carry over.
    app->servers[0].owner_id = c.role == Role::Owner ? kMe : 50;
    app->servers[0].admins =
        c.role == Role::Admin ? std::vector<std::int64_t>{kMe} : std::vector<std::int64_t>{};
    const auto m = with_text(++id, c.channel, c.author, c.content);
    const tk::Rect row = hover(m);
    EXPECT_EQ(shown_actions(m.id), c.actions);
    ASSERT_TRUE(app->acts_bar_prev);
    EXPECT_EQ(app->acts_bar_prev->first, m.id);
    const tk::Rect bar = app->acts_bar_prev->second;
    EXPECT_FLOAT_EQ(bar.width(), c.width);
    EXPECT_FLOAT_EQ(bar.height(), 34);
    // The bar is set in 14 from the row's right edge and starts 16 above its top; being 34 high,
    // it covers the row's upper 18.
    EXPECT_FLOAT_EQ(bar.max.x, row.max.x - 14);
    EXPECT_FLOAT_EQ(bar.min.y, row.min.y - 16);
    // The buttons sit side by side from the bar's left edge.
    const auto first = frames.rect_of(ui::WidgetKey("acts", m.id, c.actions.front()));
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(first->min.x, bar.min.x + 2);
    EXPECT_FLOAT_EQ(first->width(), 30);
  }
}

TEST_F(HoverBarTest, TheMenuOffersWhatTheBarOffers) {
  // One rights rule for both: someone else's message in a group I only belong to, then run.
  auto m = with_text(7, kChannelId, kOther, "hi");
  // Calls the rights function and the bar's action list directly, with no frame drawn. The group's
  // owner stays 50, so the admin list alone decides whether removal is allowed.
  for (const bool admin : {false, true}) {
    SCOPED_TRACE(admin);
    app->servers[0].admins = admin ? std::vector<std::int64_t>{kMe} : std::vector<std::int64_t>{};
    const auto may = dialogs::message_rights(*app, m);
    EXPECT_FALSE(may.edit);
    EXPECT_TRUE(may.copy);
    EXPECT_EQ(may.remove, admin);
    std::vector<std::string> names;
    for (const auto& a : chat::bar_actions(*app, m)) names.emplace_back(a.id);
    const std::vector<std::string> expected =
        admin ? std::vector<std::string>{"react", "reply", "copy", "delete"}
              : std::vector<std::string>{"react", "reply", "copy"};
    EXPECT_EQ(names, expected);
  }
  // Signed out nothing beyond copying is allowed.
  app->me.reset();
  // The message is by kMe, the id that was signed in until now, so authorship by itself must not
  // grant editing or removal.
  const auto may = dialogs::message_rights(*app, with_text(8, kDmId, kMe, "hi"));
  EXPECT_FALSE(may.edit);
  EXPECT_FALSE(may.remove);
}

TEST_F(HoverBarTest, ClicksBecomeTheirRequests) {
  const auto mine = with_text(3, kDmId, kMe, "hello");
  struct Case {
    const char* action;
    bool shift;
    std::function<void(const tk::Rect& cell)> check;
  } cases[] = {
      {"react", false,
       [&](const tk::Rect& cell) {
         ASSERT_TRUE(app->popup);
         const auto* picker = app->popup->as<ui::Popup::EmojiPicker>();
         ASSERT_TRUE(picker);
         EXPECT_EQ(picker->message_id, 3);
         EXPECT_FLOAT_EQ(app->popup->anchor_x, cell.min.x);
         EXPECT_FLOAT_EQ(app->popup->anchor_y, cell.max.y);
       }},
      {"reply", false,
       [&](const tk::Rect&) {
         ASSERT_TRUE(app->reply_to);
         EXPECT_EQ(app->reply_to->id, 3);
         EXPECT_TRUE(frames.ctx().memory().has_focus(chat::composer_edit_id()))
             << "the composer has the focus";
       }},
      {"edit", false,
       [&](const tk::Rect&) {
         EXPECT_EQ(app->editing, (std::pair<std::int64_t, std::string>{3, "hello"}));
         EXPECT_TRUE(frames.ctx().memory().has_focus(ui::WidgetKey("msg-edit").id()))
             << "the edit box has it";
       }},
      {"copy", false,
       [&](const tk::Rect&) {
         EXPECT_EQ(frames.output().platform_output.copied_text, "hello");
         ASSERT_TRUE(app->flash);
         EXPECT_EQ(app->flash->text, "Message copied");
       }},
      {"delete", false,
       [&](const tk::Rect&) {
         // Without Shift the click has to ask first: no request yet, and the dialog holds the
         // question. With Shift the next case expects the request and no dialog.
         EXPECT_TRUE(api_actions().empty());
         ASSERT_TRUE(app->dialog);
         const auto* confirm = std::get_if<ui::Dialog::Confirm>(&app->dialog->kind);
         ASSERT_TRUE(confirm);
         EXPECT_EQ(confirm->button, "Delete for everyone");
       }},
      {"delete", true,
       [&](const tk::Rect&) {
         EXPECT_EQ(api_actions(), std::vector<std::string>{"DELETE /api/messages/3"});
         EXPECT_FALSE(app->dialog);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + (c.shift ? " with Shift" : ""));
    // The cases share one app, so the state that the checks look at is cleared first; otherwise a
    // check could pass on an earlier case's result.
    app->popup.reset();
    app->dialog.reset();
    app->reply_to.reset();
    app->editing.reset();
    app->flash.reset();
    app->composer_focus = app->edit_focus = false;
    workers->spawns.clear();
    hover(mine);
    const ui::WidgetKey key("acts", std::int64_t{3}, c.action);
    const auto cell = frames.rect_of(key);
    ASSERT_TRUE(cell);
    frames.hold(tk::Modifiers{.shift = c.shift});
    EXPECT_TRUE(click(key));
    frames.hold({});
    // An ASSERT inside a check returns from that lambda alone, so the loop still goes on to the
    // next case.
    c.check(*cell);
  }
}

TEST_F(HoverBarTest, ThePointerOnAButtonShowsTheHandAndItsLabel) {
  hover(with_text(3, kDmId, kMe, "hello"));
  ASSERT_TRUE(frames.hover(ui::WidgetKey("acts", std::int64_t{3}, "delete"), [&](tk::Ui& ui) { draw(ui); }));
  frame();  // the bar's layer answers the pointer from the frame after it moved there
  EXPECT_EQ(frames.cursor(), tk::CursorIcon::PointingHand);
  // The tooltip comes after the toolkit's delay.
  for (int i = 0; i < 60 && !frames.record().text("Delete for everyone"); ++i) frame();
  // The loop gives up after 60 frames, so a tooltip that never appears fails here instead of
  // hanging the test.
  EXPECT_TRUE(frames.record().text("Delete for everyone"));
}

// A popup about this message holds the bar with the pointer gone; a popup about something else
// hides it even under the pointer, and so does editing.
TEST_F(HoverBarTest, StaysWhileItsMenuOrPickerIsOpenAndNeverWhileEditing) {
  const auto m = with_text(3, kDmId, kMe, "hello");
  struct Case {
    const char* name;
    std::optional<ui::Popup> popup;
    std::optional<std::pair<std::int64_t, std::string>> editing;
    bool pointer_on_row;
    bool bar;
  } cases[] = {
      {"nothing open, pointer away", std::nullopt, std::nullopt, false, false},
      {"its message menu", ui::Popup{ui::Popup::MessageMenu{m}, 0, 0}, std::nullopt, false, true},
      {"the picker reacting to it", ui::Popup{ui::Popup::EmojiPicker{3}, 0, 0}, std::nullopt, false, true},
      {"the picker for another message", ui::Popup{ui::Popup::EmojiPicker{4}, 0, 0}, std::nullopt, true,
       false},
      {"the composer's picker", ui::Popup{ui::Popup::EmojiPicker{std::nullopt}, 0, 0}, std::nullopt, true,
       false},
      {"a user card", ui::Popup{ui::Popup::UserCard{kOther}, 0, 0}, std::nullopt, true, false},
      {"hovered while being edited", std::nullopt, std::pair<std::int64_t, std::string>{3, "hello"}, true,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app->popup.reset();
    app->editing.reset();
    // Runs with the popup and the edit cleared so that the bar comes up first. The case is then
    // laid over it, which tests whether a visible bar stays or goes.
    const tk::Rect row = hover(m);
    app->popup = c.popup;
    app->editing = c.editing;
    frames.move(c.pointer_on_row ? row.center() : tk::Vec2{10, 10});
    frame();
    frame();
    EXPECT_EQ(app->acts_bar_prev.has_value(), c.bar);
    EXPECT_EQ(frames.rect_of(ui::WidgetKey("acts", std::int64_t{3}, "react")).has_value(), c.bar);
  }
}

}  // namespace
