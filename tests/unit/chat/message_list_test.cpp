// The message list in headless frames: what it shows above and between messages, which rows it
// lays out, and the requests and scrolling it hands back.
#include "chat/message_list.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>

#include "chat/message_time.hpp"
#include "i18n/ui_language.hpp"
#include "tests/support/screen_harness.hpp"
#include "toolkit/scroll_area.hpp"

namespace {

using namespace std::chrono;

const bool kZoneSet = [] {
  ::setenv("TZ", "XYZ-3", 1);
  ::tzset();
  return true;
}();

constexpr std::int64_t kChannel = 40;
constexpr std::int64_t kMe = 1;
// 2026-03-05 00:00 in the zone three hours east of UTC.
constexpr std::int64_t kDayStart = 1'772'658'000'000;

class MessageListTest : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    app = &signed_in_app(kMe);
    args.channel_id = kChannel;
    args.me = app->me;
    row = [this](app::ChatApp& a, tk::Ui& ui, const chat::RowArgs& r) {
      drawn[r.message.id] = ui.cursor().y;
      continuations[r.message.id] = r.continuation;
      ++layouts;
      return chat::stand_in_message_row(a, ui, r);
    };
  }

  void draw(tk::Ui& ui) {
    drawn.clear();
    tk::ScrollArea(tk::Id("msgs", kChannel))
        .auto_shrink(false)
        .stick_to_bottom(true)
        .show(ui, [&](tk::Ui& inner) { chat::message_list(*app, inner, args, requests, row); });
  }
  // The requests are those of the whole step, as the pane applies each frame's.
  void frame() {
    requests.clear();
    frames.frame_ui([&](tk::Ui& ui) { draw(ui); });
  }
  bool click(const ui::WidgetKey& key) {
    requests.clear();
    return frames.click(key, [&](tk::Ui& ui) { draw(ui); });
  }

  // n messages of alternating authors, a minute apart, from the day's start.
  std::vector<svc::Message> conversation(int n) {
    std::vector<svc::Message> list;
    for (int i = 1; i <= n; ++i) {
      auto m = message(i, kChannel, 2 + i % 2);
      m.created = kDayStart + i * 60'000;
      list.push_back(m);
    }
    return list;
  }

  float text_y(const std::string& text) {
    const auto t = frames.record().text(text);
    return t ? t->rect.center().y : -1.0f;
  }

  app::ChatApp* app = nullptr;
  chat::MessageListArgs args;
  std::vector<chat::PaneRequest> requests;
  chat::RowDrawer row;
  std::map<std::int64_t, float> drawn;
  std::map<std::int64_t, bool> continuations;
  int layouts = 0;
};

TEST_F(MessageListTest, NeverLoadedShowsOnlyTheSpinner) {
  frame();
  EXPECT_TRUE(frames.record().texts().empty());
  EXPECT_FALSE(frames.record().all<tk::PathShape>().empty());
  EXPECT_TRUE(drawn.empty());
  // Loaded with nothing in it: the channel's opening header and nothing else.
  args.channel = channel(kChannel);
  app->messages[kChannel] = {};
  frame();
  EXPECT_TRUE(frames.record().text("Welcome to #c40"));
  EXPECT_TRUE(frames.record().text("This is the start of the #c40 channel."));
  EXPECT_EQ(frames.record().texts().size(), 2u);
}

TEST_F(MessageListTest, DirectConversationOpensWithThePartner) {
  auto partner = user(5, "Dana");
  partner.handle = "dana5";
  args.dm_partner = partner;
  app->messages[kChannel] = {};
  frame();
  EXPECT_TRUE(frames.record().text("Dana"));
  EXPECT_TRUE(frames.record().text("This is the beginning of your direct messages with @dana5."));
}

TEST_F(MessageListTest, OlderRowAsksForThePageOnceLoading) {
  app->messages[kChannel] = conversation(3);
  app->has_older[kChannel] = true;
  frame();
  ASSERT_TRUE(click(ui::WidgetKey("older", kChannel)));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<chat::pane_request::LoadOlder>(requests[0]));
  app->older_loading.insert(kChannel);
  frame();
  EXPECT_TRUE(frames.record().text("Loading…"));
  EXPECT_FALSE(frames.record().text("Load older messages"));
}

TEST_F(MessageListTest, DayDividersAndBlocks) {
  struct Case {
    const char* name;
    std::int64_t gap_ms;
    bool second_continues;
    int dividers;
  };
  // The first message sits at 23:59 so that a gap of two minutes crosses midnight.
  const std::int64_t late = kDayStart + (23 * 60 + 59) * 60'000;
  const Case cases[] = {
      {"just inside a block", 419'999, true, 1},
      {"just outside", 420'000, false, 1},
      {"earlier time counts as inside", -5'000, true, 1},
      {"over midnight", 120'000, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = message(1, kChannel, 2), b = message(2, kChannel, 2);
    a.created = c.gap_ms == 120'000 ? late : kDayStart + 3'600'000;
    b.created = a.created + c.gap_ms;
    app->messages[kChannel] = {a, b};
    frame();
    EXPECT_EQ(continuations[2], c.second_continues);
    EXPECT_FALSE(continuations[1]);
    const auto with_day = frames.record().texts_containing("2026");
    EXPECT_EQ(static_cast<int>(with_day.size()), c.dividers);
  }
}

TEST_F(MessageListTest, BlockRulesBesidesTime) {
  struct Case {
    const char* name;
    std::function<void(svc::Message&, svc::Message&)> change;
  } cases[] = {
      {"another author", [](svc::Message&, svc::Message& b) { b.author_id = 3; }},
      {"a reply", [](svc::Message&, svc::Message& b) { b.reply = svc::Reply{}; }},
      {"after a system row", [](svc::Message& a, svc::Message&) { a.kind = "join"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = message(1, kChannel, 2), b = message(2, kChannel, 2);
    a.created = b.created = kDayStart + 3'600'000;
    c.change(a, b);
    EXPECT_FALSE(chat::continues_block(&a, b));
  }
  auto a = message(1, kChannel, 2);
  a.kind = "default";
  EXPECT_TRUE(chat::continues_block(&a, a));
  EXPECT_FALSE(chat::continues_block(nullptr, a));
  auto low = a, high = a;
  low.created = std::numeric_limits<std::int64_t>::min();
  high.created = std::numeric_limits<std::int64_t>::max();
  EXPECT_FALSE(chat::continues_block(&low, high));
  EXPECT_TRUE(chat::continues_block(&high, low));
}

TEST_F(MessageListTest, NewDividerSkipsMyOwnMessage) {
  auto list = conversation(3);
  list[0].id = 100;
  list[1].id = 101;
  list[1].author_id = kMe;
  list[2].id = 102;
  app->messages[kChannel] = list;
  app->unread_marker[kChannel] = 100;
  frame();
  const float new_y = text_y("NEW");
  ASSERT_GT(new_y, 0);
  EXPECT_GT(new_y, drawn[101]);
  EXPECT_LT(new_y, drawn[102]);
  EXPECT_EQ(frames.record().texts_containing("NEW").size(), 1u);
  // The message after the divider opens its own block.
  EXPECT_FALSE(continuations[102]);
}

TEST_F(MessageListTest, SystemRowsShowTheirText) {
  auto joined = message(1, kChannel, 5);
  joined.kind = "join";
  joined.created = kDayStart + (21 * 60 + 5) * 60'000;
  auto other = message(2, kChannel, 6);
  other.kind = "pinned a message";
  other.created = joined.created;
  app->users[5] = user(5, "Avi");
  app->messages[kChannel] = {joined, other};
  frame();
  EXPECT_TRUE(frames.record().text("→"));
  EXPECT_TRUE(frames.record().text("Avi"));
  EXPECT_TRUE(frames.record().text("joined the group."));
  EXPECT_TRUE(frames.record().text("pinned a message"));
  EXPECT_TRUE(frames.record().text("someone"));  // user 6 is not known
  EXPECT_EQ(frames.record().texts_containing("09:05 PM").size(), 2u);
  EXPECT_TRUE(drawn.empty());
  ASSERT_TRUE(click(ui::WidgetKey("sys-who", 1)));
  ASSERT_EQ(requests.size(), 1u);
  const auto* card = std::get_if<chat::pane_request::UserCard>(&requests[0]);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->user_id, 5);

  i18n::set_ui_hebrew(true);
  frame();
  EXPECT_EQ(frames.record().texts_containing("21:05").size(), 2u);
}

TEST_F(MessageListTest, FarRowsAreSkippedOnceMeasured) {
  app->messages[kChannel] = conversation(300);
  app->messages[kChannel][5].attachments.push_back(svc::Attachment{});
  app->editing = std::pair(std::int64_t{7}, std::string("m7"));
  app->scroll_to_bottom = true;
  frame();
  frame();
  frame();
  // Far above the view only the row with an attachment and the one being edited are laid out.
  const float view_top = 0, view_bottom = 760;
  for (const auto& [id, y] : drawn) {
    if (id == 6 || id == 7) continue;
    SCOPED_TRACE(id);
    EXPECT_GT(y, view_top - chat::kSkipMargin - chat::kStandInRowHeight);
    EXPECT_LT(y, view_bottom + chat::kSkipMargin);
  }
  EXPECT_TRUE(drawn.contains(6));
  EXPECT_TRUE(drawn.contains(7));
  EXPECT_TRUE(drawn.contains(300));
  EXPECT_LT(drawn.size(), 60u);
}

// The shipped rows keep the laid-out text of what is in view only: the first frame lays out every
// row to learn its height, the next lets go of the text of those far from the view, and a row
// scrolled back into view is laid out again at the height it had.
TEST_F(MessageListTest, TextOfRowsFarFromTheViewIsLetGo) {
  app->messages[kChannel] = conversation(300);
  row = chat::default_row_drawer();
  app->scroll_to_bottom = true;
  frame();
  const float far_height = app->row_heights.at(3).height;
  frame();
  frame();
  const auto laid_out = [&](std::int64_t id) {
    const auto it = app->rich_text_cache.find(id);
    return it != app->rich_text_cache.end() && it->second.layout != nullptr;
  };
  EXPECT_TRUE(laid_out(300));
  EXPECT_FALSE(laid_out(3));
  EXPECT_LT(
      std::ranges::count_if(app->messages[kChannel], [&](const svc::Message& m) { return laid_out(m.id); }),
      60);

  app->jump_target = 3;
  frame();
  frame();
  EXPECT_TRUE(laid_out(3));
  EXPECT_FALSE(laid_out(300));
  EXPECT_FLOAT_EQ(app->row_heights.at(3).height, far_height);
}

// Once a frame has walked the whole list, later frames jump over the far rows by their recorded
// places; the rows they do lay out must land where a full walk puts them, also after a change
// far from the view that arrives as a live event, and after a row that is laid out every frame
// grows.
TEST_F(MessageListTest, RowsJumpedOverKeepTheirPlaces) {
  app->messages[kChannel] = conversation(300);
  app->messages[kChannel][4].attachments.push_back(svc::Attachment{});  // message 5
  float grown = 0.0f;
  row = [this, &grown](app::ChatApp& a, tk::Ui& ui, const chat::RowArgs& r) {
    drawn[r.message.id] = ui.cursor().y;
    ++layouts;
    const tk::Rect rect = chat::stand_in_message_row(a, ui, r);
    if (r.message.id == 5) ui.add_space(grown);
    return rect;
  };
  app->jump_target = 150;
  frame();
  frame();
  layouts = 0;
  frame();
  ASSERT_TRUE(drawn.contains(150));
  EXPECT_LT(layouts, 80);  // rows near the view and the one with an attachment
  EXPECT_TRUE(drawn.contains(5));
  const float at = drawn[150];
  // A full walk from scratch agrees.
  app->list_plans.clear();
  frame();
  EXPECT_EQ(drawn[150], at);

  // Message 50 deleted far above the view: what follows moves up by its height, and by what 51
  // loses when it joins the block of 49 (same author, two minutes apart).
  const float h50 = app->row_heights.at(50).height;
  frame();
  app->handle_live_event({{"t", "message_delete"}, {"channel", kChannel}, {"id", 50}}, true);
  frame();
  EXPECT_FLOAT_EQ(drawn[150], at - h50 - (chat::kStandInRowHeight - chat::kStandInContinuationHeight));
  const float after_delete = drawn[150];

  // The row with the attachment grows: the rows below follow in the same frame.
  grown = 30.0f;
  frame();
  EXPECT_FLOAT_EQ(drawn[150], after_delete + 30.0f);
  frame();
  EXPECT_FLOAT_EQ(drawn[150], after_delete + 30.0f);
  app->list_plans.clear();
  frame();
  EXPECT_FLOAT_EQ(drawn[150], after_delete + 30.0f);
}

TEST_F(MessageListTest, WidthOrLanguageChangeLaysEveryRowOutOnce) {
  app->messages[kChannel] = conversation(300);
  app->scroll_to_bottom = true;
  frame();
  frame();
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"narrower",
       [&] {
         frames.set_screen({900, 760});
       }},
      {"Hebrew", [&] { i18n::set_ui_hebrew(true); }},
      {"English again", [&] { i18n::set_ui_hebrew(false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame();
    layouts = 0;
    frame();
    const int at_rest = layouts;
    EXPECT_LT(at_rest, 100);
    c.change();
    layouts = 0;
    frame();
    // Every row once in the frame of the change; then the frames that settle it, as at rest.
    EXPECT_GE(layouts, 300);
    EXPECT_LE(layouts, 300 + at_rest);
    layouts = 0;
    frame();
    EXPECT_LE(layouts, at_rest + 2);
  }
}

TEST_F(MessageListTest, FarJumpScrollsToTheRowAndFlashesIt) {
  app->messages[kChannel] = conversation(300);
  app->scroll_to_bottom = true;
  frame();
  frame();
  ASSERT_FALSE(drawn.contains(100));
  app->jump_target = 100;
  frame();
  EXPECT_TRUE(drawn.contains(100));
  EXPECT_FALSE(app->jump_target);
  ASSERT_TRUE(app->jump_flash);
  EXPECT_EQ(app->jump_flash->first, 100);
  frame();
  ASSERT_TRUE(drawn.contains(100));
  EXPECT_NEAR(drawn[100] + chat::kStandInRowHeight / 2, 380.0f, 30.0f);
}

TEST_F(MessageListTest, RowHashFollowsWhatDecidesTheHeight) {
  auto m = message(1, kChannel);
  m.reactions.push_back(svc::Reaction{"👍", {2}});
  const auto base = chat::row_hash(m, false, 600, false);
  struct Case {
    const char* name;
    std::function<std::uint64_t()> hash;
    bool same;
  } cases[] = {
      {"same", [&] { return chat::row_hash(m, false, 600, false); }, true},
      {"width fraction dropped", [&] { return chat::row_hash(m, false, 600.7f, false); }, true},
      {"wider", [&] { return chat::row_hash(m, false, 601, false); }, false},
      {"continuation", [&] { return chat::row_hash(m, true, 600, false); }, false},
      {"Hebrew", [&] { return chat::row_hash(m, false, 600, true); }, false},
      {"same length text",
       [&] {
         auto n = m;
         n.content = "xy";
         return chat::row_hash(n, false, 600, false);
       },
       true},
      {"edited",
       [&] {
         auto n = m;
         n.edited = 5;
         return chat::row_hash(n, false, 600, false);
       },
       false},
      {"another reaction count",
       [&] {
         auto n = m;
         n.reactions[0].users.push_back(3);
         return chat::row_hash(n, false, 600, false);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.hash() == base, c.same);
  }
  EXPECT_EQ(chat::row_hash(m, false, std::numeric_limits<float>::quiet_NaN(), false),
            chat::row_hash(m, false, 0, false));
}

TEST_F(MessageListTest, HugeAndOddMessagesDoNotStall) {
  auto big = message(1, kChannel);
  big.content = std::string(100 * 1024, 'a');
  auto reply = message(2, kChannel);
  reply.reply = svc::Reply{};
  auto odd = message(3, kChannel);
  odd.kind = "some-future-kind";
  odd.created = std::numeric_limits<std::int64_t>::max();
  app->messages[kChannel] = {big, reply, odd};
  frame();
  EXPECT_TRUE(drawn.contains(1));
  EXPECT_TRUE(frames.record().text("some-future-kind"));
  EXPECT_TRUE(frames.record().text("Thursday, January 1, 1970"));
}

}  // namespace
