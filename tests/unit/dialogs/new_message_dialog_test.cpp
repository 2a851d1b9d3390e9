// "New message" through the application's real frame: which text is searched and when, how
// answers that arrive in any order are shown, the filtered and capped results, and opening the
// conversation of a picked person.

#include "dialogs/new_message_dialog.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tests/unit/dialogs/dialog_fixture.hpp"

namespace {

using dialogtest::DialogTest;
using ui::WidgetKey;
using Strings = std::vector<std::string>;
using NewMessage = ui::Dialog::NewMessage;

// Shown while there is nothing to search for, which is before typing and again once the field has
// been emptied.
constexpr const char* kTypingHint = "Type their full username (like @alex) or their exact email.";

// White space goes from both ends, then the @ signs in front. An @ further in stays, since it is
// part of a mail address. A lone "@" leaves an empty text, which the dialog takes as nothing to
// search.
TEST(UserSearchText, TrimsAndDropsLeadingAtSigns) {
  const std::pair<const char*, const char*> cases[] = {
      {"@alex", "alex"},  {"alex", "alex"}, {"@@alex ", "alex"}, {"  alex@x.org ", "alex@x.org"},
      {"al@ex", "al@ex"}, {"@", ""},        {"   ", ""},         {"\t@dana\n", "dana"},
  };
  for (const auto& [typed, searched] : cases) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(dialogs::user_search_text(typed), searched);
  }
}

TEST(UsersExcept, KeepsTheOrderWithoutTheGivenId) {
  std::vector<svc::User> users(4);
  // Gives the ids 10, 1, 12, 1, so the id to drop occurs twice, once between two others and once
  // at the end.
  for (int i = 0; i < 4; ++i) users[i].id = i % 2 ? 1 : 10 + i;
  // The result refers to the elements of users instead of copying them, so users has to outlive it
  // and stay unchanged.
  const auto kept = dialogs::users_except(users, 1);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].get().id, 10);
  EXPECT_EQ(kept[1].get().id, 12);
}

class NewMessageTest : public DialogTest {
 protected:
  // Ids count up from first_id, so people(3) has 20, 21 and 22 and a test can tell from the rows
  // drawn how many were found.
  static std::vector<svc::User> people(int count, std::int64_t first_id = 20) {
    std::vector<svc::User> out;
    for (int i = 0; i < count; ++i) out.push_back(user(first_id + i, fmt::format("Person {}", i)));
    return out;
  }
  // Delivers a search result as a worker would. The query says which text it answers, and that
  // need not be the text now in the field.
  void answer(app::ChatApp& a, std::string query, std::vector<svc::User> users) {
    send(a, svc::AppEvent::UsersFound{std::move(query), std::move(users)});
  }
};

// What counts is the search text after trimming, not the raw field: a keystroke that leaves it the
// same starts no search.
TEST_F(NewMessageTest, EveryChangeOfTheSearchTextSearchesOnce) {
  auto& a = open(NewMessage{});
  EXPECT_TRUE(shows(kTypingHint));
  EXPECT_TRUE(args_of("user_search").empty());
  type(a, "@");
  EXPECT_TRUE(args_of("user_search").empty()) << "the @ alone searches nothing";
  type(a, "al");
  type(a, "ex");
  EXPECT_EQ(args_of("user_search"), (std::vector<Strings>{{"al"}, {"alex"}}));
  // Forgets the searches so far, so the checks below count only those started from here on.
  workers->spawns.clear();
  type(a, " ");
  EXPECT_TRUE(args_of("user_search").empty()) << "a trailing space leaves the search text as it was";
  // The field holds "@alex ", six characters, so seven deletions surely empty it. Losing the space
  // keeps "alex" and searches nothing, then "ale", "al" and "a" are searched, and "@" and the
  // empty field are not.
  erase(a, 7);  // a keystroke per frame: each shorter text on the way is searched once
  EXPECT_EQ(args_of("user_search"), (std::vector<Strings>{{"ale"}, {"al"}, {"a"}}))
      << "an empty text is not searched";
  EXPECT_TRUE(shows(kTypingHint));
  // Emptying the field also forgets the last searched text, otherwise "alex" might be taken for a
  // repeat and skipped.
  type(a, "alex");
  EXPECT_EQ(args_of("user_search").back(), Strings{"alex"}) << "the same text searched again after clearing";
}

// People found are shown even if they answer an earlier text, but an empty answer counts only for
// the current one. With "ale" typed, an empty answer to "al" keeps "Searching…", while an empty
// answer to "ale" gives "No one found."
TEST_F(NewMessageTest, TheLastAnswerToArriveWinsAndNamesWhatItAnswered) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> answers;  // query, found count, in arrival order
    std::vector<std::int64_t> rows;                    // dm-pick rows drawn
    const char* note;                                  // the note shown instead, or none
  };
  const Case cases[] = {
      {"no answer yet", {}, {}, "Searching\u2026"},
      {"the current text answered empty", {{"ale", 0}}, {}, "No one found."},
      {"an earlier text answered empty", {{"al", 0}}, {}, "Searching\u2026"},
      {"the current answer, then a late earlier one", {{"ale", 1}, {"al", 2}}, {20, 21}, nullptr},
      {"a late earlier one with nobody", {{"ale", 1}, {"al", 0}}, {}, "Searching\u2026"},
      {"more than eight", {{"ale", 10}}, {20, 21, 22, 23, 24, 25, 26, 27}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = open(NewMessage{});
    type(a, "ale");
    for (const auto& [query, count] : c.answers) answer(a, query, people(count));
    run(a);
    std::vector<std::int64_t> rows;
    // Tries ids 20 to 39, beyond the ten people of the largest answer, so a ninth row would be
    // noticed if the limit of eight failed.
    for (std::int64_t id = 20; id < 40; ++id) {
      if (drawn(WidgetKey("dm-pick", id))) rows.push_back(id);
    }
    EXPECT_EQ(rows, c.rows);
    if (c.note) {
      EXPECT_TRUE(shows(c.note));
    }
  }
}

TEST_F(NewMessageTest, TheSignedInUserIsNeverAmongTheResults) {
  auto& a = open(NewMessage{});
  type(a, "me");
  // An answer holding just the user is treated as empty after filtering, so the note appears
  // instead of a blank list.
  answer(a, "me", {user(kMe, "me")});
  EXPECT_FALSE(drawn(WidgetKey("dm-pick", kMe)));
  EXPECT_TRUE(shows("No one found."));
  auto both = people(1);
  // The user comes first in this answer, so the other person's row shows that filtering skips one
  // entry and doesn't drop the rest.
  both.insert(both.begin(), user(kMe, "me"));
  answer(a, "me", both);
  EXPECT_FALSE(drawn(WidgetKey("dm-pick", kMe)));
  EXPECT_TRUE(drawn(WidgetKey("dm-pick", 20)));
}

TEST_F(NewMessageTest, ARowShowsNameHandleAndGuestMark) {
  auto& a = open(NewMessage{});
  type(a, "noa");
  auto noa = user(30, "Noa Levi");
  noa.handle = "noa";
  noa.guest = true;
  answer(a, "noa", {noa, user(31, "Dan")});
  const auto name = frames.record().text("Noa Levi");
  const auto handle = frames.record().text("@noa");
  const auto row = frames.rect_of(WidgetKey("dm-pick", 30));
  ASSERT_TRUE(name && handle && row);
  // The name starts 48 to the right of the row's edge, and the handle follows 8 after the name's
  // end, wherever that falls for a longer or shorter name.
  EXPECT_FLOAT_EQ(name->rect.min.x, row->min.x + 48.0f);
  EXPECT_FLOAT_EQ(handle->rect.min.x, name->rect.max.x + 8.0f);
  EXPECT_EQ(frames.record().texts_containing("guest").size(), 1u) << "only the guest is marked";
}

TEST_F(NewMessageTest, APickedPersonOpensTheConversationOrShowsTheRefusal) {
  auto& a = open(NewMessage{});
  type(a, "noa");
  answer(a, "noa", people(2));
  // The second of the two people is picked, so passing on the first result by mistake would show
  // up as "20".
  ASSERT_TRUE(click(a, WidgetKey("dm-pick", 21)));
  EXPECT_EQ(args_of("open_dm"), std::vector<Strings>{{"21"}});
  // A refusal leaves the dialog open with its query, so another person can be picked without
  // typing again.
  send(a, svc::AppEvent::DialogError{"you can't message them"});
  ASSERT_TRUE(form<NewMessage>(a));
  EXPECT_EQ(form<NewMessage>(a)->query, "noa");
  const auto line = frames.record().text("you can't message them");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->color, frames.palette().danger);
  // Only the opened conversation closes the dialog, and its channel then becomes the one on
  // screen.
  send(a, svc::AppEvent::DmOpened{dm(500, {kMe, 21})});
  EXPECT_FALSE(a.dialog);
  EXPECT_EQ(a.open_channel, 500);
}

}  // namespace
