/*
 * Checks the top bar's invite number box and account chip through frames of the main window. A
 * submitted number either reaches the pin_join worker and empties the box, or leaves the text in
 * place and raises a flash message. The other tests cover how the bar reacts to window width and
 * to the length of the user's name.
 */
#include "chat/top_bar.hpp"

#include <gtest/gtest.h>

#include "tests/unit/chat/main_window_fixture.hpp"

namespace {

using chattest::MainWindowTest;
using ui::WidgetKey;

class TopBar : public MainWindowTest {
 protected:
  // An absent flash reads as empty text, so one comparison covers both no message and a given
  // message.
  std::string flash_text(const app::ChatApp& a) const { return a.flash ? a.flash->text : ""; }
};

TEST_F(TopBar, SubmittingTheInviteNumber) {
  // Characters other than ASCII digits are dropped and exactly six must remain: "12-34-56x" gives
  // 123456, while seven digits are refused rather than shortened. The last case is six
  // Arabic-Indic digits, which don't count.
  struct Case {
    const char* typed;
    bool by_enter;
    const char* joined;  // null: nothing sent
  } cases[] = {
      {"12 34 56", true, "123456"},  {"123456", false, "123456"},
      {"12-34-56x", true, "123456"}, {"12345", true, nullptr},
      {"1234567", true, nullptr},    {"", false, nullptr},
      {"abcdef", true, nullptr},     {"\u0661\u0662\u0663\u0664\u0665\u0666", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto& a = signed_in();
    show(a);
    if (c.by_enter) {
      ASSERT_TRUE(click(a, WidgetKey(chat::kPinFieldId)));
      frames.type(c.typed);
      run(a);
      EXPECT_EQ(a.group_number_text, c.typed);
      frames.key(tk::Key::Enter);
      run(a);
      // The key is released in a frame of its own, so Enter isn't left held down.
      frames.key(tk::Key::Enter, false);
      run(a);
    } else {
      a.group_number_text = c.typed;
      ASSERT_TRUE(click(a, WidgetKey("pin-go")));
    }
    const auto joins = workers->named("pin_join");
    if (c.joined) {
      ASSERT_EQ(joins.size(), 1u);
      EXPECT_EQ(joins[0].args, (std::vector<std::string>{c.joined}));
      EXPECT_EQ(a.group_number_text, "");
      EXPECT_EQ(flash_text(a), "");
    } else {
      EXPECT_TRUE(joins.empty());
      EXPECT_EQ(a.group_number_text, c.typed);
      EXPECT_EQ(flash_text(a), "A group invite number has 6 digits");
    }
    EXPECT_TRUE(workers->named("join_by_invite").empty()) << "the box has its own worker";
  }
}

TEST_F(TopBar, ANarrowWindowHidesTheBoxAndKeepsItsText) {
  auto& a = signed_in();
  a.group_number_text = "12 3";
  show(a);
  EXPECT_TRUE(drawn(WidgetKey("pin-go")));
  // Too narrow for the box. The typed text lives in the app, not in the widget, so it returns with
  // the width.
  frames.set_screen({560, 700});
  show(a);
  const auto link = frames.rect_of(WidgetKey("quorb"));
  ASSERT_TRUE(link.has_value());
  EXPECT_LE(link->left(), 340);
  EXPECT_FALSE(painted("12 3"));
  EXPECT_FALSE(frames.record().text("Group invite number").has_value());
  EXPECT_EQ(a.group_number_text, "12 3");
  frames.set_screen({1120, 760});
  show(a);
  EXPECT_TRUE(painted("12 3"));
}

TEST_F(TopBar, TheAccountChipFollowsTheNameUpTo199) {
  const struct {
    const char* about;
    std::string name;
  } cases[] = {{"short", "Noa"}, {"long", std::string(80, 'W')}, {"empty", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.about);
    auto& a = signed_in();
    a.me->name = c.name;
    show(a);
    const auto chip = frames.rect_of(WidgetKey("account"));
    ASSERT_TRUE(chip.has_value());
    EXPECT_LE(chip->width(), 199.0f);
    EXPECT_GE(chip->width(), 59.0f);
    const auto lang = frames.rect_of(WidgetKey("lang"));
    EXPECT_FLOAT_EQ(chip->right(), lang->left() - 8);
    if (!c.name.empty() && c.name.size() < 10) {
      // The chip is the name's width plus 59 points, so a name 30 wide gives 89. An empty name
      // leaves 59 and a long one stops at 199.
      EXPECT_NEAR(chip->width(), text_rect(c.name)->width() + 59, 0.5);
    }
  }
  auto& a = signed_in();
  show(a);
  // Copied before the click, because the menu's anchor is compared with where the chip was when
  // pressed.
  const auto chip = *frames.rect_of(WidgetKey("account"));
  ASSERT_TRUE(click(a, WidgetKey("account")));
  ASSERT_TRUE(a.popup.has_value());
  EXPECT_NE(a.popup->as<ui::Popup::AccountMenu>(), nullptr);
  EXPECT_FLOAT_EQ(a.popup->anchor_x, chip.right() - 250);
  EXPECT_FLOAT_EQ(a.popup->anchor_y, chip.bottom() + 8);
}

}  // namespace
