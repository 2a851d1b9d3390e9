// The confirmation dialog through the application's real frame: what each confirmed action
// sends, that Enter confirms wherever the focus is, and that Cancel sends nothing.

#include "dialogs/confirm_dialog.hpp"

#include <gtest/gtest.h>

#include "tests/unit/dialogs/dialog_fixture.hpp"

namespace {

using dialogtest::DialogTest;
using ui::WidgetKey;
using Strings = std::vector<std::string>;
using A = ui::ConfirmAction;

// Wraps an action in fixed texts, so that the cases differ in nothing but the action and what it
// sends.
ui::Dialog confirm(A::Kind action) {
  return ui::Dialog::Confirm{"Sure?", "This can't be undone.", "Do it", ui::ConfirmAction{action}};
}

TEST_F(DialogTest, EachConfirmedActionSendsItsRequest) {
  struct Case {
    const char* name;
    A::Kind action;
    const char* worker;
    Strings args;
  };
  // The fourth api_action argument is the text to flash on success, composed from the
  // application's data. The fixture knows group 10 and user 2, Noa; for group 99 the quoted name
  // is therefore empty, and user 404 becomes "someone".
  const Case cases[] = {
      {"delete message",
       A::DeleteMessage{55},
       "api_action",
       {"DELETE", "/api/messages/55", "none", "none", "false"}},
      {"delete channel",
       A::DeleteChannel{101},
       "api_action",
       {"DELETE", "/api/channels/101", "none", "none", "false"}},
      {"delete group",
       A::DeleteGroup{kGroup},
       "api_action",
       {"DELETE", "/api/servers/10", "none", "Deleted \u201cChess club\u201d", "false"}},
      {"delete a group already gone",
       A::DeleteGroup{99},
       "api_action",
       {"DELETE", "/api/servers/99", "none", "Deleted \u201c\u201d", "false"}},
      {"leave group", A::LeaveGroup{kGroup}, "leave_group", {"10"}},
      {"kick",
       A::RemoveMember{false, kGroup, 2},
       "api_action",
       {"DELETE", "/api/servers/10/members/2", "none", "Noa was kicked", "false"}},
      {"ban",
       A::RemoveMember{true, kGroup, 2},
       "api_action",
       {"DELETE", "/api/servers/10/members/2?ban=1", "none", "Noa was banned", "false"}},
      {"ban someone unknown",
       A::RemoveMember{true, kGroup, 404},
       "api_action",
       {"DELETE", "/api/servers/10/members/404?ban=1", "none", "someone was banned", "false"}},
  };
  // Runs each action both ways, since Enter has to do the same as the button.
  for (const bool by_enter : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (by_enter ? " by Enter" : " by click"));
      auto& a = open(confirm(c.action));
      if (by_enter) {
        enter(a);
      } else {
        ASSERT_TRUE(click(a, WidgetKey("confirm-ok")));
      }
      EXPECT_FALSE(a.dialog) << "closed before the action runs";
      // Counts all workers, not just the expected one, so an extra request would fail here too.
      ASSERT_EQ(workers->spawns.size(), 1u);
      EXPECT_EQ(workers->spawns[0].worker, c.worker);
      EXPECT_EQ(workers->spawns[0].args, c.args);
    }
  }
}

TEST_F(DialogTest, CancelClosesWithoutSending) {
  auto& a = open(confirm(A::DeleteGroup{kGroup}));
  ASSERT_TRUE(click(a, WidgetKey("confirm-cancel")));
  EXPECT_FALSE(a.dialog);
  // No worker of any name may have started.
  EXPECT_TRUE(workers->spawns.empty());
}

TEST_F(DialogTest, ADeletedGroupFlashesItsNameAsItWasAndAFailureReachesTheFlashLine) {
  auto& a = open(confirm(A::DeleteGroup{kGroup}));
  ASSERT_TRUE(click(a, WidgetKey("confirm-ok")));
  a.servers.clear();  // the live event of the deletion came first
  // Replays the text stored with the request. It was composed when the user confirmed, so the
  // group's name survives although the group is gone from the list by now.
  send(a, svc::AppEvent::ActionDone{workers->spawns[0].args[3], false});
  ASSERT_TRUE(a.flash);
  EXPECT_EQ(a.flash->text, "Deleted \u201cChess club\u201d");
  // The dialog has already closed, so there is no form to hold the error, and the failure replaces
  // the flash text instead.
  send(a, svc::AppEvent::ActionFailed{"not allowed"});
  EXPECT_EQ(a.flash->text, "not allowed");
}

TEST_F(DialogTest, TheConfirmButtonIsRedAndEndsAtTheRowsRightWithCancelBeforeIt) {
  auto& a = open(confirm(A::DeleteMessage{1}));
  const auto ok = frames.rect_of(WidgetKey("confirm-ok"));
  const auto cancel = frames.rect_of(WidgetKey("confirm-cancel"));
  ASSERT_TRUE(ok && cancel);
  EXPECT_FLOAT_EQ(cancel->width(), 96.0f);
  // Cancel comes first, with a gap of 8 between the two buttons.
  EXPECT_FLOAT_EQ(cancel->max.x, ok->min.x - 8.0f);
  bool red = false;
  // Looks for a filled rectangle that matches the button's place exactly, because the colour is
  // not part of what rect_of returns.
  for (const auto& r : frames.record().all<tk::RectShape>())
    red = red || (r.rect == *ok && r.fill == frames.palette().danger);
  EXPECT_TRUE(red);
  EXPECT_TRUE(shows("Sure?"));
  EXPECT_TRUE(shows("This can't be undone."));
  (void)a;
}

}  // namespace
