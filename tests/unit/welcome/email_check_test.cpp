// The e-mail check form on its screen and in its dialog, in headless frames of the
// application's own frame: the code filter, when Verify sends, the new-code link, going back
// to change the address, and the card that keeps its height.

#include "welcome/email_check_screen.hpp"

#include <gtest/gtest.h>

#include "i18n/ui_language.hpp"
#include "tests/support/screen_harness.hpp"
#include "ui/dialog.hpp"
#include "ui/input_queries.hpp"

namespace {

using screentest::ScreenTest;
using ui::WidgetKey;

// Both ways in clear the recorded spawns after the sign-in, so the requests a case counts are
// those its own steps caused.
class EmailCheck : public ScreenTest {
 protected:
  // A null mail stands for an account without an address. must_verify is what leads to the screen;
  // in_dialog() turns it off again to reach the main window.
  static svc::User waiting(std::optional<std::string> mail = "dana@example.com") {
    svc::User u = user(5, "dana");
    u.mail = std::move(mail);
    u.must_verify = true;
    return u;
  }
  // The screen: a sign-in answer naming an account that must confirm its address.
  app::ChatApp& on_screen() {
    auto& a = make_app();
    a.handle_event(svc::AppEvent::SignedIn{waiting()}, true);
    workers->spawns.clear();
    frames.ctx().memory().clear_focus();  // a fresh screen; the cases share one toolkit
    run(a);
    return a;
  }
  // The dialog over the main window of a signed-in user.
  app::ChatApp& in_dialog(std::optional<std::string> mail = "dana@example.com") {
    auto& a = make_app();
    svc::User u = waiting(std::move(mail));
    u.must_verify = false;
    a.handle_event(svc::AppEvent::SignedIn{u}, true);
    a.dialog = ui::Dialog(ui::Dialog::CheckEmail{});
    workers->spawns.clear();
    run(a);
    return a;
  }
  // Typed text goes to whatever holds the focus, so the focus is checked first. No click is made,
  // because the form has to take the focus by itself.
  void type_code(app::ChatApp& a, const std::string& typed) {
    ASSERT_TRUE(ui::has_focus(frames.ctx(), WidgetKey("verify-code").id())) << "focused without a click";
    frames.type(typed);
    run(a);
    run(a);
  }
  // Press and release get separate frames, and the key is up again before the next step.
  void press_enter(app::ChatApp& a) {
    frames.key(tk::Key::Enter);
    run(a);
    frames.key(tk::Key::Enter, false);
    run(a);
  }
};

TEST_F(EmailCheck, TheCodeFieldKeepsOnlyDigitsAndTheFirstSix) {
  // Filtering comes before cutting to six, and the cut keeps the front: "1234567890" becomes
  // "123456". The last row starts with two Arabic-Indic digits, which Unicode counts as digits but
  // the field must drop, leaving the ASCII 7.
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {{"12-34ab", "1234"}, {"1234567890", "123456"}, {"abc", ""}, {"\u0661\u0662 7", "7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto& a = on_screen();
    type_code(a, c.typed);
    EXPECT_EQ(a.email_check.code, c.kept);
  }
}

TEST_F(EmailCheck, VerifySendsSixDigitsOnceByButtonOrEnter) {
  enum class How { Button, Enter, ButtonTwice };
  struct Case {
    const char* name;
    const char* code;
    How how;
    std::size_t requests;
  };
  // Five digits must send nothing by either route, six exactly one request, and a second press
  // while the first request is under way adds none.
  const Case cases[] = {
      {"five digits by button", "12345", How::Button, 0}, {"five digits by Enter", "12345", How::Enter, 0},
      {"six by button", "123456", How::Button, 1},        {"six by Enter", "123456", How::Enter, 1},
      {"pressed twice", "123456", How::ButtonTwice, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = on_screen();
    // Put there beforehand, so that an empty error after sending proves the old one was cleared.
    a.email_check.error = "old error";
    type_code(a, c.code);
    if (c.how == How::Enter) {
      press_enter(a);
    } else {
      ASSERT_TRUE(click(a, WidgetKey("verify-go")));
      if (c.how == How::ButtonTwice) {
        // No answer has been delivered in between, so the form is still busy at this press.
        ASSERT_TRUE(click(a, WidgetKey("verify-go")));
      }
    }
    const auto sent = workers->named("verify_email");
    // Has to stop the case on a mismatch, since sent[0] is read below.
    ASSERT_EQ(sent.size(), c.requests);
    if (c.requests) {
      EXPECT_EQ(sent[0].args, std::vector<std::string>{"123456"});
      EXPECT_TRUE(a.email_check.busy);
      EXPECT_TRUE(a.email_check.error.empty());
    } else {
      EXPECT_FALSE(a.email_check.busy);
    }
  }
}

TEST_F(EmailCheck, AFailureShowsItsTextKeepsTheCodeAndMakesTheFormUsableAgain) {
  auto& a = on_screen();
  type_code(a, "123456");
  ASSERT_TRUE(click(a, WidgetKey("verify-go")));
  // The failure comes in through the event channel and is handled in the next frame, hence the
  // run() before the checks.
  a.events_tx.send(svc::AppEvent{svc::AppEvent::VerifyFailed{"wrong code"}});
  run(a);
  EXPECT_FALSE(a.email_check.busy);
  EXPECT_EQ(a.email_check.code, "123456");
  const auto shown = frames.record().text("wrong code");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->color, frames.palette().danger);
  ASSERT_TRUE(click(a, WidgetKey("verify-go")));
  // The recorded spawns were not cleared in between, so 2 is the first request plus the retry. The
  // retry also shows that the kept code can be sent without typing it again.
  EXPECT_EQ(workers->named("verify_email").size(), 2u);
}

// Unlike Verify, the link has no busy state that holds back a second press: two clicks without an
// answer between them give two requests.
TEST_F(EmailCheck, TheNewCodeLinkSendsEveryPressInTheInterfaceLanguage) {
  for (const bool hebrew : {false, true}) {
    SCOPED_TRACE(hebrew ? "he" : "en");
    auto& a = on_screen();
    // Switched after the screen is up and followed by a frame, so the link must use the language
    // at the time of the press, not the one the form opened with.
    i18n::set_ui_hebrew(hebrew);
    run(a);
    ASSERT_TRUE(click(a, WidgetKey("verify-resend")));
    ASSERT_TRUE(click(a, WidgetKey("verify-resend")));
    const auto sent = workers->named("resend_code");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].args, (std::vector<std::string>{hebrew ? "he" : "en", "false"}));
    a.events_tx.send(svc::AppEvent{svc::AppEvent::CodeSent{false}});
    run(a);
    ASSERT_TRUE(a.flash);
    EXPECT_EQ(a.flash->text, "Sent a new code");
    // The language is set by a free function and not on the app, so a new app would not reset it
    // for the next round.
    i18n::set_ui_hebrew(false);
  }
}

TEST_F(EmailCheck, OnlyTheScreenOffersChangeEmailWhichGoesBackToTheWelcomeScreen) {
  in_dialog();
  EXPECT_TRUE(frames.rect_of(WidgetKey("verify-go")));
  EXPECT_FALSE(frames.rect_of(WidgetKey("verify-change")));
  EXPECT_TRUE(frames.record().text("Check your email")) << "the dialog's header";

  auto& a = on_screen();
  // Both places are read before the click, because the click leaves this screen.
  const tk::Rect verify = *frames.rect_of(WidgetKey("verify-go"));
  const tk::Rect change = *frames.rect_of(WidgetKey("verify-change"));
  // The change button stands to the left of Verify with a gap of 8.
  EXPECT_FLOAT_EQ(verify.min.x - change.max.x, 8.0f);
  ASSERT_TRUE(click(a, WidgetKey("verify-change")));
  // Going back drops the waiting account at once and asks for one logout; the welcome screen is
  // looked for after a further frame.
  EXPECT_FALSE(a.unverified_user);
  EXPECT_EQ(workers->named("logout").size(), 1u);
  run(a);
  EXPECT_TRUE(frames.rect_of(WidgetKey("guest-go"))) << "the welcome screen";
}

// Without an address the sentence stays whole and only the name is left out, so "to ." with its
// space is the expected text.
TEST_F(EmailCheck, TheExplanationNamesTheAddressOrNothing) {
  const struct {
    const char* name;
    std::optional<std::string> mail;
    const char* text;
  } cases[] = {
      {"an address", "dana@example.com",
       "We sent a 6-digit code to dana@example.com. It works for 15 minutes \u2014 check spam if you don't "
       "see it."},
      {"no address", std::nullopt,
       "We sent a 6-digit code to . It works for 15 minutes \u2014 check spam if you don't see it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    in_dialog(c.mail);
    EXPECT_TRUE(frames.record().text(c.text));
  }
}

TEST_F(EmailCheck, TheCardStays290HighWhenAnErrorMakesTheFormTaller) {
  for (const bool error : {false, true}) {
    SCOPED_TRACE(error);
    auto& a = on_screen();
    // The run of 400 letters has no space to break at, so the text has to wrap inside the word and
    // the form grows by several lines.
    a.email_check.error = error ? std::string(400, 'x') + " and more words to wrap the line further" : "";
    run(a);
    std::vector<tk::Rect> cards;
    for (const auto& r : frames.record().all<tk::RectShape>()) {
      // The card is recognised by its rounding and fill together; the count of one below shows
      // that no other panel matches.
      if (r.rounding == 18.0f && r.fill == frames.palette().raised) cards.push_back(r.rect);
    }
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_FLOAT_EQ(cards[0].height(), 290.0f);
    EXPECT_FLOAT_EQ(cards[0].width(), 440.0f);
    EXPECT_FLOAT_EQ(cards[0].min.y, 120.0f);
    const float link_bottom = frames.rect_of(WidgetKey("verify-resend"))->max.y;
    // The card spans 120 to 410, so the link must end below 410 with the long error and no lower
    // than 410 without it.
    EXPECT_EQ(link_bottom > cards[0].max.y, error) << "the content runs past the card's bottom";
  }
}

}  // namespace
