// The welcome screen in headless frames of the application's own frame: its geometry by window
// width, the two forms and what they send, the states while a sign-in or the session check
// runs, and failures landing in the right card.

#include "welcome/welcome_screen.hpp"

#include <gtest/gtest.h>

#include "app/settings.hpp"
#include "tests/support/screen_harness.hpp"
#include "ui/input_queries.hpp"
#include "ui/widgets.hpp"
#include "welcome/top_bar_buttons.hpp"

namespace {

using screentest::ScreenTest;
using ui::WidgetKey;

// Each case begins from signed_out(), except the session check, which needs the state that
// signed_out() switches off.
class Welcome : public ScreenTest {
 protected:
  app::ChatApp& signed_out(tk::Vec2 window = {1120, 760}) {
    frames.set_screen(window);
    auto& a = make_app();
    // A new app starts out checking its session and shows only the spinner, so this must be off
    // before the frame for the forms to be drawn.
    a.checking_session = false;
    workers->spawns.clear();
    run(a);
    return a;
  }
  // A missing widget fails the test under its key's name and yields a default rectangle, so the
  // caller can go on without testing an optional.
  tk::Rect rect(const WidgetKey& key) {
    const auto r = frames.rect_of(key);
    EXPECT_TRUE(r) << key.text();
    return r.value_or(tk::Rect());
  }
  // Rests on a button with a hover text first, as a person does, so the text has settled.
  bool rest_and_click(app::ChatApp& a, const WidgetKey& key) {
    frames.move(rect(key).center());
    run(a);
    run(a);
    return click(a, key);
  }
  // The field must already have the focus. The release gets its own frame, so the key isn't still
  // down in the next step.
  void press_enter(app::ChatApp& a) {
    frames.key(tk::Key::Enter);
    run(a);
    frames.key(tk::Key::Enter, false);
    run(a);
  }
};

TEST_F(Welcome, HeadlineSizeAndCardLayoutFollowTheColumnWidth) {
  struct Case {
    float window;
    float column;
    float headline;
    bool side_by_side;
  };
  // The column is the window less 48, up to 832. The rows stand on both sides of two limits: at a
  // column of 600 the headline goes from 40 to 52, and at 660 the cards move next to each other.
  // 647 gives 599 and stays small, 648 gives 600 and turns large.
  const Case cases[] = {
      {647, 599, 40, false}, {648, 600, 52, false}, {707, 659, 52, false},
      {708, 660, 52, true},  {1120, 832, 52, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    EXPECT_FLOAT_EQ(welcome::card_column_width(c.window), c.column);
    signed_out({c.window, 2000});
    const auto headline = frames.record().text("Talk and hang out.");
    ASSERT_TRUE(headline);
    EXPECT_FLOAT_EQ(headline->font.size, c.headline);
    // The column is centred: in a window of 1120 it starts at 560 - 416 = 144.
    EXPECT_FLOAT_EQ(headline->rect.min.x, c.window / 2 - c.column / 2);
    const tk::Rect guest = rect(WidgetKey("guest-go"));
    const tk::Rect account = rect(WidgetKey("acct-go"));
    // Two cards share the column with a gap of 16: (832 - 16) / 2 = 408, which leaves 352 for the
    // content. Stacked cards take the full column.
    const float card = c.side_by_side ? (c.column - 16) / 2 : c.column;
    EXPECT_FLOAT_EQ(guest.width(), card - 56) << "the content is the card less 28 on each side";
    EXPECT_FLOAT_EQ(account.width(), card - 56);
    if (c.side_by_side) {
      // The buttons lie equally deep in their cards, so the distance between them is one card plus
      // the gap, 408 + 16 = 424 in the widest window.
      EXPECT_FLOAT_EQ(account.min.x - guest.min.x, card + 16);
    } else {
      EXPECT_FLOAT_EQ(account.min.x, guest.min.x);
      EXPECT_GT(account.min.y, guest.max.y);
    }
  }
}

TEST_F(Welcome, SwatchesWrapWhenTheNextWouldPassTheContentEdge) {
  struct Case {
    float window;
    int first_row;
  };
  // Content 352 (the widest side-by-side card) and 290 (a stacked column of 346).
  for (const Case& c : {Case{1120, 10}, Case{394, 8}}) {
    SCOPED_TRACE(c.window);
    signed_out({c.window, 2000});
    // The narrow row comes from 394 - 48 = 346 for the column and 346 - 56 = 290 for the content.
    // Keys count from 0, so with ten in the first row swatch 9 ends it and swatch 10 starts the
    // next, 34 lower and back at the left edge.
    const float top = rect(WidgetKey("swatch", 0)).min.y;
    EXPECT_FLOAT_EQ(rect(WidgetKey("swatch", c.first_row - 1)).min.y, top);
    EXPECT_FLOAT_EQ(rect(WidgetKey("swatch", c.first_row)).min.y, top + 34);
    EXPECT_FLOAT_EQ(rect(WidgetKey("swatch", c.first_row)).min.x, rect(WidgetKey("swatch", 0)).min.x);
    // Swatch 11 must be in the second row for both widths, so there is no third row up to it.
    EXPECT_FLOAT_EQ(rect(WidgetKey("swatch", 11)).min.y, top + 34);
  }
}

TEST_F(Welcome, SideBySideTheAccountCardIsAtLeastAsTallAsTheGuestCard) {
  struct Case {
    const char* name;
    bool creating;
  };
  // The default window of 1120 puts the cards side by side, which the comparison of heights relies
  // on.
  for (const Case& c : {Case{"sign in", false}, Case{"create account", true}}) {
    SCOPED_TRACE(c.name);
    auto& a = signed_out();
    a.creating_account = c.creating;
    run(a);
    // The two cards' panels: the raised fills of rounding 18, in drawing order.
    std::vector<tk::Rect> cards;
    for (const auto& r : frames.record().all<tk::RectShape>()) {
      if (r.rounding == 18.0f && r.fill == frames.palette().raised) cards.push_back(r.rect);
    }
    // The order matters below: the guest card is drawn first, so cards[0] is the guest's and
    // cards[1] the account's.
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_GE(cards[1].height(), cards[0].height());
    // The guest card ends where its own content does: 56 - 44 = 12 below the button comes the
    // note, then the note's height, then 28 of padding. It isn't stretched when the account card
    // grows.
    EXPECT_FLOAT_EQ(cards[0].max.y,
                    rect(WidgetKey("guest-go")).max.y + 56 - 44 +
                        frames.record().texts_containing("Your guest lives")[0].rect.height() + 28);
    if (c.creating) {
      // The extra name field makes the account card strictly taller, while for signing in an equal
      // height is enough.
      EXPECT_GT(cards[1].height(), cards[0].height());
      EXPECT_TRUE(frames.rect_of(WidgetKey("acct-name")));
    } else {
      EXPECT_FALSE(frames.rect_of(WidgetKey("acct-name")));
    }
  }
}

TEST_F(Welcome, FormsSendWhatWasTypedByButtonOrEnter) {
  enum class How { GuestButton, GuestEnter, SignInButton, SignInTypedThenButton, SignInEnterInPassword, SignUpEnterInName };
  struct Case {
    const char* name;
    How how;
    std::vector<std::string> args;  // kind, email, password, name, colour, guest form
  };
  // The chosen guest colour goes along with all three kinds of request, and fields the form
  // doesn't use are sent empty. A guest without a name is still sent, with the name left empty.
  const Case cases[] = {
      {"guest by button", How::GuestButton, {"guest", "", "", "Alex", "5", "true"}},
      {"guest by Enter with an empty name", How::GuestEnter, {"guest", "", "", "", "5", "true"}},
      {"sign in by button", How::SignInButton, {"login", "a@b", "pw", "", "5", "false"}},
      {"sign in typed, then the button", How::SignInTypedThenButton, {"login", "a@b", "pw", "", "5", "false"}},
      {"sign in by Enter in the password",
       How::SignInEnterInPassword,
       {"login", "a@b", "pw", "", "5", "false"}},
      {"sign up by Enter in the name", How::SignUpEnterInName, {"signup", "a@b", "pw", "Dana", "5", "false"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = signed_out();
    // Set for all rows, so the "5" in the arguments shows that the colour was taken from the app's
    // state.
    a.guest_color = 5;
    switch (c.how) {
      case How::GuestButton:
        a.guest_name = "Alex";
        ASSERT_TRUE(click(a, WidgetKey("guest-go")));
        break;
      case How::GuestEnter:
        // Enter works on the focused field, so it is clicked first although nothing is typed.
        ASSERT_TRUE(click(a, WidgetKey("guest-name")));
        press_enter(a);
        break;
      case How::SignInButton:
        a.account_email = "a@b";
        a.account_password = "pw";
        ASSERT_TRUE(click(a, WidgetKey("acct-go")));
        break;
      // Goes through the fields where the row above fills the state directly, so it also covers
      // typed text reaching the request when the button takes the focus away.
      case How::SignInTypedThenButton:
        ASSERT_TRUE(click(a, WidgetKey("acct-email")));
        frames.type("a@b");
        run(a);
        ASSERT_TRUE(click(a, WidgetKey("acct-pass")));
        frames.type("pw");
        run(a);
        ASSERT_TRUE(click(a, WidgetKey("acct-go")));
        break;
      case How::SignInEnterInPassword:
        a.account_email = "a@b";
        ASSERT_TRUE(click(a, WidgetKey("acct-pass")));
        frames.type("pw");
        run(a);
        press_enter(a);
        break;
      case How::SignUpEnterInName:
        a.account_email = "a@b";
        a.account_password = "pw";
        // Tab 1 is account creation; the name field clicked next exists only there.
        ASSERT_TRUE(click(a, WidgetKey("acct-tabs", 1)));
        ASSERT_TRUE(click(a, WidgetKey("acct-name")));
        frames.type("Dana");
        run(a);
        press_enter(a);
        break;
    }
    const auto sent = workers->named("sign_in");
    ASSERT_EQ(sent.size(), 1u);
    // Only the first six arguments are compared, in the order given at the table; whatever follows
    // them is left out. The count check above must come first, because sent[0] is read here.
    EXPECT_EQ(std::vector(sent[0].args.begin(), sent[0].args.begin() + 6), c.args);
    EXPECT_TRUE(a.signing_in);
  }
}

// The state is set by hand, so no request is under way and an empty list can only mean that the
// presses were ignored.
TEST_F(Welcome, WhileSigningInBothButtonsAndEnterDoNothing) {
  auto& a = signed_out();
  a.signing_in = true;
  run(a);
  ASSERT_TRUE(click(a, WidgetKey("guest-go")));
  ASSERT_TRUE(click(a, WidgetKey("acct-go")));
  ASSERT_TRUE(click(a, WidgetKey("guest-name")));
  press_enter(a);
  EXPECT_TRUE(workers->named("sign_in").empty());
  // Both drawn in the disabled fill.
  int disabled = 0;
  for (const auto& r : frames.record().all<tk::RectShape>()) {
    // Counts one filled rectangle for each of the two buttons, so a third shape in this colour
    // would also fail the case.
    if (r.fill == ui::disabled_primary_fill(frames.palette())) ++disabled;
  }
  EXPECT_EQ(disabled, 2);
}

TEST_F(Welcome, AFailureLandsInItsOwnCardAndKeepsWhatWasChosen) {
  struct Case {
    const char* name;
    bool guest_form;
  };
  for (const Case& c : {Case{"guest", true}, Case{"account", false}}) {
    SCOPED_TRACE(c.name);
    auto& a = signed_out();
    a.guest_name = "Alex";
    a.account_email = "a@b";
    ASSERT_TRUE(click(a, WidgetKey("swatch", 7)));
    ASSERT_TRUE(click(a, WidgetKey(c.guest_form ? "guest-go" : "acct-go")));
    // The flag in the event chooses the card. It matches the button pressed above, as it would in
    // the answer to that request.
    a.events_tx.send(svc::AppEvent{svc::AppEvent::SignInFailed{"refused", c.guest_form}});
    run(a);
    EXPECT_FALSE(a.signing_in);
    EXPECT_EQ(a.guest_color, 7);
    EXPECT_EQ(a.guest_name, "Alex");
    EXPECT_EQ(a.account_email, "a@b");
    const auto shown = frames.record().text("refused");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->color, frames.palette().danger);
    const tk::Rect button = rect(WidgetKey(c.guest_form ? "guest-go" : "acct-go"));
    // The cards are side by side here, so an equal left edge tells them apart; the error stands 12
    // above the button.
    EXPECT_FLOAT_EQ(shown->rect.min.x, button.min.x) << "in the card it came from";
    EXPECT_FLOAT_EQ(button.min.y - shown->rect.max.y, 12.0f);
    // Switching the account tab clears only the account's error.
    ASSERT_TRUE(click(a, WidgetKey("acct-tabs", 1)));
    EXPECT_TRUE(a.account_error.empty());
    // In the guest round the guest's error must outlive the tab switch. In the account round it
    // was never set, so it is empty.
    EXPECT_EQ(a.guest_error.empty(), !c.guest_form);
  }
}

TEST_F(Welcome, WhileTheSessionIsCheckedOnlyTheSpinnerShowsAndAFailureGoesToTheAccountCard) {
  frames.set_screen({1120, 760});
  // Built without signed_out(), which would end the session check before the first frame.
  auto& a = make_app();
  ASSERT_TRUE(a.checking_session);
  run(a);
  EXPECT_FALSE(frames.rect_of(WidgetKey("guest-go")));
  EXPECT_FALSE(frames.rect_of(WidgetKey("theme")));
  EXPECT_TRUE(frames.record().texts().empty());
  const auto arcs = frames.record().all<tk::PathShape>();
  ASSERT_EQ(arcs.size(), 1u) << "the spinner";
  // 560 and 380 are the middle of the 1120 by 760 window, so each point of the arc must be within
  // 12 of it both across and down.
  for (const auto& p : arcs[0].points) {
    EXPECT_LE(std::abs(p.x - 560), 12.0f);
    EXPECT_LE(std::abs(p.y - 380), 12.0f);
  }
  // A failed session check arrives as a failed sign-in with the guest flag off. It must end the
  // check as well, since the forms and the message are drawn only then.
  a.events_tx.send(svc::AppEvent{svc::AppEvent::SignInFailed{"can't reach the server", false}});
  run(a);
  EXPECT_FALSE(a.checking_session);
  const auto shown = frames.record().text("can't reach the server");
  ASSERT_TRUE(shown);
  EXPECT_FLOAT_EQ(shown->rect.min.x, rect(WidgetKey("acct-go")).min.x);
}

TEST_F(Welcome, AVeryLongPastedNameStaysInsideItsFieldAndIsSentWhole) {
  auto& a = signed_out();
  const tk::Rect before = rect(WidgetKey("guest-name"));
  ASSERT_TRUE(click(a, WidgetKey("guest-name")));
  const std::string name(10000, 'W');
  // The text arrives as one paste event and not as typed keys; the frames after it give the layout
  // the chance to grow if it were going to.
  frames.event(tk::ev::Paste{name});
  run(a);
  run(a);
  EXPECT_EQ(a.guest_name, name);
  EXPECT_EQ(rect(WidgetKey("guest-name")), before);
  // The button fills the content width and the field's rectangle is 24 narrower, 328 against 352,
  // so this holds only while the card keeps its width.
  EXPECT_EQ(rect(WidgetKey("guest-go")).width(), before.width() + 24) << "the card did not grow";
  press_enter(a);
  const auto sent = workers->named("sign_in");
  ASSERT_EQ(sent.size(), 1u);
  // Argument 3 is the name; all 10000 letters must arrive, so the field may clip what it draws but
  // not what it holds.
  EXPECT_EQ(sent[0].args[3], name);
}

TEST_F(Welcome, TopBarButtons) {
  auto& a = signed_out();
  // L is the bar's width and F its left edge: 560 - 496 = 64. The theme button therefore spans
  // 1016 to 1056, and the language button ends at 1008, a gap of 8.
  const float L = 992, F = 560 - L / 2;
  EXPECT_EQ(rect(WidgetKey("theme")), tk::Rect({F + L - 40, 24}, {F + L, 64}));
  const tk::Rect lang = rect(WidgetKey("lang"));
  EXPECT_FLOAT_EQ(lang.max.x, F + L - 48);
  EXPECT_FLOAT_EQ(rect(WidgetKey("quorb")).max.x, lang.min.x - 8);

  ASSERT_TRUE(click(a, WidgetKey("quorb")));
  ASSERT_TRUE(frames.output().platform_output.open_url);
  EXPECT_TRUE(frames.output().platform_output.open_url->new_tab);
  EXPECT_EQ(frames.output().platform_output.open_url->url, welcome::kWebsiteUrl);

  ASSERT_TRUE(rest_and_click(a, WidgetKey("lang")));
  ASSERT_TRUE(a.popup);
  // The menu is 170 left of the button's right edge, 1008 - 170 = 838, and opens 8 below the
  // button.
  EXPECT_FLOAT_EQ(a.popup->anchor_x, lang.max.x - 170);
  EXPECT_FLOAT_EQ(a.popup->anchor_y, lang.max.y + 8);

  ASSERT_TRUE(a.popup->as<ui::Popup::LanguageMenu>());
  frames.key(tk::Key::Escape);
  run(a);
  ASSERT_FALSE(a.popup);

  ASSERT_TRUE(a.dark_theme);
  ASSERT_TRUE(rest_and_click(a, WidgetKey("theme")));
  EXPECT_FALSE(a.dark_theme);
  // The state and the stored setting are checked separately, because the choice must be saved at
  // the click and not only shown.
  EXPECT_EQ(app::read_setting("theme"), "light");
  // The pointer still rests on the button from the click before, so a plain click will do.
  ASSERT_TRUE(click(a, WidgetKey("theme")));
  EXPECT_EQ(app::read_setting("theme"), "dark");
}

}  // namespace

namespace {

// A pointer click as the window system may deliver it: the press and the release in one frame,
// right after typing into a field.
TEST_F(Welcome, AQuickClickOnTheButtonAfterTypingSignsIn) {
  auto& a = signed_out();
  ASSERT_TRUE(click(a, WidgetKey("acct-email")));
  frames.type("a@b");
  run(a);
  ASSERT_TRUE(click(a, WidgetKey("acct-pass")));
  frames.type("pw");
  run(a);
  // The pointer gets a frame of its own to arrive, so only the click itself is squeezed into one
  // frame.
  frames.move(rect(WidgetKey("acct-go")).center());
  run(a);
  // No run() between the two calls, which puts press and release into the same frame.
  frames.press();
  frames.release();
  run(a);
  run(a);
  const auto sent = workers->named("sign_in");
  // Exactly one request: the click must not be lost while the focus leaves the password field, nor
  // be counted twice.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args[1], "a@b");
  EXPECT_EQ(sent[0].args[2], "pw");
}

}  // namespace
