// The group settings dialog through the application's real frame: the saved form, the icon
// through the picker, the member rows by role, the danger zone and where refusals land.

#include "dialogs/group_settings_dialog.hpp"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dialogs/menus.hpp"
#include "tests/support/screen_harness.hpp"
#include "theme/palette.hpp"
#include "ui/dialog.hpp"
#include "ui/dialog_host.hpp"

namespace {

using ui::Dialog;
using ui::WidgetKey;
using Form = Dialog::GroupSettings;
using Event = svc::AppEvent;

// Drives the group settings dialog with clicks, keys and events, then checks what it paints, how
// its form changes and which requests it asks the workers for. The fixture puts one group into a
// signed-in app, opens the dialog on it and runs frames. The tests play the service's part: they
// look up spawned work by name and argument, and send the answers as events on events_tx, which
// take effect at the next run. Widget places and painted texts come from the last frame drawn, so
// a change needs a run before it can be checked. The last test asks member_buttons directly,
// without a frame.
constexpr std::int64_t kMe = 1;
constexpr std::int64_t kGroup = 10;

// Cases inside a test share this fixture, so each opening helper replaces the group list and the
// users it needs instead of relying on what an earlier case left.
class GroupSettingsTest : public screentest::ScreenTest {
 protected:
  // A group of Chess club with me, an owner (3), a plain member (4) and its creator `owner`.
  app::ChatApp& app_with_group(std::int64_t owner, std::vector<std::int64_t> admins = {3}) {
    // The group is built complete and then put in as the only entry, so a.servers[0] is the Chess
    // club wherever the tests use it.
    auto& a = signed_in_app(kMe);
    auto g = group(kGroup, {channel(100)}, "Chess club");
    g.owner_id = owner;
    g.admins = std::move(admins);
    g.members = {kMe, 2, 3, 4};
    // This colour and the picture path below are the starting values that the form checks and the
    // expected save bodies count on.
    g.color = 5;
    g.icon = "/u/old/picture";
    a.servers = {g};
    a.users[2] = user(2, "Dana");
    a.users[3] = user(3, "Omer");
    a.users[4] = user(4, "Noa");
    return a;
  }
  app::ChatApp& open_dialog(std::int64_t owner = kMe, std::vector<std::int64_t> admins = {3}) {
    // A frame without the dialog lets go of the keyboard focus an earlier case left behind.
    frames.frame_ui([](tk::Ui&) {});
    // The group must be in the list before the dialog is opened, because the form is filled from
    // a.servers[0].
    auto& a = app_with_group(owner, std::move(admins));
    dialogs::open_group_settings(a, a.servers[0]);
    settle(a);
    return a;
  }
  // Two frames: the first places the dialog for a height of 300, the second at its real size.
  void settle(app::ChatApp& a) {
    run(a);
    run(a);
  }
  // Gives the open dialog's form, or a null pointer that the tests check for. The form belongs to
  // a.dialog, so ask for it again after a step that may close or replace the dialog instead of
  // keeping the pointer.
  Form* form(app::ChatApp& a) { return ui::open_dialog_as<Form>(a.dialog); }
  // A widget counts as shown when the last frame left a rectangle for it, so the answer is out of
  // date until a frame runs after a change.
  bool shown(const WidgetKey& key) const { return frames.rect_of(key).has_value(); }
  bool has_text(std::string_view text) const { return frames.record().text(text).has_value(); }

  // Bodies of the save requests in the order they were spawned. An api_action has the method,
  // path, body, success text and a flag as its arguments; owner toggles are POST and are therefore
  // left out.
  std::vector<std::string> saves() const {
    std::vector<std::string> out;
    for (const auto& s : workers->named("api_action")) {
      if (s.args[0] == "PATCH") out.push_back(s.args[2]);
    }
    return out;
  }
  // Nothing clicks the field first: the dialog has to give the name field the keyboard focus with
  // the cursor at the end. Typing " 2" therefore turns "Chess club" into "Chess club 2".
  void type_into_name(app::ChatApp& a, std::string text) {
    frames.type(std::move(text));
    run(a);
  }
  // Press and release go into separate frames, so the dialog sees one complete stroke and the key
  // is not still held when the next case starts.
  void press_enter(app::ChatApp& a) {
    frames.key(tk::Key::Enter);
    run(a);
    frames.key(tk::Key::Enter, false);
    run(a);
  }
};

// Goes through the menu entry instead of calling open_group_settings, so the entry's own path to
// the dialog is covered too.
TEST_F(GroupSettingsTest, TheGroupMenuOpensTheFormFilledFromTheGroup) {
  auto& a = app_with_group(kMe);
  a.popup = ui::Popup{ui::Popup::GroupMenu{kGroup}, 200, 120};
  // The menu entry has to be drawn before click can find its rectangle.
  settle(a);
  ASSERT_TRUE(click(a, WidgetKey("menu", "s-settings")));
  const Form* f = form(a);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->group, kGroup);
  EXPECT_EQ(f->name, "Chess club");
  EXPECT_EQ(f->color, 5);
  EXPECT_EQ(f->icon_shown, "/u/old/picture");
  // No icon is pending after opening. A save then leaves the icon key out of its body, which is
  // different from a removal, where the key is sent with an empty string.
  EXPECT_FALSE(f->icon_to_save);
  settle(a);
  EXPECT_TRUE(has_text("Group settings"));
  EXPECT_TRUE(shown(WidgetKey("gs-pic", "rm"))) << "a group with a picture offers Remove";
}

// The colour and name are sent even when untouched, the icon only when it was changed. Bodies are
// compared as whole strings, so the alphabetical order of the keys is part of the expectation.
TEST_F(GroupSettingsTest, SaveSendsTheFormAsTypedAndStaysOpen) {
  struct Case {
    const char* name;
    // Each action must trigger exactly one save itself; the loop only looks at the result.
    std::function<void(app::ChatApp&)> act;
    std::string body;
  };
  const Case cases[] = {
      {"the button",
       [this](app::ChatApp& a) {
         type_into_name(a, " 2");
         ASSERT_TRUE(click(a, WidgetKey("gs-save")));
       },
       R"({"color":5,"name":"Chess club 2"})"},
      {"Enter in the name field",
       [this](app::ChatApp& a) {
         type_into_name(a, "!");
         // No button is clicked here, so the request can only come from the key.
         press_enter(a);
       },
       R"({"color":5,"name":"Chess club!"})"},
      {"a new colour, spaces kept",
       [this](app::ChatApp& a) {
         // Two spaces at the end must arrive in the body: the name is sent without trimming.
         type_into_name(a, "  ");
         // The number in the swatch's key is the colour that is sent, so 11 here gives "color":11.
         ASSERT_TRUE(click(a, WidgetKey("gs-color", 11)));
         ASSERT_TRUE(click(a, WidgetKey("gs-save")));
       },
       R"({"color":11,"name":"Chess club  "})"},
      {"the picture removed",
       [this](app::ChatApp& a) {
         ASSERT_TRUE(click(a, WidgetKey("gs-pic", "rm")));
         // Draws the dialog once more from the changed form. With no picture left there is nothing
         // to remove, so the Remove button has to be gone before anything is saved.
         run(a);
         EXPECT_FALSE(shown(WidgetKey("gs-pic", "rm")));
         ASSERT_TRUE(click(a, WidgetKey("gs-save")));
       },
       R"({"color":5,"icon":"","name":"Chess club"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Opening anew rebuilds the group, so each case types onto "Chess club" and starts from colour
    // 5.
    auto& a = open_dialog();
    c.act(a);
    EXPECT_THAT(saves(), ::testing::ElementsAre(c.body));
    // saves() looks at PATCH requests only; counting the api_action spawns as a whole shows that
    // nothing else was sent along with the save.
    const auto sent = workers->named("api_action");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args[1], "/api/servers/10");
    EXPECT_EQ(sent[0].args[3], "Saved");
    EXPECT_EQ(sent[0].args[4], "false");
    ASSERT_TRUE(form(a)) << "the dialog stays open";
    // The checks above expect exactly one request, so the recorded ones are dropped before the
    // next case.
    workers->spawns.clear();
  }
}

// Follows one icon through its stages: the button asks for the picker, the picked file starts an
// upload, the finished upload changes the form, and only Save sends the icon to the group.
TEST_F(GroupSettingsTest, IconThroughThePicker) {
  auto& a = open_dialog();
  ASSERT_TRUE(click(a, WidgetKey("gs-pic", "up")));
  const auto picker = workers->named("file_picker");
  ASSERT_EQ(picker.size(), 1u);
  // The same two values stand at the head of the upload's arguments further down, followed there
  // by the file's path.
  EXPECT_THAT(picker[0].args, ::testing::ElementsAre("2", "10"));

  // The picked file is uploaded as the group's icon; the answer fills the open form.
  a.events_tx.send(Event{Event::FilesPicked{svc::PictureTarget::GroupIcon, kGroup, {"/tmp/cat.png"}}});
  // Handling the event is enough to start the upload; no further click is needed.
  run(a);
  const auto upload = workers->named("upload_picture");
  ASSERT_EQ(upload.size(), 1u);
  EXPECT_THAT(upload[0].args, ::testing::ElementsAre("2", "10", "/tmp/cat.png"));

  struct Case {
    const char* name;
    Event::PictureUploaded event;
    // What the form must hold after the event: the path it displays and the icon it would save,
    // with nullopt for nothing pending.
    std::optional<std::string> shown, to_save;
  };
  // The cases share one open form, so the order matters: the two foreign uploads must leave it
  // alone before the matching one changes it. The profile case carries the number 10 like our
  // group, which shows that the target has to match as well as the id.
  const Case cases[] = {
      {"another group's icon",
       {std::string("f9"), svc::PictureTarget::GroupIcon, 11},
       "/u/old/picture",
       std::nullopt},
      {"a profile picture",
       {std::string("f8"), svc::PictureTarget::Profile, kGroup},
       "/u/old/picture",
       std::nullopt},
      {"this group's icon",
       {std::string("f2"), svc::PictureTarget::GroupIcon, kGroup},
       "/u/f2/picture",
       "f2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    a.events_tx.send(Event{c.event});
    run(a);
    ASSERT_TRUE(form(a));
    // An upload answers with a bare id. The form displays it as a path, "f2" becoming
    // "/u/f2/picture", but keeps the id alone for the save.
    EXPECT_EQ(form(a)->icon_shown, c.shown);
    EXPECT_EQ(form(a)->icon_to_save, c.to_save);
  }
  ASSERT_TRUE(click(a, WidgetKey("gs-save")));
  EXPECT_THAT(saves(), ::testing::ElementsAre(R"({"color":5,"icon":"f2","name":"Chess club"})"));
}

// One form goes through a refused save, a repeated one and a successful one. The saves are never
// cleared in between, so each check lists the whole sequence so far.
TEST_F(GroupSettingsTest, RefusalsLandOnTheErrorLineAndKeepTheForm) {
  auto& a = open_dialog();
  a.events_tx.send(Event{Event::PictureUploaded{std::string("f2"), svc::PictureTarget::GroupIcon, kGroup}});
  // The run inside this helper also handles the upload event sent just before, so icon f2 is
  // pending by the time Save is clicked.
  type_into_name(a, " club");
  ASSERT_TRUE(click(a, WidgetKey("gs-save")));
  a.events_tx.send(Event{Event::ActionFailed{"that name is too long"}});
  run(a);

  const auto line = frames.record().text("that name is too long");
  ASSERT_TRUE(line) << "shown in the dialog";
  EXPECT_EQ(line->color, theme::Palette::of(true).danger);
  EXPECT_FALSE(a.flash) << "not on the flash line";
  ASSERT_TRUE(form(a));
  EXPECT_EQ(form(a)->name, "Chess club club");
  EXPECT_EQ(form(a)->icon_shown, "/u/f2/picture");

  // Saving again clears the line and sends the uploaded icon once more: the refused save did
  // not store it, though the dialog still shows it.
  ASSERT_TRUE(click(a, WidgetKey("gs-save")));
  // A further frame paints the dialog without the error; the record checked next belongs to this
  // frame.
  run(a);
  EXPECT_FALSE(has_text("that name is too long"));
  EXPECT_TRUE(form(a)->error.empty());
  const std::string body = R"({"color":5,"icon":"f2","name":"Chess club club"})";
  EXPECT_THAT(saves(), ::testing::ElementsAre(body, body));

  // Another action's success (an owner toggle) does not count as the save's.
  a.events_tx.send(Event{Event::ActionDone{"Noa is now an owner", false, "POST",
                                           fmt::format("/api/servers/{}/admins/2", kGroup)}});
  // An ActionDone names the method and path of its request. This one is a POST to the admins path,
  // so the pending icon f2 must survive it.
  run(a);
  EXPECT_EQ(form(a)->icon_to_save, "f2");

  // Success is the flash line's "Saved"; the dialog stays open and the icon is no longer pending.
  a.events_tx.send(Event{Event::ActionDone{"Saved", false, "PATCH", fmt::format("/api/servers/{}", kGroup)}});
  // PATCH on /api/servers/10 is the save's own request, so this success settles the pending icon.
  run(a);
  EXPECT_TRUE(form(a)) << "success leaves the dialog open";
  ASSERT_TRUE(a.flash);
  EXPECT_EQ(a.flash->text, "Saved");
  EXPECT_FALSE(form(a)->icon_to_save);
  EXPECT_EQ(form(a)->icon_shown, "/u/f2/picture");
  ASSERT_TRUE(click(a, WidgetKey("gs-save")));
  // The third body has no icon key: f2 was stored by the save that succeeded and is not sent
  // again.
  EXPECT_THAT(saves(), ::testing::ElementsAre(body, body, R"({"color":5,"name":"Chess club club"})"));
}

// The success of a save may only settle the icon that this save carried. Here f2 is sent and f3
// arrives before the answer, so dropping whatever is pending at that moment would lose f3.
TEST_F(GroupSettingsTest, AnIconPickedWhileASaveIsOnItsWayStaysPending) {
  auto& a = open_dialog();
  a.events_tx.send(Event{Event::PictureUploaded{std::string("f2"), svc::PictureTarget::GroupIcon, kGroup}});
  run(a);
  ASSERT_TRUE(click(a, WidgetKey("gs-save")));
  // Both events are queued before a single run and are handled in this order, so the form already
  // holds f3 when the success for f2 comes in.
  a.events_tx.send(Event{Event::PictureUploaded{std::string("f3"), svc::PictureTarget::GroupIcon, kGroup}});
  a.events_tx.send(Event{Event::ActionDone{"Saved", false, "PATCH", fmt::format("/api/servers/{}", kGroup)}});
  run(a);
  ASSERT_TRUE(form(a));
  EXPECT_EQ(form(a)->icon_to_save, "f3");
  ASSERT_TRUE(click(a, WidgetKey("gs-save")));
  EXPECT_THAT(saves(), ::testing::ElementsAre(R"({"color":5,"icon":"f2","name":"Chess club"})",
                                              R"({"color":5,"icon":"f3","name":"Chess club"})"));
}

TEST_F(GroupSettingsTest, MemberRowsByRole) {
  // Members: 2 is the creator unless I am, 3 an owner, 4 a plain member.
  struct Row {
    std::int64_t id;
    bool ban_kick, own;
    const char* own_label;  // null: no owner button
    const char* tag;        // null: no tag
  };
  struct Case {
    const char* name;
    std::int64_t creator;
    std::vector<Row> rows;
  };
  const Case cases[] = {
      {"the creator",
       kMe,
       {{2, true, true, "Make owner", nullptr},
        {3, true, true, "Remove owner", "Owner"},
        {4, true, true, "Make owner", nullptr}}},
      {"an owner who is not the creator",
       2,
       {{2, false, false, nullptr, "Creator"},
        {3, false, true, "Remove owner", "Owner"},
        {4, true, true, "Make owner", nullptr}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = open_dialog(
        c.creator, c.creator == kMe ? std::vector<std::int64_t>{3} : std::vector<std::int64_t>{kMe, 3});
    // Rows are painted as name, space, @handle, so this finds a row for me without tripping over
    // my name elsewhere in the window.
    EXPECT_TRUE(frames.record().texts_containing("me @me").empty()) << "the list leaves me out";
    EXPECT_TRUE(has_text("MEMBERS \u2014 4")) << "the count includes me";
    for (const auto& r : c.rows) {
      SCOPED_TRACE(r.id);
      const auto id = static_cast<std::uint64_t>(r.id);
      EXPECT_EQ(shown(WidgetKey("gs-ban", id)), r.ban_kick);
      EXPECT_EQ(shown(WidgetKey("gs-kick", id)), r.ban_kick);
      EXPECT_EQ(shown(WidgetKey("gs-own", id)), r.own);
      // The " @" narrows the search to the member row. The size check below also protects the uses
      // of name[0].
      const auto name = frames.record().texts_containing(a.users[r.id].name + " @");
      ASSERT_EQ(name.size(), 1u);
      if (r.own_label) {
        // The owner button sits left of Kick, or at the row's end without it.
        const auto label = frames.record().texts_containing(r.own_label);
        const auto button = frames.rect_of(WidgetKey("gs-own", id));
        ASSERT_TRUE(button);
        EXPECT_TRUE(
            std::ranges::any_of(label, [&](const auto& t) { return button->contains(t.rect.center()); }));
        if (r.ban_kick) {
          // From left to right the buttons are owner, Kick, Ban. An owner looking at another owner
          // sees only the first, so there is nothing to compare.
          EXPECT_LT(button->right(), frames.rect_of(WidgetKey("gs-kick", id))->left());
          EXPECT_LT(frames.rect_of(WidgetKey("gs-kick", id))->right(),
                    frames.rect_of(WidgetKey("gs-ban", id))->left());
        }
      }
      bool tagged = false;
      for (const char* tag : {"Creator", "Owner"}) {
        for (const auto& t : frames.record().texts_containing(tag)) {
          // Requires the exact text and a centre within 3 points of the name's height, so a tag in
          // another row or a longer text containing the word is not taken for this one.
          if (t.text == tag && std::abs(t.rect.center().y - name[0].rect.center().y) < 3) {
            tagged = true;
            // When r.tag is null this fails rather than crashes, so an unexpected tag is reported
            // here and a missing one by the check after the loop.
            EXPECT_STREQ(tag, r.tag);
            EXPECT_GT(t.rect.left(), name[0].rect.right());
          }
        }
      }
      EXPECT_EQ(tagged, r.tag != nullptr);
    }
  }
}

// Owner changes are sent at once and leave the dialog open. Kick and Ban only swap it for a
// confirmation that carries the group, the user and the ban flag.
TEST_F(GroupSettingsTest, MemberButtonsAskForTheirAction) {
  struct Case {
    const char* name;
    WidgetKey key;
    std::function<void(app::ChatApp&)> check;
  };
  const Case cases[] = {
      {"make owner", WidgetKey("gs-own", 4),
       [this](app::ChatApp& a) {
         const auto sent = workers->named("api_action");
         ASSERT_EQ(sent.size(), 1u);
         EXPECT_THAT(sent[0].args,
                     ::testing::ElementsAre("POST", "/api/servers/10/admins/4", R"({"admin":true})",
                                            "Noa is now an owner", "false"));
         EXPECT_TRUE(form(a)) << "the dialog stays";
       }},
      {"remove owner", WidgetKey("gs-own", 3),
       [this](app::ChatApp&) {
         const auto sent = workers->named("api_action");
         ASSERT_EQ(sent.size(), 1u);
         EXPECT_THAT(sent[0].args,
                     ::testing::ElementsAre("POST", "/api/servers/10/admins/3", R"({"admin":false})",
                                            "Omer is no longer an owner", "false"));
       }},
      {"kick", WidgetKey("gs-kick", 4),
       [this](app::ChatApp& a) {
         EXPECT_TRUE(workers->named("api_action").empty()) << "only after the confirmation";
         const auto* c = a.dialog ? a.dialog->as<Dialog::Confirm>() : nullptr;
         ASSERT_TRUE(c) << "the confirmation replaces the dialog";
         EXPECT_EQ(c->title, "Kick Noa?");
         // std::get throws when the confirmation holds another kind of action, so a wrong kind
         // fails the test here.
         const auto& action = std::get<ui::ConfirmAction::RemoveMember>(c->action.kind);
         EXPECT_FALSE(action.ban);
         EXPECT_EQ(action.group, kGroup);
         EXPECT_EQ(action.user, 4);
       }},
      {"ban", WidgetKey("gs-ban", 3),
       [](app::ChatApp& a) {
         const auto* c = a.dialog ? a.dialog->as<Dialog::Confirm>() : nullptr;
         ASSERT_TRUE(c);
         EXPECT_EQ(c->title, "Ban Omer?");
         const auto& action = std::get<ui::ConfirmAction::RemoveMember>(c->action.kind);
         EXPECT_TRUE(action.ban);
         EXPECT_EQ(action.user, 3);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to be opened anew for each case, because the kick case leaves a confirmation where the
    // settings were.
    auto& a = open_dialog();
    ASSERT_TRUE(click(a, c.key));
    c.check(a);
  }
}

// Draws the dialog straight into areas of chosen widths instead of the application's frame, so the
// room left for a name is under the test's control.
TEST_F(GroupSettingsTest, LongNamesAreCutBeforeTheButtonsAndKeepAtLeast40Points) {
  auto& a = app_with_group(kMe, {});
  a.users[4] = user(4, std::string(300, 'W'));
  dialogs::open_group_settings(a, a.servers[0]);
  struct Case {
    float width;  // of the dialog's contents
    bool floor;   // the name is down to its least width
  };
  // The name stops shrinking somewhere between 360 and 300, so there are two widths on either side
  // of the change.
  const Case cases[] = {{460, false}, {360, false}, {300, true}, {200, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const float left = 20;
    auto draw = [&](tk::Ui& ui) {
      // A height of 2000 leaves room for the rows, so only the width limits them.
      tk::Ui content =
          ui.child_ui(tk::Rect::from_min_size({left, 20}, {c.width, 2000}), tk::Direction::TopDown);
      dialogs::group_settings_dialog(a, content);
    };
    frames.frame_ui(draw);
    frames.frame_ui(draw);
    // The painted name has been cut, so it is looked up by a short stretch of its letters and not
    // by all 300.
    const auto name = frames.record().texts_containing("WWWW");
    ASSERT_EQ(name.size(), 1u);
    // Three buttons: the owner button is the leftmost, 4 left of the free edge.
    const auto own = frames.rect_of(WidgetKey("gs-own", 4));
    ASSERT_TRUE(own);
    // Room left for the name, measured from the button. With its left edge at 180 this is 180 - 4
    // - 20 - 116 = 40, which already counts as the least width; at 200 it is 60 and the name may
    // use it.
    const float free = own->left() - 4 - left - 116;
    EXPECT_EQ(free <= 40, c.floor);
    const float allowed = std::max(free, dialogs::kMemberNameMinWidth);
    EXPECT_LE(name[0].rect.width(), allowed + 0.5f);
    // A cut falls between letters, so the text may end a little short of its limit. The allowance
    // of 16 still catches a name cut far too early.
    EXPECT_GE(name[0].rect.width(), allowed - 16) << "cut with the ellipsis, not shorter";
    EXPECT_FLOAT_EQ(name[0].rect.left(), left + 40);
    // At the least width the name may run into the buttons: it starts at 20 + 40 = 60 and takes
    // about 40, so a button beginning before 100 is reached. Only the roomier cases can demand a
    // gap.
    if (!c.floor) {
      EXPECT_LT(name[0].rect.right(), own->left()) << "cut before the buttons";
    }
  }
}

TEST_F(GroupSettingsTest, JustMeShowsTheHintAndNoList) {
  auto& a = app_with_group(kMe);
  // Users 2 to 4 are still known to the app. The missing button for 2 below shows that rows come
  // from the group's members, not from the known users.
  a.servers[0].members = {kMe};
  dialogs::open_group_settings(a, a.servers[0]);
  settle(a);
  EXPECT_TRUE(has_text("Just you so far. Invite people with a link."));
  EXPECT_TRUE(has_text("MEMBERS \u2014 1"));
  EXPECT_FALSE(frames.rect_of(WidgetKey("gs-own", 2)));
}

TEST_F(GroupSettingsTest, DangerZoneOnlyForTheCreator) {
  struct Case {
    const char* name;
    std::int64_t creator;
    std::vector<std::int64_t> admins;
    bool danger;
  };
  const Case cases[] = {
      {"creator", kMe, {3}, true},
      {"another owner", 2, {kMe}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = open_dialog(c.creator, c.admins);
    EXPECT_EQ(has_text("DANGER ZONE"), c.danger);
    EXPECT_EQ(shown(WidgetKey("gs-delete")), c.danger);
    if (!c.danger) continue;
    // The click deletes nothing yet; it replaces the settings with a confirmation that names the
    // group and carries its id.
    ASSERT_TRUE(click(a, WidgetKey("gs-delete")));
    const auto* confirm = a.dialog ? a.dialog->as<Dialog::Confirm>() : nullptr;
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->title, "Delete “Chess club”?");
    EXPECT_EQ(std::get<ui::ConfirmAction::DeleteGroup>(confirm->action.kind).group, kGroup);
  }
}

// Pairs each member with a viewer. Viewer 5 is not listed in g and still gets the owner button, so
// the answer rests on the member's role and on whether the viewer is the creator, not on finding
// the viewer among the admins.
TEST(MemberButtons, WhoMayDoWhatToWhom) {
  svc::Server g;
  g.owner_id = 1;
  g.admins = {2};
  struct Case {
    std::int64_t member, me;
    bool kick_and_ban, owner_toggle;
  } cases[] = {
      {1, 1, false, false},  // the creator's own row
      {2, 1, true, true},    // the creator on an owner
      {3, 1, true, true},    // the creator on a member
      {1, 2, false, false},  // an owner on the creator
      {2, 5, false, true},   // an owner on another owner
      {3, 2, true, true},    // an owner on a member
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.member << " seen by " << c.me);
    const auto b = dialogs::member_buttons(g, c.member, c.me);
    EXPECT_EQ(b.kick_and_ban, c.kick_and_ban);
    EXPECT_EQ(b.owner_toggle, c.owner_toggle);
  }
}

}  // namespace
