/*
 * Checks the home screen's layout, its three tiles and its note for guests and unverified
 * addresses. The column, grid and note rules are first asked directly as plain functions, then the
 * screen is drawn and the recorded texts and widget rectangles are compared with the same numbers.
 * Most tests size the window with centre_width(), draw with show() and click through the whole
 * window. Tests that start with a dialog open use draw_alone() and then click_alone(), which draw
 * the screen by itself.
 */
#include "chat/home_screen.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/unit/chat/main_window_fixture.hpp"

namespace {

using chattest::MainWindowTest;
using ui::WidgetKey;

// The centre column starts at 358 for every window: card margin, inset, rail and sidebar.
constexpr float kCentreLeft = 26 + 64 + 10 + 248 + 10;
constexpr float kCentreRightMargin = 26;

class HomeScreen : public MainWindowTest {
 protected:
  // A window whose centre column is `centre_width` wide, tall enough to show the whole screen.
  void centre_width(float w, float height = 1400) {
    // Adds what stands on both sides of the column: a centre of 600 needs a window of 358 + 600 +
    // 26 = 984.
    frames.set_screen({kCentreLeft + w + kCentreRightMargin, height});
  }

  app::ChatApp& maya() {
    auto& a = signed_in();
    a.me->name = "Maya";
    a.me->handle = "maya";
    return a;
  }

  // The home screen alone, the way the centre hands it its rectangle, without the dialog host:
  // a click still lands on the screen while a dialog is open.
  void draw_alone(app::ChatApp& a, float w) {
    // The screen fills the window from 0, 0 here, so kCentreLeft plays no part in its positions.
    frames.set_screen({w, 1200});
    // The app is held by reference and the callable is kept in draw_, so the app must still be
    // there for later clicks; the width is copied.
    const auto draw = [&a, w, this](tk::Ui& ui) {
      chat::home_screen(ui, frames.palette(), a, tk::Rect({0, 0}, {w, 1200}), *a.me);
    };
    frames.frame_ui(draw);
    frames.frame_ui(draw);
    // Kept so that click_alone() draws its frames with the same app and width.
    draw_ = draw;
  }
  // Call draw_alone() first: until then draw_ is empty and calling it would throw. The pointer is
  // brought over the widget before the click, and a failed hover ends the attempt.
  bool click_alone(const WidgetKey& key) {
    if (!frames.hover(key, draw_)) return false;
    return frames.click(key, draw_);
  }

 private:
  std::function<void(tk::Ui&)> draw_;
};

TEST_F(HomeScreen, ContentInsetIsFivePercentWithinEighteenAndFortyEight) {
  // Five percent of 200 is 10, raised to 18, and of 1400 is 70, cut to 48. 360 and 960 are the
  // widths where five percent meets the two limits exactly.
  struct Case {
    float width, inset;
  } cases[] = {{200, 18}, {360, 18}, {600, 30}, {960, 48}, {1400, 48}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // A left edge other than 0 shows that the inset is added to the edge given, while the width
    // loses it on both sides.
    const auto col = chat::home_column(100, c.width);
    EXPECT_FLOAT_EQ(col.inset, c.inset);
    EXPECT_FLOAT_EQ(col.left, 100 + c.inset);
    EXPECT_FLOAT_EQ(col.width, c.width - 2 * c.inset);
  }
}

TEST_F(HomeScreen, StatusPillAndGreetingStartAtTheContentEdge) {
  // Centres of 300 and 1200 give 15 and 60 before the limits, so the drawn screen is checked at
  // both limits and at one width between them.
  struct Case {
    float centre;
    float inset;
  } cases[] = {{300, 18}, {600, 30}, {1200, 48}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.centre);
    auto& a = maya();
    a.live_connected = false;  // the pill says online whatever the connection does
    centre_width(c.centre);
    show(a);
    const float X = kCentreLeft + c.inset;
    const auto pill = frames.record().text("Online as @maya");
    ASSERT_TRUE(pill.has_value());
    // The text starts 30 inside the pill, whose own left edge is the content edge X.
    EXPECT_FLOAT_EQ(pill->rect.left(), X + 30);
    EXPECT_EQ(pill->color, frames.palette().text_dim);
    // Home header 52, the divider, then 36 of space and the 32-point pill row.
    const float row_top = 70 + 53 + 36;
    // With row_top at 159, the pill's text is centred at 175, half way down its 32-point row. The
    // greeting starts 18 below that row, at 209.
    EXPECT_NEAR(pill->rect.center().y, row_top + 16, 0.5);
    const auto hi = frames.record().text("Hi, Maya.");
    ASSERT_TRUE(hi.has_value());
    EXPECT_FLOAT_EQ(hi->rect.left(), X);
    EXPECT_NEAR(hi->rect.top(), row_top + 32 + 18, 0.5);
  }
}

TEST_F(HomeScreen, GreetingAndPillAreTranslated) {
  auto& a = maya();
  i18n::set_ui_hebrew(true);
  centre_width(600);
  // Only the sentences around them change with the language: the name and the handle must still be
  // painted as they were typed.
  show(a);
  EXPECT_FALSE(painted("Online as @maya"));
  EXPECT_FALSE(frames.record().texts_containing("maya").empty());
  EXPECT_FALSE(painted("Hi, Maya."));
  EXPECT_FALSE(frames.record().texts_containing("Maya").empty());
}

TEST_F(HomeScreen, TileColumnsFollowTheContentWidth) {
  // The columns change at exactly 450 and 680, so each limit is tried with a value just below it.
  // Rows are what three tiles need, so two columns take two rows. A width of 0 or one that is not
  // a number falls back to a single column.
  struct Case {
    float content;
    int columns, rows;
  } cases[] = {{100, 1, 3}, {449.9f, 1, 3}, {450, 2, 2}, {679.9f, 2, 2},
               {680, 3, 1}, {5000, 3, 1},   {0, 1, 3},   {std::numeric_limits<float>::quiet_NaN(), 1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const auto g = chat::tile_grid(c.content);
    EXPECT_EQ(g.columns, c.columns);
    EXPECT_EQ(g.rows, c.rows);
    // A width that is not a number gives nothing to compare with. Otherwise the gaps of 10 come
    // off first: 680 in three columns leaves (680 - 20) / 3 = 220 for each tile.
    if (std::isfinite(c.content)) {
      EXPECT_FLOAT_EQ(g.tile_width, (c.content - (c.columns - 1) * 10) / c.columns);
    }
  }
}

TEST_F(HomeScreen, TilesStandInColumnsAndRowsOfTheGrid) {
  // (column, row) of tiles 0..2 for centre widths whose content is 360, 450 and 904 wide.
  struct Case {
    // The content is the centre less the inset on both sides: 400 - 2 * 20, 500 - 2 * 25 and 1000
    // - 2 * 48.
    float centre;
    float content;
    int at[3][2];
  } cases[] = {
      {400, 360, {{0, 0}, {0, 1}, {0, 2}}},
      {500, 450, {{0, 0}, {1, 0}, {0, 1}}},
      {1000, 904, {{0, 0}, {1, 0}, {2, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.centre);
    auto& a = maya();
    centre_width(c.centre);
    show(a);
    const auto g = chat::tile_grid(c.content);
    // Half of the width that the content leaves over is the inset, for example (1000 - 904) / 2 =
    // 48.
    const float X = kCentreLeft + (c.centre - c.content) / 2;
    const auto first = frames.rect_of(WidgetKey("tile", 0));
    ASSERT_TRUE(first.has_value());
    // The first tile's height is the row step for all of them, so the row positions below hold
    // only if the rows are equally high.
    const float H = first->height();
    EXPECT_GE(H, 120);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const auto r = frames.rect_of(WidgetKey("tile", static_cast<std::uint64_t>(i)));
      ASSERT_TRUE(r.has_value());
      // One column step is a tile and its gap: with 904 of content a tile is about 294.67 wide,
      // and the third starts about 609.33 from X.
      EXPECT_NEAR(r->left(), X + c.at[i][0] * (g.tile_width + 10), 0.01);
      EXPECT_NEAR(r->top(), first->top() + c.at[i][1] * (H + 10), 0.01);
      EXPECT_NEAR(r->width(), g.tile_width, 0.01);
    }
    EXPECT_TRUE(painted("Create a group"));
    EXPECT_TRUE(painted("Start a direct message."));
  }
}

TEST_F(HomeScreen, AHoveredTileLiftsAndTakesTheFocusBorder) {
  auto& a = maya();
  centre_width(1000);
  show(a);
  // Looked up anew at each call, since the title moves when the tile is hovered.
  const auto title = [&] { return text_rect("Join a group")->top(); };
  const float resting = title();
  ASSERT_TRUE(hover(a, WidgetKey("tile", 1)));
  EXPECT_FLOAT_EQ(title(), resting - 1);
  const auto tile = *frames.rect_of(WidgetKey("tile", 1));
  bool focus_border = false;
  for (const auto& s : frames.record().all<tk::RectShape>()) {
    // The tile's key keeps its resting rectangle while the painting moves up by 1, hence the - 1.
    // The border's rectangle lies another half point inside the painted edge.
    if (s.stroke.color == frames.palette().border_focus &&
        std::abs(s.rect.top() - (tile.top() - 1 + 0.5f)) < 0.01)
      focus_border = true;
  }
  EXPECT_TRUE(focus_border);
}

TEST_F(HomeScreen, ATileOpensItsDialogInPlaceOfTheOpenOne) {
  struct Case {
    const char* about;
    std::optional<ui::Dialog> before;
    std::uint64_t tile;
  };
  // Each of these fields differs from what a new form holds, so anything carried over from the old
  // dialog into the new one would show up in the checks.
  ui::Dialog::AddGroup typed;
  typed.name = "half typed";
  typed.code = "123";
  typed.error = "old error";
  typed.busy = true;
  typed.call_group = true;
  ui::Dialog::NewMessage searching;
  searching.query = "dan";
  const Case cases[] = {
      {"create, nothing open", std::nullopt, 0},
      {"join over a half-typed add-group dialog", ui::Dialog(typed), 1},
      {"create over a half-typed add-group dialog", ui::Dialog(typed), 0},
      {"message over settings", ui::Dialog(ui::Dialog::Settings{}), 2},
      {"message over a running search", ui::Dialog(searching), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.about);
    auto& a = maya();
    a.dialog = c.before;
    // The same text as the query of the running search, to tell whether the tile clears it.
    a.last_user_search = "dan";
    // Drawn alone because a dialog is already open in most cases, and the click has to reach the
    // tile behind it.
    draw_alone(a, 1000);
    ASSERT_TRUE(click_alone(WidgetKey("tile", c.tile)));
    ASSERT_TRUE(a.dialog.has_value());
    if (c.tile < 2) {
      const auto* form = a.dialog->as<ui::Dialog::AddGroup>();
      ASSERT_NE(form, nullptr);
      // Tiles 0 and 1 open the same dialog, and the tile's number is the tab it opens at.
      EXPECT_EQ(form->tab, c.tile);
      EXPECT_EQ(form->name, "");
      EXPECT_EQ(form->code, "");
      EXPECT_EQ(form->error, "");
      EXPECT_FALSE(form->busy);
      EXPECT_FALSE(form->call_group);
      // Opening the add-group form leaves the search memory alone; only the message tile resets
      // it.
      EXPECT_EQ(a.last_user_search, "dan");
    } else {
      const auto* form = a.dialog->as<ui::Dialog::NewMessage>();
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->query, "");
      EXPECT_TRUE(form->found.empty());
      EXPECT_EQ(form->found_for, "");
      EXPECT_EQ(a.last_user_search, "") << "the dialog's first search must run";
    }
  }
}

TEST_F(HomeScreen, ATileClickedInTheWindowOpensItsDialog) {
  // The way through the complete window, with no dialog open beforehand, where the test above
  // draws only the screen.
  auto& a = maya();
  centre_width(800);
  show(a);
  ASSERT_TRUE(click(a, WidgetKey("tile", 1)));
  ASSERT_TRUE(a.dialog.has_value());
  ASSERT_NE(a.dialog->as<ui::Dialog::AddGroup>(), nullptr);
  EXPECT_EQ(a.dialog->as<ui::Dialog::AddGroup>()->tab, 1);
}

TEST_F(HomeScreen, NoteForGuestsAndUnverifiedSchoolAddresses) {
  // Being a guest goes before the address. Otherwise an unverified address must end in the
  // school's domain, compared without regard to ASCII capitals only. The domain alone is the
  // shortest address that matches, and text after it spoils the match.
  struct Case {
    const char* about;
    bool guest, verified;
    std::optional<std::string> mail;
    chat::HomeNote note;
  } cases[] = {
      {"guest", true, false, std::nullopt, chat::HomeNote::Guest},
      {"guest with an unverified school address", true, false, "dana@quorb.org.il", chat::HomeNote::Guest},
      {"unverified school address", false, false, "dana@quorb.org.il", chat::HomeNote::Verify},
      {"typed with capitals", false, false, "Dana@QUORB.Org.IL", chat::HomeNote::Verify},
      {"the domain alone, 13 bytes", false, false, "@quorb.org.il", chat::HomeNote::Verify},
      {"verified school address", false, true, "dana@quorb.org.il", chat::HomeNote::None},
      {"another domain", false, false, "dana@example.com", chat::HomeNote::None},
      {"the domain followed by more", false, false, "dana@quorb.org.il.example", chat::HomeNote::None},
      {"a non-ASCII capital is not lowered", false, false, "dana@quorb.org.\xc4\xb0l", chat::HomeNote::None},
      {"no address", false, false, std::nullopt, chat::HomeNote::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.about);
    auto& a = maya();
    a.me->guest = c.guest;
    a.me->verified = c.verified;
    a.me->mail = c.mail;
    // The rule is asked directly first, so a failure shows whether the rule or its drawing is at
    // fault.
    EXPECT_EQ(chat::home_note(*a.me), c.note);
    centre_width(800);
    show(a);
    // Both keys are checked in every case, so a case that expects one note also proves that the
    // other isn't drawn, and None proves that neither is.
    EXPECT_EQ(drawn(WidgetKey("guest-note")), c.note == chat::HomeNote::Guest);
    EXPECT_EQ(drawn(WidgetKey("verify-note")), c.note == chat::HomeNote::Verify);
    EXPECT_EQ(!frames.record().texts_containing("Create an account").empty(),
              c.note == chat::HomeNote::Guest);
    EXPECT_EQ(!frames.record().texts_containing("Send me a code").empty(), c.note == chat::HomeNote::Verify);
  }
}

TEST_F(HomeScreen, NoteBoxIsAtMostSevenHundredTwentyWide) {
  // At a centre of 500 the box fills the content, 450. At 1200 the content is 1104 and the box
  // stops at 720, still starting at the content edge.
  struct Case {
    float centre, inset, box;
  } cases[] = {{500, 25, 450}, {1200, 48, 720}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.centre);
    auto& a = maya();
    a.me->guest = true;
    centre_width(c.centre);
    show(a);
    const auto box = frames.rect_of(WidgetKey("guest-note"));
    ASSERT_TRUE(box.has_value());
    EXPECT_FLOAT_EQ(box->left(), kCentreLeft + c.inset);
    EXPECT_FLOAT_EQ(box->width(), c.box);
    const auto text = frames.record().texts_containing("You're a guest. ");
    ASSERT_EQ(text.size(), 1u);
    // The text begins 34 from the box's left edge, and the box grows with it: 14 above and 14
    // below make the 28 added to the text's height.
    EXPECT_FLOAT_EQ(text[0].rect.left(), box->left() + 34);
    EXPECT_NEAR(text[0].rect.top(), box->top() + 14, 0.5);
    EXPECT_NEAR(box->height(), text[0].rect.height() + 28, 0.5);
  }
}

TEST_F(HomeScreen, GuestNoteOpensTheAccountSettings) {
  auto& a = maya();
  a.me->guest = true;
  centre_width(800);
  show(a);
  ASSERT_TRUE(click(a, WidgetKey("guest-note")));
  ASSERT_TRUE(a.dialog.has_value());
  const auto* settings = a.dialog->as<ui::Dialog::Settings>();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->form.tab, 1) << "the Account tab";
  // The guest note only opens settings; asking for a code belongs to the other note.
  EXPECT_TRUE(workers->named("resend_code").empty());
}

TEST_F(HomeScreen, VerifyNoteResetsTheFormOpensTheCheckAndAsksQuietly) {
  auto& a = maya();
  a.me->mail = "dana@quorb.org.il";
  // Left over from an earlier attempt: the code, the error and the busy mark must all be gone when
  // the dialog opens.
  a.email_check.code = "123";
  a.email_check.error = "wrong code";
  a.email_check.busy = true;
  centre_width(800);
  show(a);
  ASSERT_TRUE(click(a, WidgetKey("verify-note")));
  ASSERT_TRUE(a.dialog.has_value());
  EXPECT_NE(a.dialog->as<ui::Dialog::CheckEmail>(), nullptr);
  EXPECT_EQ(a.email_check.code, "");
  EXPECT_EQ(a.email_check.error, "");
  EXPECT_FALSE(a.email_check.busy);
  ASSERT_EQ(workers->named("resend_code").size(), 1u);
  // Exactly one request, with its arguments recorded as strings; the "true" is what makes it
  // quiet.
  EXPECT_EQ(workers->named("resend_code")[0].args, (std::vector<std::string>{"en", "true"}));
  // The answer is handed in directly, and no flash may follow from it.
  a.handle_event(svc::AppEvent::CodeSent{true}, true);
  EXPECT_FALSE(a.flash.has_value()) << "a quiet request confirms nothing";
}

TEST_F(HomeScreen, VerifyNoteReplacesAnOpenDialog) {
  auto& a = maya();
  a.me->mail = "dana@quorb.org.il";
  a.dialog = ui::Dialog(ui::Dialog::NewMessage{});
  // The open dialog would take the click in the full window, so the screen is drawn alone.
  draw_alone(a, 900);
  ASSERT_TRUE(click_alone(WidgetKey("verify-note")));
  ASSERT_TRUE(a.dialog.has_value());
  EXPECT_NE(a.dialog->as<ui::Dialog::CheckEmail>(), nullptr);
  // Several frames are drawn around the click, yet the code is asked for just once.
  EXPECT_EQ(workers->named("resend_code").size(), 1u);
}

}  // namespace
