// "Add a group" and the channel forms through the application's real frame: what each submit
// sends, the join-code rules, the busy flag, and refusals on the error line with the form kept.

#include "dialogs/add_group_dialog.hpp"

#include <gtest/gtest.h>

#include "tests/unit/dialogs/dialog_fixture.hpp"

namespace {

using dialogtest::DialogTest;
using ui::WidgetKey;
using Strings = std::vector<std::string>;
using AddGroup = ui::Dialog::AddGroup;

// The cases expect the part behind a link's last slash, with outer blanks removed. Inner spaces
// and dashes go when the rest is digits, so "123 456" becomes "123456", while "12a 456" contains a
// letter and keeps its space.
TEST(JoinCode, TheCodeSentForWhatWasTyped) {
  const struct {
    const char* typed;
    const char* sent;
  } cases[] = {
      {"https://quorb.chat/invite/ab12cd34", "ab12cd34"},
      {"123 456", "123456"},
      {"123-456", "123456"},
      {"  654321\t", "654321"},
      {"12a 456", "12a 456"},
      {"quorb.chat/invite/123 456", "123456"},
      {"   ", ""},
      {"https://quorb.chat/invite/", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(dialogs::join_code(c.typed), c.sent);
  }
}

// The second argument sent is the group type: "none" unless the second type tab was chosen, then
// "call". A blank name falls back to one made from the user's name, so three spaces give "me's
// group".
TEST_F(DialogTest, CreateSendsTheTrimmedNameOrTheUsersGroupAndTheChosenType) {
  const struct {
    const char* name;
    const char* typed;
    bool call;
    Strings sent;
  } cases[] = {
      {"nothing typed", "", false, {"me's group", "none"}},
      {"blank", "   ", false, {"me's group", "none"}},
      {"trimmed", "  Book club ", false, {"Book club", "none"}},
      {"calls only", "Standup", true, {"Standup", "call"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = open(AddGroup{});
    EXPECT_TRUE(shows("me's group")) << "the hint names the user";
    if (*c.typed) type(a, c.typed);
    if (c.call) {
      ASSERT_TRUE(click(a, WidgetKey("kind", 1)));
    }
    ASSERT_TRUE(click(a, WidgetKey("add-go")));
    // Comparing the whole list also proves that the press started one worker and not two.
    EXPECT_EQ(args_of("create_group"), std::vector<Strings>{c.sent});
    ASSERT_TRUE(form<AddGroup>(a));
    // The form stays open and busy, as no answer from the service has been delivered yet.
    EXPECT_TRUE(form<AddGroup>(a)->busy);
  }
}

// Typed text that reduces to an empty code, such as "x/" with nothing behind the slash, must start
// no worker and leave the form usable.
TEST_F(DialogTest, JoinSendsTheCodeOnceAndNothingForAnEmptyOne) {
  const struct {
    const char* typed;
    bool by_enter;
    std::vector<Strings> sent;
  } cases[] = {
      {"https://quorb.chat/invite/ab12cd34", false, {{"ab12cd34"}}},
      {"123-456", true, {{"123456"}}},
      {"12a 456", false, {{"12a 456"}}},
      {"   ", false, {}},
      {"x/", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    AddGroup join;
    // Tab 1 is the join form; a default AddGroup opens on tab 0, which creates.
    join.tab = 1;
    auto& a = open(join);
    type(a, c.typed);
    if (c.by_enter) {
      enter(a);
    } else {
      ASSERT_TRUE(click(a, WidgetKey("add-go")));
    }
    // After a real code the busy flag must swallow this press, whether the first submit came from
    // Enter or a click. For an empty code both presses send nothing.
    ASSERT_TRUE(click(a, WidgetKey("add-go")));  // a second press while the first runs
    EXPECT_EQ(args_of("join_by_invite"), c.sent);
    ASSERT_TRUE(form<AddGroup>(a));
    EXPECT_EQ(form<AddGroup>(a)->busy, !c.sent.empty());
    // The field keeps the text as typed; the cleaned code goes to the worker alone, so "123-456"
    // stays visible with its dash.
    EXPECT_EQ(form<AddGroup>(a)->code, c.typed);
  }
}

TEST_F(DialogTest, SwitchingTabsClearsOnlyTheError) {
  AddGroup filled;
  filled.name = "Book club";
  filled.code = "123456";
  filled.call_group = true;
  filled.error = "name taken";
  auto& a = open(filled);
  EXPECT_TRUE(shows("name taken"));
  // The form starts on tab 0, so going to 1 and then back to 0 makes both clicks a real switch.
  for (const int tab : {1, 0}) {
    SCOPED_TRACE(tab);
    // The previous switch cleared the error, so it is set again to give this one something to
    // clear.
    form<AddGroup>(a)->error = "name taken";
    ASSERT_TRUE(click(a, WidgetKey("add-tabs", tab)));
    run(a);  // the other tab's height places the dialog anew
    const auto* f = form<AddGroup>(a);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->tab, tab);
    EXPECT_EQ(f->error, "");
    EXPECT_EQ(f->name, "Book club");
    EXPECT_EQ(f->code, "123456");
    EXPECT_TRUE(f->call_group);
    EXPECT_FALSE(shows("name taken"));
  }
}

// The same digits serve both tabs: they are a group name on tab 0 and an invite number on tab 1.
TEST_F(DialogTest, ARefusalShowsOnTheErrorLineKeepsTheFormAndAllowsAnotherTry) {
  for (const std::uint8_t tab : {0, 1}) {
    SCOPED_TRACE(tab);
    AddGroup add;
    add.tab = tab;
    auto& a = open(add);
    type(a, "123456");
    ASSERT_TRUE(click(a, WidgetKey("add-go")));
    // Plays the service's refusal. It has to lift the busy flag, or the second press below would
    // be ignored.
    send(a, svc::AppEvent::DialogError{"That group invite number doesn't exist"});
    const auto* f = form<AddGroup>(a);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->busy);
    EXPECT_EQ(tab == 0 ? f->name : f->code, "123456");
    const auto line = frames.record().text("That group invite number doesn't exist");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->color, frames.palette().danger);
    ASSERT_TRUE(click(a, WidgetKey("add-go")));
    // Two calls in total: the refused one and the new try.
    EXPECT_EQ(workers->named(tab == 0 ? "create_group" : "join_by_invite").size(), 2u);
    EXPECT_EQ(form<AddGroup>(a)->error, "") << "a new submit clears the error";
  }
}

// The rail's add button keeps the focus it took with the press unless the dialog frees it; then
// Enter would press that button again instead of creating the group.
TEST_F(DialogTest, OpenedByTheRailButtonTheNameFieldTakesTheTypingAndEnterCreates) {
  // open prepares the application and its data, but its dialog is dropped again so that the rail
  // button has to open one itself.
  auto& a = open(AddGroup{});
  a.dialog.reset();
  run(a);
  ASSERT_TRUE(click(a, WidgetKey("rail", "add")));
  ASSERT_TRUE(form<AddGroup>(a));
  // Gives the new dialog a frame to take the focus before any text is typed.
  run(a);
  type(a, "Book club");
  enter(a);
  EXPECT_EQ(args_of("create_group"), (std::vector<Strings>{{"Book club", "none"}}));
  ASSERT_TRUE(form<AddGroup>(a));
  EXPECT_TRUE(form<AddGroup>(a)->busy) << "the same dialog, not a fresh one";
}

TEST_F(DialogTest, TheAddedGroupClosesTheDialogAndIsSelected) {
  auto& a = open(AddGroup{});
  ASSERT_TRUE(click(a, WidgetKey("add-go")));
  // The event, not the submit, closes the dialog and moves the selection to the new group's id,
  // 77.
  send(a, svc::AppEvent::ServerAdded{group(77, {channel(770)}, "me's group")});
  EXPECT_FALSE(a.dialog);
  EXPECT_EQ(a.selection, app::Selection::group(77));
}

// The channel forms send what was typed, also nothing, and close only when the service agrees.
TEST_F(DialogTest, ChannelFormsSendWhatWasTyped) {
  // The two create forms differ in the voice flag, which decides the "kind" in the request body.
  ui::Dialog::CreateChannel voice;
  voice.group = kGroup;
  voice.voice = true;
  ui::Dialog::CreateChannel text;
  text.group = kGroup;
  const struct {
    const char* name;
    ui::Dialog dialog;
    const char* typed;
    const char* button;
    bool by_enter;
    Strings sent;
  } cases[] = {
      {"text channel",
       text,
       "lobby",
       "ch-go",
       false,
       {"POST", "/api/servers/10/channels", R"({"kind":"text","name":"lobby"})", "none", "true"}},
      {"voice channel by Enter",
       voice,
       "Talk",
       "ch-go",
       true,
       {"POST", "/api/servers/10/channels", R"({"kind":"voice","name":"Talk"})", "none", "true"}},
      {"empty channel name",
       text,
       "",
       "ch-go",
       false,
       {"POST", "/api/servers/10/channels", R"({"kind":"text","name":""})", "none", "true"}},
      {"rename",
       ui::Dialog::RenameChannel{"", "", 100},
       " chat ",
       "ch-save",
       false,
       {"PATCH", "/api/channels/100", R"({"name":" chat "})", "none", "true"}},
      {"empty name",
       ui::Dialog::RenameChannel{"", "", 100},
       "",
       "ch-save",
       true,
       {"PATCH", "/api/channels/100", R"({"name":""})", "none", "true"}},
      {"topic",
       ui::Dialog::ChannelTopic{"", "", 101},
       "Openings",
       "ch-save",
       false,
       {"PATCH", "/api/channels/101", R"({"topic":"Openings"})", "none", "true"}},
      {"empty topic",
       ui::Dialog::ChannelTopic{"", "", 101},
       "",
       "ch-save",
       false,
       {"PATCH", "/api/channels/101", R"({"topic":""})", "none", "true"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = open(c.dialog);
    // An untouched field must still submit: the empty cases expect an empty string in the body.
    // The rename case sends " chat " with its blanks, unlike the group name, which is trimmed.
    if (*c.typed) type(a, c.typed);
    if (c.by_enter) {
      enter(a);
    } else {
      ASSERT_TRUE(click(a, WidgetKey(c.button)));
    }
    EXPECT_EQ(args_of("api_action"), std::vector<Strings>{c.sent});
  }
}

TEST_F(DialogTest, ChannelFormsKeepTheirTextWithTheRefusalAndCloseOnSuccess) {
  const ui::Dialog kinds[] = {ui::Dialog::CreateChannel{"lobby", "", kGroup, false},
                              ui::Dialog::RenameChannel{"lobby", "", 100},
                              ui::Dialog::ChannelTopic{"lobby", "", 100}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.kind.index());
    auto& a = open(kind);
    // Index 5 is the place of CreateChannel among the dialog's kinds, so a change to their order
    // must be followed here. The create form submits with "ch-go", the other two with "ch-save".
    const bool create = kind.kind.index() == 5;
    ASSERT_TRUE(click(a, WidgetKey(create ? "ch-go" : "ch-save")));
    send(a, svc::AppEvent::ActionFailed{"name too long"});
    ASSERT_TRUE(a.dialog);
    // The refusal must leave the same kind of form open, not just some dialog.
    EXPECT_EQ(a.dialog->kind.index(), kind.kind.index());
    const auto line = frames.record().text("name too long");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->color, frames.palette().danger);
    EXPECT_EQ(workers->named("api_action").size(), 1u);
    ASSERT_TRUE(click(a, WidgetKey(create ? "ch-go" : "ch-save")));
    const auto again = workers->named("api_action");
    ASSERT_EQ(again.size(), 2u);
    // The third argument is the request body. Finding the name there on the second submit shows
    // that the refusal did not empty the field.
    EXPECT_NE(again[1].args[2].find("lobby"), std::string::npos) << "the text was kept";
    // No flash text, and a true flag: this success closes the form, which neither the submit nor
    // the refusal did.
    send(a, svc::AppEvent::ActionDone{std::nullopt, true});
    EXPECT_FALSE(a.dialog);
  }
}

TEST_F(DialogTest, TheChannelTypeTabsChooseTextOrVoice) {
  ui::Dialog::CreateChannel create;
  create.group = kGroup;
  auto& a = open(create);
  ASSERT_TRUE(click(a, WidgetKey("ch-kind", 1)));
  // The form is looked up again after each click, so the check reads the dialog's current state.
  EXPECT_TRUE(form<ui::Dialog::CreateChannel>(a)->voice);
  ASSERT_TRUE(click(a, WidgetKey("ch-kind", 0)));
  EXPECT_FALSE(form<ui::Dialog::CreateChannel>(a)->voice);
}

}  // namespace
