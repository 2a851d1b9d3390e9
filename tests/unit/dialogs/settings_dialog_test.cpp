// The settings dialog through the application's real frame with the worker spy: what a save
// sends, the picture's upload and removal, a guest's account form in both modes, the signed-in
// account's note and sign-out, the notification rows and their settings, and how a refusal or a
// second click is met.

#include "dialogs/settings_dialog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/settings.hpp"
#include "dialogs/menus.hpp"
#include "tests/support/screen_harness.hpp"
#include "ui/dialog.hpp"
#include "ui/dialog_host.hpp"
#include "ui/input_queries.hpp"

namespace {

using nlohmann::json;
using ui::WidgetKey;

// Drives the settings dialog through whole application frames: a test signs a user in, opens a
// tab, edits the live form or sends input, then compares the worker spy's records with the form
// and the painted frame. Worker answers are not real; the tests push them in as events through
// send, which runs a frame so the application takes them up before anything is checked. The order
// of calls matters: open starts a case over and empties the spy's spawns, and rectangles and texts
// describe just the latest frame. A form changed by hand therefore needs a run before its effect
// on the screen can be read.
class SettingsDialog : public screentest::ScreenTest {
 protected:
  // The handle "dana" and colour 3 are the baseline that the expected save bodies are written
  // against, so changing them here changes what counts as an edited username there. Passing
  // std::nullopt gives an account without mail.
  static svc::User account(std::optional<std::string> mail = "dana@example.com") {
    svc::User u = user(1, "Dana");
    u.handle = "dana";
    u.color = 3;
    u.mail = std::move(mail);
    return u;
  }
  // Shares id 1 with account(), so the guest flag is what tells the two kinds of user apart.
  static svc::User guest() {
    svc::User u = user(1, "Guest 12");
    u.handle = "guest12";
    u.guest = true;
    u.mail = "guest@example.com";  // a guest never shows one, whatever the record says
    return u;
  }
  // A signed-in app with the dialog open on a tab, drawn until it sits at its real size.
  app::ChatApp& open(const svc::User& me, int tab = 0) {
    auto& a = make_app();
    a.handle_event(svc::AppEvent::SignedIn{me}, true);
    // Drops any focus left from an earlier frame or case, so that the dialog's first field can
    // take it; the colour swatch test types without clicking first and depends on that.
    frames.ctx().memory().clear_focus();
    dialogs::open_settings(a, tab);
    for (int i = 0; i < 4; ++i) run(a);
    // Forgets whatever signing in and the first frames started. Counts such as "one save" then
    // begin at zero, also for the later cases of a loop that calls open each time.
    workers->spawns.clear();
    return a;
  }
  // Returns the form inside the open dialog, so writing to it edits what the next frame draws and
  // what a save sends. With no settings dialog open, the EXPECT records the failure and a static
  // empty form is returned, which lets the test go on without a null dereference. Do not keep the
  // reference past the closing of the dialog.
  static ui::SettingsForm& form(app::ChatApp& a) {
    auto* s = ui::open_dialog_as<ui::Dialog::Settings>(a.dialog);
    EXPECT_TRUE(s);
    static ui::SettingsForm none;
    return s ? s->form : none;
  }
  // The dialog is centred on the size it had in the previous frame, so a form changed by hand
  // settles for two frames before the pointer aims at it.
  bool click(app::ChatApp& a, const WidgetKey& key) {
    run(a);
    run(a);
    // The qualified name is needed: a plain click(a, key) would find this function again and
    // recurse without end.
    return ScreenTest::click(a, key);
  }
  // Answers for the latest frame only, so after a change made by hand a run has to come before
  // asking.
  bool shown(const WidgetKey& key) const { return frames.rect_of(key).has_value(); }
  // Every text the last frame painted, joined, so a wrapped paragraph reads as one.
  std::string painted() const {
    std::string all;
    // The space after each text keeps the last word of one line from running into the first word
    // of the next.
    for (const auto& t : frames.record().texts()) all += t.text + " ";
    return all;
  }
  // Parsing the first argument makes the comparison one of JSON values, so neither key order nor
  // spacing counts. A record without arguments or with malformed JSON throws and fails the test.
  std::vector<json> saves() const {
    std::vector<json> out;
    for (const auto& s : workers->named("save_profile")) out.push_back(json::parse(s.args.at(0)));
    return out;
  }
  // Press and release fall in separate frames, so the key is up again before a later call and that
  // call counts as a new press. The key goes to whichever field has the focus, so click the field
  // first.
  void press_enter(app::ChatApp& a) {
    frames.key(tk::Key::Enter);
    run(a);
    frames.key(tk::Key::Enter, false);
    run(a);
  }
  void send(app::ChatApp& a, svc::AppEvent event) {
    // The channel is emptied during a frame; without this run the caller would still see the state
    // from before the event.
    a.events_tx.send(std::move(event));
    run(a);
  }
};

TEST_F(SettingsDialog, OpenSettingsMakesTheFormFromTheSignedInUser) {
  svc::User me = account();
  me.avatar = "/u/pic1/picture";
  for (int tab : {0, 1, 2}) {
    SCOPED_TRACE(tab);
    auto& a = open(me, tab);
    const auto& f = form(a);
    EXPECT_EQ(f.name, "Dana");
    EXPECT_EQ(f.handle, "dana");
    // A picture already on the record is shown but is not waiting to be saved, which is why
    // picture_shown has a value while avatar_to_save has none.
    EXPECT_EQ(f.picture_shown, "/u/pic1/picture");
    EXPECT_FALSE(f.avatar_to_save);
    EXPECT_EQ(f.color, 3);
    EXPECT_TRUE(f.create_account);
    EXPECT_TRUE(f.keep_guest);
    EXPECT_FALSE(f.busy);
    EXPECT_EQ(f.tab, tab);
    EXPECT_TRUE(f.email.empty() && f.password.empty() && f.error.empty());
  }
}

// The name and the colour go with each save, the username only if its trimmed text differs from
// the current one. "  dana\t" trims to "dana", so no handle is sent. " neo " trims to "neo", which
// differs, and then the text goes out with its spaces. An empty field differs from "dana" as well
// and is sent as "". Trimming thus decides whether to send, not what to send.
TEST_F(SettingsDialog, SaveSendsTheNameAsTypedAndTheUsernameOnlyWhenChangedOnceTrimmed) {
  struct Case {
    const char* name;
    const char* typed_name;
    const char* typed_handle;
    std::int64_t color;
    json body;
  };
  const Case cases[] = {
      {"nothing changed", "Dana", "dana", 3, {{"name", "Dana"}, {"color", 3}}},
      {"a blank name goes as typed", "   ", "dana", 3, {{"name", "   "}, {"color", 3}}},
      {"an empty name goes as typed", "", "dana", 3, {{"name", ""}, {"color", 3}}},
      {"spaces around the same username", "Dana", "  dana\t", 3, {{"name", "Dana"}, {"color", 3}}},
      {"a new username", "Dana", "dana_k", 3, {{"name", "Dana"}, {"color", 3}, {"handle", "dana_k"}}},
      {"a new username goes untrimmed",
       "Dana",
       " neo ",
       3,
       {{"name", "Dana"}, {"color", 3}, {"handle", " neo "}}},
      {"a cleared username", "Dana", "", 3, {{"name", "Dana"}, {"color", 3}, {"handle", ""}}},
      {"another colour", "Dana K", "dana", 7, {{"name", "Dana K"}, {"color", 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = open(account());
    form(a).name = c.typed_name;
    form(a).handle = c.typed_handle;
    form(a).color = c.color;
    // Planted so that the check for an empty error further down proves the save cleared it;
    // without it the line would be empty anyway.
    form(a).error = "an old error";
    ASSERT_TRUE(click(a, WidgetKey("pf-save")));
    const auto sent = saves();
    ASSERT_EQ(sent.size(), 1u);
    // Compares the whole object, so a stray "handle" or "avatar" key fails the case just as a
    // wrong value does.
    EXPECT_EQ(sent[0], c.body);
    EXPECT_TRUE(form(a).busy);
    EXPECT_TRUE(form(a).error.empty());
  }
}

TEST_F(SettingsDialog, TheColourSwatchAndEnterInEitherFieldSubmit) {
  auto& a = open(account());
  ASSERT_TRUE(ui::has_focus(frames.ctx(), WidgetKey("pf-name").id())) << "the first field takes the focus";
  // Typed without a click: the focus puts it at the end of the name field, turning "Dana" into
  // "Dana K", as the first save confirms.
  frames.type(" K");
  run(a);
  ASSERT_TRUE(click(a, WidgetKey("pf-color", 9)));
  EXPECT_EQ(form(a).color, 9);
  // Picking a swatch changes the form and nothing else; the colour travels with the next submit.
  EXPECT_TRUE(saves().empty());
  // Enter submits from a focused field, so the focus is brought back to the name after the click
  // on the swatch.
  ASSERT_TRUE(click(a, WidgetKey("pf-name")));
  press_enter(a);
  ASSERT_EQ(saves().size(), 1u);
  EXPECT_EQ(saves()[0], (json{{"name", "Dana K"}, {"color", 9}}));

  // Ends the busy state that the first save began; while it lasted, the second Enter would be
  // ignored. The refusal leaves the name and colour in the form, so the second body repeats them
  // and adds "dana2", which differs from the unchanged "dana" of the signed-in user.
  send(a, svc::AppEvent::ActionFailed{"try again"});
  ASSERT_TRUE(click(a, WidgetKey("pf-handle")));
  frames.type("2");
  run(a);
  press_enter(a);
  ASSERT_EQ(saves().size(), 2u);
  EXPECT_EQ(saves()[1], (json{{"name", "Dana K"}, {"color", 9}, {"handle", "dana2"}}));
}

// The initials come from the trimmed name: "Noa Levi" gives one letter from each word, " Dana "
// the first two letters of its single word in capitals, and a name with nothing left after
// trimming a question mark.
TEST_F(SettingsDialog, ThePreviewShowsQuestionMarkInitialsForABlankName) {
  const struct {
    const char* typed;
    const char* initials;
  } cases[] = {{"   ", "?"}, {"", "?"}, {"Noa Levi", "NL"}, {" Dana ", "DA"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto& a = open(account());
    form(a).name = c.typed;
    run(a);
    const auto initials = frames.record().text(c.initials);
    ASSERT_TRUE(initials);
    EXPECT_EQ(initials->color, tk::Color32::kWhite);
    EXPECT_EQ(form(a).name, c.typed) << "the form keeps what was typed";
  }
}

// Two fields carry the picture: picture_shown is the path on display, and avatar_to_save is the
// pending change, where no value means unchanged, an empty string means remove, and an id means a
// new picture. One dialog goes through all the steps, each starting from the state the previous
// one left, so they can't be reordered.
TEST_F(SettingsDialog, APictureIsChosenUploadedAndSavedUntilTheSaveSucceedsAndARemovalSendsAnEmptyAvatar) {
  svc::User me = account();
  me.avatar = "/u/old/picture";
  auto& a = open(me);
  EXPECT_TRUE(shown(WidgetKey("pf-pic", "rm"))) << "Remove is offered while a picture is shown";

  ASSERT_TRUE(click(a, WidgetKey("pf-pic", "up")));
  const auto picker = workers->named("file_picker");
  ASSERT_EQ(picker.size(), 1u);
  EXPECT_EQ(picker[0].args, (std::vector<std::string>{"1", "0"}));
  // Choosing a file starts the upload at once; Save is only needed afterwards, to attach the
  // result to the profile.
  send(a, svc::AppEvent::FilesPicked{svc::PictureTarget::Profile, 0, {"/tmp/me.png"}});
  ASSERT_EQ(workers->named("upload_picture").size(), 1u);
  EXPECT_EQ(workers->named("upload_picture")[0].args, (std::vector<std::string>{"1", "0", "/tmp/me.png"}));

  // The answer carries a bare id. The form shows the path built from it, "/u/f42/picture", but
  // keeps "f42" itself for the save.
  send(a, svc::AppEvent::PictureUploaded{std::string("f42"), svc::PictureTarget::Profile, 0});
  EXPECT_EQ(form(a).picture_shown, "/u/f42/picture");
  EXPECT_EQ(form(a).avatar_to_save, "f42");

  struct Step {
    const char* name;
    bool remove_first;
    bool refused;
    json avatar;  // null: no "avatar" key
  };
  // A refusal keeps the pending change, so the second step sends "f42" again with no new upload,
  // and the fifth sends "" again without another click on Remove. A successful save clears it, so
  // the third and sixth steps send no avatar at all.
  const Step steps[] = {{"the upload, refused", false, true, "f42"},
                        {"the upload, saved", false, false, "f42"},
                        {"saved again untouched", false, false, nullptr},
                        {"removed, refused", true, true, ""},
                        {"removed, saved", false, false, ""},
                        {"saved again after the removal", false, false, nullptr}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.remove_first) {
      ASSERT_TRUE(click(a, WidgetKey("pf-pic", "rm")));
      EXPECT_FALSE(form(a).picture_shown);
      // The button's rectangle comes from a painted frame, so one more is drawn before its absence
      // is checked.
      run(a);
      EXPECT_FALSE(shown(WidgetKey("pf-pic", "rm"))) << "nothing left to remove";
    }
    // Each step expects exactly one save, so the earlier steps' records have to go.
    workers->spawns.clear();
    ASSERT_TRUE(click(a, WidgetKey("pf-save")));
    const auto sent = saves();
    ASSERT_EQ(sent.size(), 1u);
    // Looks for the absence of the key and not for an empty value, because an empty string would
    // ask for a removal.
    if (s.avatar.is_null()) {
      EXPECT_FALSE(sent[0].contains("avatar"));
    } else {
      EXPECT_EQ(sent[0].at("avatar"), s.avatar);
    }
    if (s.refused) {
      // The picture the dialog shows is still to be saved.
      send(a, svc::AppEvent::ActionFailed{"that username is taken"});
      // After a removal this is an optional that holds "", which is not equal to one without a
      // value; the pending removal must survive the refusal.
      EXPECT_EQ(form(a).avatar_to_save, s.avatar.get<std::string>());
    } else {
      // Plays the server's answer: the record as it was, with the picture now on display, or none
      // after the removal.
      svc::User saved = me;
      saved.avatar = form(a).picture_shown;
      send(a, svc::AppEvent::ProfileSaved{saved});
      EXPECT_FALSE(form(a).avatar_to_save);
    }
    EXPECT_FALSE(form(a).busy);
  }
  ASSERT_TRUE(a.flash);
  EXPECT_EQ(a.flash->text, "Profile saved");
  EXPECT_TRUE(a.dialog) << "the dialog stays open on its tab";
}

// A failed upload reports through the flash, unlike a refused save, whose text goes to the form's
// error line. Neither picture field may change, or the next save would send an avatar that was not
// uploaded.
TEST_F(SettingsDialog, AFailedUploadShowsAFlashAndLeavesThePicture) {
  auto& a = open(account());
  send(a, svc::AppEvent::PictureUploaded{std::unexpected(std::string("the picture is too large")),
                                         svc::PictureTarget::Profile, 0});
  EXPECT_FALSE(form(a).picture_shown);
  EXPECT_FALSE(form(a).avatar_to_save);
  ASSERT_TRUE(a.flash);
  EXPECT_EQ(a.flash->text, "the picture is too large");
}

// The expected arguments are the mode, the e-mail, the password and the keep flag as text.
// Switching to sign-in hides the check box but does not reset it, so the flag is sent in both
// modes.
TEST_F(SettingsDialog, AGuestSignsUpOrInWithKeepGuestInBothModes) {
  enum class How { Button, EnterInEmail, EnterInPassword };
  struct Case {
    const char* name;
    bool sign_in;
    bool untick_keep;
    How how;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"create, keeping the guest", false, false, How::Button, {"signup", "a@b.c", "pw", "true"}},
      {"create, not keeping it", false, true, How::Button, {"signup", "a@b.c", "pw", "false"}},
      {"sign in keeps the default", true, false, How::Button, {"login", "a@b.c", "pw", "true"}},
      {"sign in after unticking", true, true, How::Button, {"login", "a@b.c", "pw", "false"}},
      {"Enter in the e-mail field", false, false, How::EnterInEmail, {"signup", "a@b.c", "pw", "true"}},
      {"Enter in the password field", true, false, How::EnterInPassword, {"login", "a@b.c", "pw", "true"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = open(guest(), 1);
    form(a).error = "old";
    // Comes before the mode change, since the check box can be clicked only while the create mode
    // shows it. The fourth case then sends "false" from a mode in which the box is hidden.
    if (c.untick_keep) {
      ASSERT_TRUE(click(a, WidgetKey("acc-keep")));
    }
    if (c.sign_in) {
      ASSERT_TRUE(click(a, WidgetKey("acc-mode", 1)));
      EXPECT_FALSE(form(a).create_account);
      EXPECT_FALSE(shown(WidgetKey("acc-keep"))) << "the check box goes with the mode";
      EXPECT_FALSE(frames.record().text("Password at least 8 characters."));
    }
    // Set again after the clicks above, which may have cleared it, so that the empty error at the
    // end is due to the submit.
    form(a).error = "old";
    ASSERT_TRUE(click(a, WidgetKey("acc-email")));
    frames.type("a@b.c");
    run(a);
    if (c.how == How::EnterInEmail) {
      press_enter(a);
    } else {
      ASSERT_TRUE(click(a, WidgetKey("acc-pass")));
      frames.type("pw");
      run(a);
      if (c.how == How::EnterInPassword) {
        press_enter(a);
      } else {
        form(a).password = "pw";
        ASSERT_TRUE(click(a, WidgetKey("acc-go")));
      }
    }
    if (c.how == How::EnterInEmail) {
      // Sent before a password was typed: the dialog checks neither field.
      auto args = c.args;
      args[2] = "";
      ASSERT_EQ(workers->named("account_sign_in").size(), 1u);
      EXPECT_EQ(workers->named("account_sign_in")[0].args, args);
    } else {
      ASSERT_EQ(workers->named("account_sign_in").size(), 1u);
      EXPECT_EQ(workers->named("account_sign_in")[0].args, c.args);
    }
    EXPECT_TRUE(form(a).busy);
    EXPECT_TRUE(form(a).error.empty());
    // The button is still there to be clicked while the form is busy, so it's the busy flag that
    // has to stop the second request.
    ASSERT_TRUE(click(a, WidgetKey("acc-go")));
    EXPECT_EQ(workers->named("account_sign_in").size(), 1u) << "a second click finds the form busy";
  }
}

TEST_F(SettingsDialog, TheGuestFormShowsItsNoteHintAndModeLabels) {
  auto& a = open(guest(), 1);
  // The note is a wrapped paragraph painted in pieces, so its sentences are searched in the joined
  // text; labels and hints are looked up as single texts.
  const std::string text = painted();
  EXPECT_NE(text.find("You're using guest mode."), std::string::npos);
  EXPECT_NE(text.find("On another device you start over."), std::string::npos);
  EXPECT_TRUE(frames.record().text("Password at least 8 characters."));
  EXPECT_TRUE(frames.record().text("you@example.com")) << "the e-mail hint";
  EXPECT_TRUE(shown(WidgetKey("acc-keep")));
  EXPECT_FALSE(shown(WidgetKey("acc-out")));
  const auto button = frames.record().text("Create account");
  ASSERT_TRUE(button);

  ASSERT_TRUE(click(a, WidgetKey("acc-mode", 1)));
  EXPECT_TRUE(form(a).keep_guest) << "hidden, the value stays";
  // The mode tab and the button both read "Sign in" now.
  EXPECT_EQ(frames.record().texts_containing("Sign in").size(), 2u);
}

// The note names the mail if there is one and otherwise the handle with an @. Signing out does not
// wait for the worker: the dialog and the signed-in user are gone right after the click, while the
// logout request has only been started.
TEST_F(SettingsDialog, AnAccountSeesWhoIsSignedInAndSignsOutFromEitherTab) {
  struct Case {
    const char* name;
    std::optional<std::string> mail;
    int tab;
    const char* button;
    const char* note;  // in the Account tab
  };
  const Case cases[] = {
      {"mail, Account tab", "dana@example.com", 1, "acc-out", "Signed in as dana@example.com. Your groups"},
      {"no mail, Account tab", std::nullopt, 1, "acc-out", "Signed in as @dana. Your groups"},
      {"Profile tab", "dana@example.com", 0, "pf-out", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = open(account(c.mail), c.tab);
    if (c.note) {
      EXPECT_NE(painted().find(c.note), std::string::npos) << painted();
      EXPECT_FALSE(shown(WidgetKey("acc-email"))) << "no guest form";
    }
    ASSERT_TRUE(click(a, WidgetKey(c.button)));
    EXPECT_FALSE(a.dialog);
    EXPECT_FALSE(a.me);
    EXPECT_EQ(workers->named("logout").size(), 1u);
    EXPECT_TRUE(workers->named("save_profile").empty());
  }
}

// The guest's record has a mail on purpose: a note that depended on the mail alone would pass the
// two account cases and fail this one.
TEST_F(SettingsDialog, OnlyAnAccountWithMailHasTheEmailNoteAndOnlyAnAccountHasSignOut) {
  struct Case {
    const char* name;
    svc::User me;
    bool note;
    bool sign_out;
  };
  const Case cases[] = {
      {"account with mail", account(), true, true},
      {"account without mail", account(std::nullopt), false, true},
      {"guest (with a mail in its record)", guest(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.me, 0);
    EXPECT_EQ(frames.record().texts_containing("Email").size() > 0, c.note);
    if (c.note) {
      EXPECT_NE(painted().find("dana@example.com"), std::string::npos);
    }
    EXPECT_EQ(shown(WidgetKey("pf-out")), c.sign_out);
    EXPECT_TRUE(shown(WidgetKey("pf-save")));
  }
}

TEST_F(SettingsDialog, TheSignOutButtonIsRedAndSizedByItsLabel) {
  auto& a = open(account());
  const tk::Rect out = *frames.rect_of(WidgetKey("pf-out"));
  const tk::Rect save = *frames.rect_of(WidgetKey("pf-save"));
  EXPECT_FLOAT_EQ(out.height(), 40.0f);
  EXPECT_FLOAT_EQ(save.height(), 40.0f);
  EXPECT_GE(save.width(), 90.0f) << "Save is at least 90 wide";
  const auto label = frames.record().text("Sign out");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->color, frames.palette().danger);
  // The label begins 32 from the left edge and the button is 48 wider than it, which leaves 16 on
  // the right.
  EXPECT_NEAR(out.width(), label->rect.width() + 48.0f, 0.5f);
  EXPECT_NEAR(label->rect.min.x, out.min.x + 32.0f, 0.5f);
  bool filled = false;
  // The background is recognised by having exactly the button's rectangle; if several shapes share
  // it, the last one painted decides.
  for (const auto& r : frames.record().all<tk::RectShape>()) {
    if (r.rect == out) filled = r.fill == ui::color_with_opacity(frames.palette().danger, 0.12f);
  }
  EXPECT_TRUE(filled) << "12 % of the danger colour while not hovered";
  frames.move(out.center());
  run(a);
  // Reset, or the result for the resting state would pass for the hovered one when no shape
  // matches.
  filled = false;
  for (const auto& r : frames.record().all<tk::RectShape>()) {
    if (r.rect == out) filled = r.fill == ui::color_with_opacity(frames.palette().danger, 0.20f);
  }
  EXPECT_TRUE(filled) << "20 % while hovered";
}

TEST_F(SettingsDialog, TheNotificationRowsFlipTheirFlagsAndWriteTheirSettings) {
  struct Case {
    const char* row;
    const char* key;
    // A pointer to member lets one loop body serve both flags; comparing it with sound_on picks
    // the other flag, which must not change.
    bool app::ChatApp::*flag;
  };
  const Case cases[] = {{"n-desk", "notify", &app::ChatApp::notifications_on},
                        {"n-sound", "sound", &app::ChatApp::sound_on}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    auto& a = open(account(), 2);
    const bool other_before = c.flag == &app::ChatApp::sound_on ? a.notifications_on : a.sound_on;
    // The row flips the flag, so the expected "0" and then "1" hold only if it starts switched on.
    ASSERT_TRUE(a.*c.flag);
    ASSERT_TRUE(click(a, WidgetKey(c.row)));
    EXPECT_FALSE(a.*c.flag);
    EXPECT_EQ(app::read_setting(c.key), "0");
    // The second click proves the way back and leaves the stored setting on again.
    ASSERT_TRUE(click(a, WidgetKey(c.row)));
    EXPECT_TRUE(a.*c.flag);
    EXPECT_EQ(app::read_setting(c.key), "1");
    EXPECT_EQ(c.flag == &app::ChatApp::sound_on ? a.notifications_on : a.sound_on, other_before);
    EXPECT_FALSE(shown(WidgetKey("pf-save"))) << "the tab has no save button";
  }
}

// The notification state holds the opposite sense, off instead of on, and is brought up to date as
// a frame runs, hence the extra run after the click.
TEST_F(SettingsDialog, TheDesktopFlagReachesTheNotificationStateInTheNextFrame) {
  auto& a = open(account(), 2);
  ASSERT_TRUE(click(a, WidgetKey("n-desk")));
  run(a);
  EXPECT_TRUE(a.notify_state->snapshot().notifications_off);
}

// No answer is sent between the two attempts, so the form stays busy and must turn down both the
// button and Enter.
TEST_F(SettingsDialog, ADoubleSaveSendsOneRequest) {
  enum class Second { Click, Enter };
  for (const Second second : {Second::Click, Second::Enter}) {
    SCOPED_TRACE(second == Second::Click ? "clicked twice" : "clicked, then Enter");
    auto& a = open(account());
    ASSERT_TRUE(click(a, WidgetKey("pf-save")));
    if (second == Second::Click) {
      ASSERT_TRUE(click(a, WidgetKey("pf-save")));
    } else {
      ASSERT_TRUE(click(a, WidgetKey("pf-name")));
      press_enter(a);
    }
    EXPECT_EQ(saves().size(), 1u);
  }
}

// Both kinds of request fail through the same event. All four fields are filled whichever tab is
// open, so the case also shows that a refusal leaves alone the fields of the tab that is not on
// display.
TEST_F(SettingsDialog, ARefusalShowsOnTheErrorLineKeepsTheFormAndAllowsAnotherTry) {
  struct Case {
    const char* name;
    int tab;
    const char* go;
    const char* worker;
  };
  const Case cases[] = {{"profile", 0, "pf-save", "save_profile"},
                        {"guest sign-in", 1, "acc-go", "account_sign_in"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = open(c.tab == 0 ? account() : guest(), c.tab);
    form(a).name = "Dana K";
    form(a).handle = "taken";
    form(a).email = "a@b.c";
    form(a).password = "secret-pw";
    ASSERT_TRUE(click(a, WidgetKey(c.go)));
    send(a, svc::AppEvent::ActionFailed{"that username is taken"});
    run(a);
    const auto line = frames.record().text("that username is taken");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->color, frames.palette().danger);
    EXPECT_FALSE(form(a).busy);
    EXPECT_EQ(form(a).name, "Dana K");
    EXPECT_EQ(form(a).handle, "taken");
    EXPECT_EQ(form(a).email, "a@b.c");
    EXPECT_EQ(form(a).password, "secret-pw");
    EXPECT_TRUE(a.dialog);

    ASSERT_TRUE(click(a, WidgetKey(c.go)));
    // Two in total, the refused one included: the second goes out because the refusal ended the
    // busy state.
    EXPECT_EQ(workers->named(c.worker).size(), 2u);
    EXPECT_TRUE(form(a).error.empty()) << "a new try clears the line";
  }
}

// All tabs work on one form, so typed text outlives a change of tab, whereas an error is about the
// tab it arose on and is dropped.
TEST_F(SettingsDialog, ChangingTabClearsTheErrorAndKeepsWhatWasTyped) {
  auto& a = open(guest(), 0);
  form(a).name = "Noa";
  form(a).error = "refused";
  ASSERT_TRUE(click(a, WidgetKey("set-tab", 1)));
  EXPECT_EQ(form(a).tab, 1);
  EXPECT_TRUE(form(a).error.empty());
  form(a).email = "noa@example.com";
  // The first change already cleared the error, so it is set again for the second change to have
  // something to clear.
  form(a).error = "refused";
  ASSERT_TRUE(click(a, WidgetKey("set-tab", 2)));
  EXPECT_TRUE(form(a).error.empty());
  ASSERT_TRUE(click(a, WidgetKey("set-tab", 0)));
  EXPECT_EQ(form(a).name, "Noa");
  EXPECT_EQ(form(a).email, "noa@example.com");
  EXPECT_TRUE(shown(WidgetKey("pf-name")));
}

TEST_F(SettingsDialog, TheTabsShareTheContentWidth) {
  open(account());
  const float left = frames.rect_of(WidgetKey("set-tab", 0))->min.x;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const tk::Rect cell = *frames.rect_of(WidgetKey("set-tab", i));
    // Each cell is (430 - 16) / 3 = 138 wide and the gap is 4, so the cells start 0, 142 and 284
    // from the first one's left edge.
    EXPECT_NEAR(cell.width(), (430.0f - 16.0f) / 3.0f, 0.01f);
    EXPECT_NEAR(cell.height(), 34.0f, 0.01f);
    EXPECT_NEAR(cell.min.x - left, static_cast<float>(i) * ((430.0f - 16.0f) / 3.0f + 4.0f), 0.01f);
  }
}

// The answer arrives when there is no form left to update. The handler must do without it and
// still renew both copies of the person, the signed-in user and the entry in users.
TEST_F(SettingsDialog, ASaveThatEndsAfterTheDialogClosedStillUpdatesMe) {
  auto& a = open(account());
  ASSERT_TRUE(click(a, WidgetKey("pf-save")));
  a.dialog.reset();
  svc::User saved = account();
  saved.name = "Dana K";
  send(a, svc::AppEvent::ProfileSaved{saved});
  ASSERT_TRUE(a.me);
  EXPECT_EQ(a.me->name, "Dana K");
  EXPECT_EQ(a.users.at(1).name, "Dana K");
  EXPECT_FALSE(a.dialog);
}

}  // namespace
