// The message row in headless frames: its height before drawing, background states, reply line,
// header and gutter time, text blocks, attachments and reactions, and the requests its clicks
// append.
#include "chat/message_row.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "chat/message_attachments.hpp"
#include "chat/message_time.hpp"
#include "chat/reactions.hpp"
#include "service/base_url.hpp"
#include "tests/support/screen_harness.hpp"
#include "toolkit/scroll_area.hpp"
#include "ui/input_queries.hpp"

namespace {

// The id of the signed-in account. Other users get ids from 2 upwards, so an author or reaction of
// 2 counts as someone else.
constexpr std::int64_t kMe = 1;
constexpr float kLeft = 0.0f;

class MessageRowTest : public screentest::ScreenTest {
 protected:
  // The harness sets itself up first, since everything below builds on it. User 2 is registered as
  // "ann" because the default message is theirs. The fixture keeps only a pointer to the app. The
  // hover bar slot draws nothing: it records the id of the message it was asked to draw for, so a
  // test can tell whether the row wanted its bar.
  void SetUp() override {
    ScreenTest::SetUp();
    app = &signed_in_app(kMe);
    app->upsert_user(user(2, "ann"));
    msg = message(10, 40, 2);
    slots.pictures = &pictures;
    slots.hover_bar = [this](app::ChatApp&, tk::Ui&, const chat::RowSlotArgs& a) { bar_for = a.message.id; };
  }

  // One drawing pass of the row. `bar_for` is reset first, so a bar from an earlier pass cannot
  // satisfy a later check, and the mention lookup is rebuilt so that users added in the middle of
  // a test are known.
  void draw(tk::Ui& ui) {
    bar_for.reset();
    ui.add_space(top_space);
    const auto mentions = chat::build_mention_lookup(app->users);
    // Taken after the top space is added, so `height` holds only what the row itself moves the
    // cursor by, its top margin included.
    const float before = ui.cursor().y;
    row = chat::message_row(
        *app, ui, chat::RowArgs{kLeft, width, msg, continuation, app->me, mentions, requests}, slots);
    height = ui.cursor().y - before;
  }
  // The requests are those of the whole step, as the pane applies each frame's.
  void frame() {
    requests.clear();
    frames.frame_ui([&](tk::Ui& ui) { draw(ui); });
  }
  // Requests are cleared once, before the click, and not in `draw`, so those of every pass the
  // click needs add up. A test that then finds exactly one request also proves that no other pass
  // repeated it.
  bool click(const ui::WidgetKey& key) {
    requests.clear();
    return frames.click(key, [&](tk::Ui& ui) { draw(ui); });
  }
  // Move, press and release of the secondary button at `at`, a step each.
  void secondary_click(tk::Vec2 at) {
    // Each `frame()` clears the requests, so what is left at the end comes from the release frame
    // alone. A menu requested on the press would be lost, and the tests would fail.
    frames.move(at);
    frame();
    frames.press(tk::PointerButton::Secondary);
    frame();
    frames.release(tk::PointerButton::Secondary);
    frame();
  }
  // Looks for an exact colour among all rectangles of the last frame, wherever they are. It proves
  // something only while no other part of the frame fills with the same colour.
  bool has_fill(tk::Color32 c) const {
    for (const auto& r : frames.record().all<tk::RectShape>())
      if (r.fill == c) return true;
    return false;
  }

  app::ChatApp* app = nullptr;
  svc::Message msg;
  bool continuation = false;
  float top_space = 0.0f;
  float width = 800.0f;
  // The second function is handed the load job and reports that it started, but never runs it.
  // Pictures therefore stay in the loading state, and the error of the first function is never
  // reached.
  images::PictureCache pictures{[](const std::string&, std::uint32_t) -> images::PictureResult {
                                  return std::unexpected("no pictures here");
                                },
                                [](std::function<void()>) { return true; }};  // never loads
  // Holds a plain pointer to the picture cache. A test that swaps in its own cache must keep it
  // alive for as long as it draws.
  chat::RowSlots slots;
  std::vector<chat::PaneRequest> requests;
  std::optional<std::int64_t> bar_for;
  // The rectangle returned by the row. It leaves out the top margin, which only `height` includes.
  tk::Rect row;
  float height = 0.0f;
};

// The suffix goes only when a time stands before it: "09:05 PM" becomes "09:05", while "21:05" and
// a bare "PM" come back whole.
TEST(MessageRowPieces, GutterTimeDropsTheHalfOfDay) {
  const std::pair<const char*, const char*> cases[] = {
      {"09:05 PM", "09:05"}, {"11:59 AM", "11:59"}, {"21:05", "21:05"}, {"", ""}, {"PM", "PM"}};
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(chat::gutter_time(in), out);
  }
}

TEST(MessageRowPieces, ReplyQuoteText) {
  // The attachment label stands in only for an empty text. Each line break becomes one space and
  // runs of spaces are not merged, so the blank line in "a\nb\n\nc" leaves two spaces before the
  // c.
  struct Case {
    const char* name;
    svc::Reply reply;
    const char* text;
  } cases[] = {
      {"files only", {1, 2, "", true, false}, "📎 attachment"},
      {"text with files", {1, 2, "look", true, false}, "look"},
      {"empty without files", {1, 2, "", false, false}, ""},
      {"several lines", {1, 2, "a\nb\n\nc", false, false}, "a b  c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chat::reply_quote_text(c.reply), c.text);
  }
}

TEST(MessageRowPieces, HoverRules) {
  // The bar covers x 100 to 200 and y 0 to 30, and the number paired with it is the message it
  // belongs to. The row under test is message 10, so a bar of 11 is another row's. That bar wins
  // over the row beneath it, but only where the pointer is on the bar itself. An open popup
  // overrules everything else.
  const tk::Rect bar({100, 0}, {200, 30});
  struct Case {
    const char* name;
    chat::HoverInput in;
    bool hovered;
  } cases[] = {
      {"pointer on the row", {false, true, tk::Vec2{50, 50}, std::nullopt}, true},
      {"pointer elsewhere", {false, false, tk::Vec2{50, 50}, std::nullopt}, false},
      {"popup or dialog open", {true, true, tk::Vec2{50, 50}, std::nullopt}, false},
      {"own bar, above the row", {false, false, tk::Vec2{150, 10}, std::pair{std::int64_t{10}, bar}}, true},
      {"own bar, on its edge", {false, false, tk::Vec2{200, 30}, std::pair{std::int64_t{10}, bar}}, true},
      {"another row's bar over this row",
       {false, true, tk::Vec2{150, 10}, std::pair{std::int64_t{11}, bar}},
       false},
      {"on the row beside another's bar",
       {false, true, tk::Vec2{50, 10}, std::pair{std::int64_t{11}, bar}},
       true},
      {"own bar while a popup is open",
       {true, false, tk::Vec2{150, 10}, std::pair{std::int64_t{10}, bar}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chat::row_hovered(c.in, 10), c.hovered);
  }
}

// Both ends of a run count as inside. Position 5 ends the first run and starts the second, and
// gives index 0; position 8 still hits the second, and 9 hits nothing.
TEST(MessageRowPieces, ClickRunUnderThePointer) {
  // Where two runs meet, the earlier one wins.
  const std::vector<richtext::ClickRun> runs{{2, 5, std::string("a")}, {5, 8, std::int64_t{7}}};
  const std::pair<std::size_t, int> cases[] = {{0, -1}, {2, 0}, {4, 0}, {5, 0}, {6, 1}, {8, 1}, {9, -1}};
  for (const auto& [p, which] : cases) {
    SCOPED_TRACE(p);
    const auto* r = chat::click_run_at(runs, p);
    // Subtracting the start of the vector turns the result into an index, which works only because
    // the function returns a pointer into the vector it was given, or null.
    EXPECT_EQ(r ? static_cast<int>(r - runs.data()) : -1, which);
  }
}

// The points fit a level 0.18 up to 0.96 and then a straight fall to 1.6. At 1.28 the share left
// is (1.6 - 1.28) / 0.64 = 0.5, which gives 0.09. From 1.6 on there is no value at all, not a
// zero.
TEST(MessageRowPieces, JumpFlashFades) {
  const std::pair<double, std::optional<double>> cases[] = {
      {0.0, 0.18}, {0.96, 0.18}, {1.28, 0.09}, {1.6, std::nullopt}, {3.0, std::nullopt}};
  for (const auto& [t, k] : cases) {
    SCOPED_TRACE(t);
    const auto got = chat::jump_flash_strength(t);
    // Must stop the test on a mismatch, because the next step dereferences `got` whenever a value
    // is expected.
    ASSERT_EQ(got.has_value(), k.has_value());
    if (k) {
      EXPECT_NEAR(*got, *k, 1e-7);
    }
  }
}

// The unit is chosen before rounding: 1,048,575 is still below a megabyte and rounds up to "1024
// KB". Exact halves go to the even number, so 1.5 KB and 2.5 KB both show "2 KB". Negative sizes
// stay in bytes.
TEST(MessageRowPieces, FileSizes) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 bytes"}, {1, "1 bytes"},         {1023, "1023 bytes"},  {1024, "1 KB"},        {1536, "2 KB"},
      {2560, "2 KB"}, {1'048'575, "1024 KB"}, {1'048'576, "1.0 MB"}, {5'400'000, "5.1 MB"}, {-5, "-5 bytes"},
  };
  for (const auto& [size, text] : cases) {
    SCOPED_TRACE(size);
    EXPECT_EQ(chat::format_file_size(size), text);
  }
}

TEST(MessageRowPieces, PicturesAreImageTypesByteForByte) {
  const std::pair<const char*, bool> cases[] = {{"image/png", true},        {"image/", true},
                                                {"IMAGE/png", false},       {"", false},
                                                {"application/pdf", false}, {"text/image/png", false}};
  for (const auto& [mime, picture] : cases) {
    SCOPED_TRACE(mime);
    svc::Attachment a;
    a.mime = mime;
    // The two tests must be exact opposites for any type, the empty one included. Otherwise an
    // attachment could be drawn both as a picture and as a file card, or not at all.
    EXPECT_EQ(chat::is_image_attachment(a), picture);
    EXPECT_EQ(chat::is_not_image_attachment(a), !picture);
  }
}

TEST_F(MessageRowTest, RowHeights) {
  svc::Attachment picture{"a1", "image/png", "p.png", 10, "/files/p.png"};
  svc::Attachment file{"a2", "application/pdf", "f.pdf", 10, "/files/f.pdf"};
  struct Case {
    const char* name;
    bool continuation;
    std::optional<svc::Reply> reply;
    std::vector<svc::Attachment> attachments;
    std::vector<svc::Reaction> reactions;
    // Each sum lists the parts from top to bottom. The header's 21 is missing in a continuation,
    // and a reply's 22 takes the place of one of the 2s. A loading picture comes to 21 + 2 + 6 +
    // 180 + 8 + 2 = 219.
    float height;  // without the top margin
  } cases[] = {
      {"empty first row", false, std::nullopt, {}, {}, 21 + 2 + 2},
      {"empty continuation", true, std::nullopt, {}, {}, 2 + 2},
      {"reply", false, svc::Reply{5, 2, "x", false, false}, {}, {}, 21 + 22 + 2},
      {"reactions", false, std::nullopt, {}, {svc::Reaction{"👍", {}}}, 21 + 2 + 32 + 2},
      {"loading picture", false, std::nullopt, {picture}, {}, 21 + 2 + 6 + 180 + 8 + 2},
      {"file", false, std::nullopt, {file}, {}, 21 + 2 + 6 + 66 + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With no text, the height comes only from the parts named in the case.
    msg.content.clear();
    continuation = c.continuation;
    msg.reply = c.reply;
    msg.attachments = c.attachments;
    msg.reactions = c.reactions;
    frame();
    EXPECT_FLOAT_EQ(row.height(), c.height);
    // The margin above a first row lies outside the row's rectangle, so it shows only in how far
    // the cursor moved. A continuation has none.
    EXPECT_FLOAT_EQ(height, c.height + (c.continuation ? 0 : chat::kBlockTopMargin));
  }
}

TEST_F(MessageRowTest, SameContentIsLaidOutOnceAndAgainWhenItsShapeChanges) {
  msg.content = "**hello** world";
  frame();
  const auto first = app->rich_text_cache.at(msg.id).layout;
  frame();
  EXPECT_EQ(app->rich_text_cache.at(msg.id).layout, first);
  // The text holds no spoiler, yet the layout must be renewed: the revealed state counts for every
  // message, whatever it contains.
  app->revealed_spoilers.insert(msg.id);
  frame();
  const auto revealed = app->rich_text_cache.at(msg.id).layout;
  EXPECT_NE(revealed, first);
  app->dark_theme = !app->dark_theme;
  frame();
  const auto dark = app->rich_text_cache.at(msg.id).layout;
  EXPECT_NE(dark, revealed);
  // Another width: a line that fits either way keeps its layout, one that wraps is laid out anew.
  width = 700.0f;
  frame();
  EXPECT_EQ(app->rich_text_cache.at(msg.id).layout, dark);
  // A text that fits on one line keeps no parsed form. The 300 letters below have to wrap, and
  // there it is kept for the next change of width.
  EXPECT_FALSE(app->rich_text_cache.at(msg.id).prepared);
  msg.content = std::string(300, 'w');
  frame();
  const auto wrapped = app->rich_text_cache.at(msg.id).layout;
  const auto parsed = app->rich_text_cache.at(msg.id).prepared;
  // Without this, the last comparison could pass with both sides empty.
  ASSERT_TRUE(parsed);
  width = 650.0f;
  frame();
  EXPECT_NE(app->rich_text_cache.at(msg.id).layout, wrapped);
  EXPECT_EQ(app->rich_text_cache.at(msg.id).prepared, parsed);  // wrapped again, not parsed again
}

// The accent fill is the sign of a highlight. A mention of another known user does not bring it,
// and the author's own message never gets it in these cases, even with both "@everyone" and the
// author's own handle in it.
TEST_F(MessageRowTest, MentionHighlight) {
  struct Case {
    const char* name;
    std::int64_t author;
    std::string content;
    std::optional<svc::Reply> reply;
    bool highlighted;
  } cases[] = {
      {"my handle in other case", 2, "hi @ME", std::nullopt, true},
      {"everyone", 2, "@everyone look", std::nullopt, true},
      {"a reply to me", 2, "sure", svc::Reply{3, kMe, "q", false, false}, true},
      {"someone else", 2, "hi @ann", std::nullopt, false},
      {"my own message", kMe, "@everyone and @me", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    msg.author_id = c.author;
    msg.content = c.content;
    msg.reply = c.reply;
    frame();
    EXPECT_EQ(has_fill(frames.palette().accent), c.highlighted);
  }
}

TEST_F(MessageRowTest, HoverTintBarAndGutterTime) {
  continuation = true;
  msg.created = 1'772'658'000'000;
  const auto tint = chat::scaled_color(frames.palette().text, 0.035, 9);
  // The first frame only finds out where the row is. The pointer can then be moved to its centre,
  // and the next frame sees the hover.
  frame();
  frames.move(row.center());
  frame();
  EXPECT_TRUE(has_fill(tint));
  EXPECT_EQ(bar_for, msg.id);
  // Built with the row's own helpers instead of a fixed string, so the expected text follows
  // whatever the formatter gives for this moment. It must not be empty, or searching for it would
  // prove nothing.
  const std::string time = chat::gutter_time(chat::format_message_time(msg.created));
  ASSERT_FALSE(time.empty());
  EXPECT_TRUE(frames.record().text(time).has_value());

  app->popup = ui::Popup{ui::Popup::UserCard{2}};
  frame();
  EXPECT_FALSE(has_fill(tint));
  EXPECT_FALSE(bar_for.has_value());
  EXPECT_FALSE(frames.record().text(time).has_value());

  // The open menu of this message keeps its bar, without the tint.
  app->popup = ui::Popup{ui::Popup::MessageMenu{msg}};
  frame();
  EXPECT_EQ(bar_for, msg.id);
  EXPECT_FALSE(has_fill(tint));
  app->popup = ui::Popup{ui::Popup::EmojiPicker{msg.id}};
  frame();
  EXPECT_EQ(bar_for, msg.id);
  // A picker opened without a message id belongs to no row, so this row's bar goes away.
  app->popup = ui::Popup{ui::Popup::EmojiPicker{std::nullopt}};
  frame();
  EXPECT_FALSE(bar_for.has_value());
}

TEST_F(MessageRowTest, ReplyLines) {
  struct Case {
    const char* name;
    svc::Reply reply;
    const char* shown;
    bool clickable;
  } cases[] = {
      {"deleted", {5, 2, "gone", false, true}, "Original message was deleted", false},
      {"files only", {5, 2, "", true, false}, "📎 attachment", true},
      {"several lines", {5, 2, "one\ntwo", false, false}, "one two", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    msg.reply = c.reply;
    frame();
    EXPECT_TRUE(frames.record().text(c.shown).has_value());
    // A deleted original leaves no widget under this key, so there is nothing to click. In the
    // other cases the jump goes to 5, the id of the quoted message, not to the id of the row's
    // own.
    EXPECT_EQ(frames.rect_of(ui::WidgetKey("reply-line", msg.id)).has_value(), c.clickable);
    if (c.clickable) {
      ASSERT_TRUE(click(ui::WidgetKey("reply-line", msg.id)));
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(std::get<chat::pane_request::JumpTo>(requests[0]).message_id, 5);
    }
  }
}

TEST_F(MessageRowTest, QuoteAndCodeBlocks) {
  const float xc = kLeft + chat::kRowContentLeft, w = chat::row_wrap_width(width);
  // Collects the rectangles in the two block colours, that of a quote's bar and that of a code
  // block's background. Each message below has one block, so exactly one is expected.
  auto block_rects = [&] {
    std::vector<tk::RectShape> out;
    for (const auto& r : frames.record().all<tk::RectShape>())
      if (r.fill == frames.palette().border_strong || r.fill == frames.palette().card) out.push_back(r);
    return out;
  };
  // A right-to-left quote: its bar at the left, its text against the right edge.
  msg.content = "> שלום עולם";
  frame();
  auto rects = block_rects();
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_FLOAT_EQ(rects[0].rect.min.x, xc);
  EXPECT_FLOAT_EQ(rects[0].rect.width(), 3.0f);
  const auto texts = frames.record().texts_containing("ם");
  ASSERT_FALSE(texts.empty());
  EXPECT_NEAR(texts[0].rect.max.x, xc + w, 1.0f);

  // A short code block still gets a background 60 wide; a long one stays inside the column.
  msg.content = "```\na\n```";
  frame();
  rects = block_rects();
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_FLOAT_EQ(rects[0].rect.width(), 60.0f);
  msg.content = "```\n" + std::string(400, 'x') + "\n```";
  frame();
  rects = block_rects();
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_LE(rects[0].rect.width(), w);
  // The 400 letters are wider than the column, so the background has to take nearly all of it. The
  // lower bound catches a block that shrank back to a small width.
  EXPECT_GT(rects[0].rect.width(), w - 40);
}

TEST_F(MessageRowTest, ClicksBecomeRequests) {
  msg.content = "see https://example.com/x ||secret||";
  msg.attachments = {{"a1", "image/png", "p.png", 10, "/files/p.png"},
                     {"a2", "application/pdf", "f.pdf", 2048, "/files/f.pdf"}};
  msg.reactions = {{"👍", {kMe, 2}}, {"🎉", {2}}};
  frame();
  struct Case {
    const char* name;
    ui::WidgetKey key;
    std::function<void(const chat::PaneRequest&)> check;
  } cases[] = {
      {"avatar", ui::WidgetKey("msg-av", msg.id),
       [](const chat::PaneRequest& r) { EXPECT_EQ(std::get<chat::pane_request::UserCard>(r).user_id, 2); }},
      {"name", ui::WidgetKey("msg-name", msg.id),
       [](const chat::PaneRequest& r) { EXPECT_EQ(std::get<chat::pane_request::UserCard>(r).user_id, 2); }},
      {"picture", ui::WidgetKey("img", msg.id, "a1"),
       [](const chat::PaneRequest& r) {
         const auto& v = std::get<chat::pane_request::ViewPicture>(r);
         EXPECT_EQ(v.address, "/files/p.png");
         EXPECT_EQ(v.file_name, "p.png");
       }},
      {"file card", ui::WidgetKey("att", msg.id, 0),
       [](const chat::PaneRequest& r) {
         // A file's link is completed with the base address, while the picture request above
         // passes on its address as the message has it.
         EXPECT_EQ(std::get<chat::pane_request::OpenLink>(r).link, svc::cached_base_url() + "/files/f.pdf");
       }},
      {"my reaction", ui::WidgetKey("react", msg.id, "👍"),
       [](const chat::PaneRequest& r) {
         const auto& v = std::get<chat::pane_request::React>(r);
         EXPECT_EQ(v.emoji, "👍");
         // A click on a chip toggles: the signed-in user is already among the thumbs-up users, so
         // the request removes the reaction. On the other chip it adds one.
         EXPECT_FALSE(v.add);
       }},
      {"someone's reaction", ui::WidgetKey("react", msg.id, "🎉"),
       [](const chat::PaneRequest& r) { EXPECT_TRUE(std::get<chat::pane_request::React>(r).add); }},
      {"add reaction", ui::WidgetKey("react-add", msg.id),
       [this](const chat::PaneRequest& r) {
         const auto& v = std::get<chat::pane_request::ReactPicker>(r);
         EXPECT_EQ(v.message_id, msg.id);
         EXPECT_EQ(v.anchor, frames.rect_of(ui::WidgetKey("react-add", msg.id))->min);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(click(c.key));
    ASSERT_EQ(requests.size(), 1u);
    c.check(requests[0]);
  }

  // A secondary click anywhere on the row opens its menu at the pointer.
  const tk::Vec2 at = row.min + tk::Vec2{400, 2};
  secondary_click(at);
  ASSERT_EQ(requests.size(), 1u);
  const auto& menu = std::get<chat::pane_request::MessageMenu>(requests[0]);
  EXPECT_EQ(menu.message.id, msg.id);
  EXPECT_EQ(menu.anchor, at);
}

// Each of these parts has a widget of its own lying over the row, which could swallow the
// secondary click. The click must give only the row's menu, anchored at the pointer, and not the
// part's own request.
TEST_F(MessageRowTest, ASecondaryClickOnAnyPartOfTheRowOpensItsMenu) {
  struct Case {
    const char* name;
    std::string content;
    ui::WidgetKey key;
  };
  const Case cases[] = {
      {"text with a link", "https://example.com/x", ui::WidgetKey("msg", msg.id, 0)},
      {"text with a mention", "@ann", ui::WidgetKey("msg", msg.id, 0)},
      {"text with a spoiler", "||secret||", ui::WidgetKey("msg", msg.id, 0)},
      {"name", "hi", ui::WidgetKey("msg-name", msg.id)},
      {"avatar", "hi", ui::WidgetKey("msg-av", msg.id)},
      {"picture", "hi", ui::WidgetKey("img", msg.id, "a1")},
      {"file card", "hi", ui::WidgetKey("att", msg.id, 0)},
      {"reaction chip", "hi", ui::WidgetKey("react", msg.id, "👍")},
      {"add-reaction chip", "hi", ui::WidgetKey("react-add", msg.id)},
  };
  msg.attachments = {{"a1", "image/png", "p.png", 10, "/files/p.png"},
                     {"a2", "application/pdf", "f.pdf", 2048, "/files/f.pdf"}};
  msg.reactions = {{"👍", {2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    msg.content = c.content;
    frame();
    // Looked up again for each case, since a new text can move the parts below it.
    const auto part = frames.rect_of(c.key);
    ASSERT_TRUE(part.has_value());
    // Whole points: the toolkit floors the pointer's position.
    const tk::Vec2 at{std::floor(part->center().x), std::floor(part->center().y)};
    secondary_click(at);
    ASSERT_EQ(requests.size(), 1u);
    const auto* menu = std::get_if<chat::pane_request::MessageMenu>(&requests[0]);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->message.id, msg.id);
    EXPECT_EQ(menu->anchor, at);
  }
}

TEST_F(MessageRowTest, SpoilerAndLinkClicks) {
  msg.content = "||secret||";
  frame();
  ASSERT_TRUE(click(ui::WidgetKey("msg", msg.id, 0)));
  ASSERT_EQ(requests.size(), 1u);
  // The click changes nothing by itself; it yields a request with the message's id, the same id
  // that `revealed_spoilers` holds in the layout test above.
  EXPECT_EQ(std::get<chat::pane_request::RevealSpoiler>(requests[0]).message_id, msg.id);
}

TEST_F(MessageRowTest, PictureStates) {
  msg.content.clear();
  msg.attachments = {{"a1", "image/png", "p.png", 10, "/p.png"}};
  // Counts the spinner by the stroke colour of drawn paths, the only trace it leaves in the
  // record.
  auto spinner_paths = [&] {
    int n = 0;
    for (const auto& path : frames.record().all<tk::PathShape>())
      if (path.stroke.color == frames.palette().text_faint) ++n;
    return n;
  };
  frame();  // loading: the box and the spinner
  EXPECT_TRUE(has_fill(frames.palette().card));
  EXPECT_EQ(spinner_paths(), 1);
  const auto box = frames.rect_of(ui::WidgetKey("img", msg.id, "a1"));
  ASSERT_TRUE(box);
  EXPECT_FLOAT_EQ(box->width(), 260.0f);
  EXPECT_FLOAT_EQ(box->height(), 180.0f);

  // No loader could start: the picture has failed and keeps the box without a spinner.
  images::PictureCache failing{
      [](const std::string&, std::uint32_t) -> images::PictureResult { return std::unexpected("broken"); },
      [](std::function<void()>) { return false; }};
  slots.pictures = &failing;
  // The first frame asks the new cache for the picture; the checks read the second, drawn once
  // that request has been answered.
  frame();
  frame();
  EXPECT_TRUE(has_fill(frames.palette().card));
  EXPECT_EQ(spinner_paths(), 0);
  // The same 219 as while loading, so a failed picture does not shift the messages below it.
  EXPECT_FLOAT_EQ(row.height(), 21 + 2 + 6 + 180 + 8 + 2);

  // Loaded through the toolkit's texture upload: shown at its display size, cropped to cover.
  images::PictureCache loading{
      [](const std::string&, std::uint32_t) -> images::PictureResult {
        return images::Picture{840, 420, std::vector<std::uint8_t>(840 * 420 * 4, 0x80)};
      },
      [](std::function<void()> job) {
        // Runs the job at once on the calling thread, so the load needs no waiting and the test
        // stays predictable.
        job();
        return true;
      }};
  // Has to come before the first frame with this cache, because the load started there uses the
  // toolkit to upload its texture.
  loading.store_toolkit_context(ui::picture_loader_toolkit(frames.ctx().handle()));
  slots.pictures = &loading;
  frame();
  frame();
  EXPECT_EQ(spinner_paths(), 0);
  EXPECT_FALSE(frames.record().all<tk::ImageShape>().empty());
  // The 840 by 420 picture is shown at half size, 420 by 210, so 210 replaces the 180 of the
  // loading box and the row grows to 249.
  EXPECT_FLOAT_EQ(row.height(), 21 + 2 + 6 + 210 + 8 + 2);
  const auto shown = frames.rect_of(ui::WidgetKey("img", msg.id, "a1"));
  ASSERT_TRUE(shown);
  EXPECT_FLOAT_EQ(shown->width(), 420.0f);
}

TEST_F(MessageRowTest, ReactionTooltipAndChips) {
  svc::Reaction ten{"👍", {}};
  for (std::int64_t i = 101; i <= 110; ++i) {
    app->upsert_user(user(i, fmt::format("u{}", i)));
    ten.users.push_back(i);
  }
  // Names are listed in the order of the users, at most eight here; the remaining 10 - 8 = 2 are
  // only counted.
  EXPECT_EQ(chat::reaction_tooltip(*app, ten),
            "u101, u102, u103, u104, u105, u106, u107, u108 and 2 more reacted with 👍");
  EXPECT_EQ(chat::reaction_tooltip(*app, svc::Reaction{"🎉", {2}}), "ann reacted with 🎉");

  // An empty users list shows 0 and is not mine.
  const svc::Reaction empty{"🙂", {}};
  EXPECT_FALSE(chat::reaction_is_mine(empty, kMe));
  msg.reactions = {empty, {"👍", {kMe}}};
  frame();
  EXPECT_TRUE(frames.record().text("0").has_value());
  EXPECT_TRUE(has_fill(chat::scaled_color(frames.palette().link, 0.16, 0x29)));
  EXPECT_TRUE(has_fill(frames.palette().button));
}

TEST_F(MessageRowTest, RowOutsideTheClipPaintsAndSensesNothing) {
  msg.content = "far below";
  msg.reactions = {{"👍", {2}}};
  // Pushes the row far below the visible area. It must still take up its height there, but leave
  // no shapes and no widgets.
  top_space = 5000;
  frame();
  EXPECT_TRUE(frames.record().shapes().empty());
  EXPECT_FALSE(frames.rect_of(ui::WidgetKey("msg-name", msg.id)).has_value());
  EXPECT_FALSE(frames.rect_of(ui::WidgetKey("react", msg.id, "👍")).has_value());
  EXPECT_TRUE(app->rich_text_cache.contains(msg.id));  // its height still needs the layout
}

// Extreme content has to give a finite height and keep long texts within the row's width. The
// mixed markers alone make 20,000 × 6 = 120,000 characters.
TEST_F(MessageRowTest, HostileMessagesStayInsideTheRow) {
  struct Case {
    const char* name;
    std::function<void(svc::Message&)> make;
  } cases[] = {
      {"100,000 markers", [](svc::Message& m) { m.content = std::string(100'000, '*'); }},
      {"mixed markers",
       [](svc::Message& m) {
         m.content.clear();
         for (int i = 0; i < 20'000; ++i) m.content += "**||`~";
       }},
      {"4,000-character link",
       [](svc::Message& m) { m.content = "https://x.example/" + std::string(4000, 'a'); }},
      {"500 reactions",
       [](svc::Message& m) {
         for (int i = 0; i < 500; ++i) m.reactions.push_back({fmt::format("e{}", i), {1, 2}});
       }},
      {"50 pictures",
       [](svc::Message& m) {
         for (int i = 0; i < 50; ++i)
           m.attachments.push_back(
               {fmt::format("p{}", i), "image/png", "p.png", 1, fmt::format("/p{}.png", i)});
       }},
      {"a 1,000-character file name",
       [](svc::Message& m) {
         m.attachments.push_back({"f", "text/plain", std::string(1000, 'n'), 1, "/f"});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh message for each case, because several of them append and would otherwise pile up.
    // The id stays 20, so the cached layout must also notice that the text has changed.
    msg = message(20, 40, 2);
    c.make(msg);
    frame();
    EXPECT_TRUE(std::isfinite(row.height()));
    for (const auto& t : frames.record().texts()) {
      // Only texts of more than 100 bytes are measured, and one point of rounding is allowed. On
      // failure the first 20 bytes are printed instead of the whole text.
      if (t.text.size() > 100) {
        EXPECT_LE(t.rect.max.x, kLeft + width + 1.0f) << t.text.substr(0, 20);
      }
    }
  }
}

// The list draws its messages with this row by default.
TEST_F(MessageRowTest, TheListDrawsTheseRows) {
  // The message is filed under channel 40, the one it was made for and the one the list is asked
  // to show. No row slots are passed, so the name widget and the cached layout can come only from
  // the list's own choice of row.
  app->messages[40] = {msg};
  chat::MessageListArgs args;
  args.channel_id = 40;
  args.me = app->me;
  frames.frame_ui([&](tk::Ui& ui) {
    tk::ScrollArea(tk::Id("msgs", 40)).auto_shrink(false).show(ui, [&](tk::Ui& inner) {
      chat::message_list(*app, inner, args, requests);
    });
  });
  EXPECT_TRUE(frames.rect_of(ui::WidgetKey("msg-name", msg.id)).has_value());
  EXPECT_TRUE(app->rich_text_cache.contains(msg.id));
}

}  // namespace
