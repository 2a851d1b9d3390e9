// Text on screen in the Hebrew interface, drawn by the application's own frame: reply quotes,
// the edited mark, titles made from a name, initials, paragraphs holding separators, cut names
// and the flash line. Painted texts are in display order, so a right-to-left word appears with
// its letters reversed in the record ("שלום" is painted as "םולש").
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dialogs/menus.hpp"
#include "i18n/ui_language.hpp"
#include "tests/unit/chat/main_window_fixture.hpp"
#include "ui/dialog.hpp"

namespace {

constexpr std::int64_t kMe = 1;
constexpr std::int64_t kDana = 5;
constexpr std::int64_t kDmId = 70;

class HebrewText : public chattest::MainWindowTest {
 protected:
  void TearDown() override {
    i18n::set_ui_hebrew(false);
    MainWindowTest::TearDown();
  }
  app::ChatApp& signed_in_in(bool hebrew) {
    auto& a = signed_in(kMe);
    i18n::set_ui_hebrew(hebrew);
    return a;
  }
  // The conversation with Dana open, holding these messages, drawn.
  app::ChatApp& conversation(bool hebrew, std::vector<svc::Message> messages,
                             const std::string& dana = "Dana") {
    auto& a = signed_in_in(hebrew);
    a.users[kDana] = user(kDana, dana);
    a.dms.push_back(dm(kDmId, {kMe, kDana}));
    a.messages[kDmId] = std::move(messages);
    a.selection = app::Selection::dm(kDmId);
    a.open_dm(kDmId);
    show(a);
    return a;
  }
  std::size_t painted_containing(const std::string& piece) const {
    return frames.record().texts_containing(piece).size();
  }
  std::size_t painted_exactly(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& t : frames.record().texts()) n += t.text == text ? 1 : 0;
    return n;
  }
};

TEST_F(HebrewText, AReplyQuotesTheTextInDisplayOrderOnceAndUntranslated) {
  struct Case {
    const char* about;
    bool hebrew;
    std::string content;
    bool files;
    std::string painted;
    std::string never;  // what a second reordering or a translation would paint
  } cases[] = {
      {"Hebrew quote, Hebrew interface", true, "שלום עולם", false, "םלוע םולש", "שלום עולם"},
      {"Hebrew quote, English interface", false, "שלום עולם", false, "םלוע םולש", "שלום עולם"},
      {"an English word quoted is not translated", true, "Today", false, "Today", "םויה"},
      {"files only, Hebrew interface", true, "", true, "ףרוצמ ץבוק 📎", "📎 קובץ מצורף"},
      {"files only, English interface", false, "", true, "📎 attachment", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.about);
    auto m = message(3, kDmId, kMe);
    m.content = "ok";
    m.reply = svc::Reply{2, kDana, c.content, c.files, false};
    conversation(c.hebrew, {m});
    EXPECT_EQ(painted_exactly(c.painted), 1u);
    if (!c.never.empty()) EXPECT_EQ(painted_containing(c.never), 0u);
  }
}

TEST_F(HebrewText, TheEditedMarkAndTheBlankLedTextsAreTranslated) {
  auto mine = message(3, kDmId, kMe);
  mine.content = "hello";
  mine.edited = 1;
  auto& a = conversation(true, {mine});
  EXPECT_EQ(painted_exactly("(הכרענ)"), 1u) << "\"(נערכה)\" in display order";
  EXPECT_EQ(painted_containing("edited"), 0u);

  a.reply_to = mine;
  show(a);
  EXPECT_EQ(painted_containing("-ל הבושת"), 1u) << "\"Replying to \" as \"תשובה ל-\"";
  EXPECT_EQ(painted_containing("Replying"), 0u);
  {
    // "תשובה ל-" and the name read on to the left: the name stands left of the lead, touching it.
    const auto lead = frames.record().texts_containing("-ל הבושת");
    const auto name = frames.record().texts_containing(a.user_display(kMe).name);
    ASSERT_EQ(lead.size(), 1u);
    const auto beside = std::find_if(name.begin(), name.end(), [&](const auto& t) {
      return std::abs(t.rect.center().y - lead[0].rect.center().y) < 2.0f;
    });
    ASSERT_NE(beside, name.end());
    EXPECT_NEAR(beside->rect.max.x, lead[0].rect.min.x, 1.0f);
  }

  // The guest note on the home screen ends with a blank-led piece.
  a.me->guest = true;
  a.selection = app::Selection::home();
  a.open_channel.reset();
  show(a);
  EXPECT_GE(painted_containing("רומשל"), 1u) << "\" to keep everything\" as \" כדי לשמור\"";
  EXPECT_EQ(painted_containing("keep everything"), 0u);
}

TEST_F(HebrewText, KickAndBanTitlesAreTheTablesSentences) {
  struct Case {
    const char* button;
    const char* title;  // "להרחיק את Noa?" and "לחסום את Noa?" in display order
  } cases[] = {
      {"gs-kick", "?Noa תא קיחרהל"},
      {"gs-ban", "?Noa תא םוסחל"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    auto& a = signed_in_in(true);
    a.users[2] = user(2, "Noa");
    auto g = group(10, {channel(100)}, "Chess club");
    g.owner_id = kMe;
    g.members = {kMe, 2};
    a.servers = {g};
    ui::Dialog::GroupSettings form;
    form.group = 10;
    form.name = g.name;
    a.dialog = ui::Dialog{std::move(form)};
    show(a);
    ASSERT_TRUE(click(a, ui::WidgetKey(c.button, std::uint64_t{2})));
    show(a);
    ASSERT_TRUE(ui::open_dialog_as<ui::Dialog::Confirm>(a.dialog));
    EXPECT_EQ(painted_exactly(c.title), 1u);
  }
}

TEST_F(HebrewText, InitialsAreNeverTranslated) {
  conversation(true, {message(3, kDmId, kDana)}, "Olive King");
  EXPECT_GE(painted_exactly("OK"), 1u);
  EXPECT_EQ(painted_containing("רושיא"), 0u) << "the word for OK, in display order";
}

TEST_F(HebrewText, AGreetingHoldingAParagraphSeparatorIsStillDrawn) {
  for (const char* separator : {"\u2029", "\u0085", "\r"}) {
    SCOPED_TRACE(separator);
    auto& a = signed_in_in(true);
    a.me->name = std::string("נועה") + separator + "כהן";
    a.selection = app::Selection::home();
    show(a);
    // The greeting's rows, told apart from the name elsewhere by their size.
    std::string greeting;
    for (const auto& t : frames.record().texts()) {
      if (t.font.size == 38.0f) greeting += t.text + "|";
    }
    EXPECT_NE(greeting.find("העונ"), std::string::npos) << "the first name, in display order: " << greeting;
    EXPECT_NE(greeting.find("ןהכ"), std::string::npos) << "the family name, in display order: " << greeting;
  }
}

TEST_F(HebrewText, ALongRightToLeftTextIsCutAtItsEnd) {
  auto& a = signed_in_in(true);
  a.me->name.clear();
  for (int i = 0; i < 12; ++i) a.me->name += "שלום עולם ";
  a.me->guest = true;
  a.me->handle = "alexandra";
  a.selection = app::Selection::home();
  show(a);
  // The user bar's two lines start 54 right of the sidebar's left edge (100).
  std::vector<std::string> lines;
  for (const auto& t : frames.record().texts()) {
    if (t.rect.left() == 154.0f) lines.push_back(t.text);
  }
  ASSERT_EQ(lines.size(), 2u);
  // Display order: the reading start stands at the right end, "…" at the left where it is cut.
  EXPECT_TRUE(lines[0].starts_with("…")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("ולש")) << "the name keeps its first letters: " << lines[0];
  EXPECT_TRUE(lines[1].starts_with("…")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("חרוא")) << "the line keeps the word guest: " << lines[1];
}

TEST_F(HebrewText, ALongFlashStaysInsideTheWindow) {
  struct Case {
    bool hebrew;
    // The first and last words; a wrapped right-to-left text keeps its text in reading order
    // in the record, each row painted in display order.
    std::string text, first, last;
  } cases[] = {
      {false,
       "Begin " + std::string(60, 'x') + " " + std::string(60, 'y') + " " + std::string(60, 'z') + " End",
       "Begin", "End"},
      {true,
       [] {
         std::string s = "ראשון";
         for (int i = 0; i < 40; ++i) s += " שגיאה";
         return s + " אחרון";
       }(),
       "ראשון", "אחרון"},
  };
  frames.set_screen({820, 760});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    auto& a = signed_in_in(c.hebrew);
    a.set_flash(c.text);
    run(a);
    const auto shown = frames.record().texts_containing(c.first);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_GE(shown[0].rect.left(), 0.0f);
    EXPECT_LE(shown[0].rect.right(), 820.0f);
    EXPECT_NE(shown[0].text.find(c.last), std::string::npos) << "nothing is cut off";
    bool pill = false;
    for (const auto& r : frames.record().all<tk::RectShape>()) {
      if (r.rounding < 999.0f || !r.rect.contains(shown[0].rect.center())) continue;
      pill = true;
      EXPECT_GE(r.rect.left(), 0.0f);
      EXPECT_LE(r.rect.right(), 820.0f);
    }
    EXPECT_TRUE(pill);
  }
}

TEST_F(HebrewText, TheArrowsOfAPasswordFieldKeepTheirDirection) {
  // The sign-in form's password: its bullets run left to right, so Left goes back in the text
  // however the letters typed would read.
  struct Case {
    bool hebrew;
    std::string typed, after;  // the password once Left is pressed and "x" typed
  } cases[] = {
      {true, "אבג", "אבxג"},
      {false, "אבג", "אבxג"},
      {true, "abc", "abxc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto& a = make_app();
    i18n::set_ui_hebrew(c.hebrew);
    a.checking_session = false;
    run(a);
    ASSERT_TRUE(click(a, ui::WidgetKey("acct-pass")));
    frames.type(c.typed);
    run(a);
    frames.key(tk::Key::ArrowLeft);
    frames.key(tk::Key::ArrowLeft, false);
    run(a);
    frames.type("x");
    run(a);
    EXPECT_EQ(a.account_password, c.after);
  }
}

}  // namespace
