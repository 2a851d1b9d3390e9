// Live events applied to the application state, one table of small worlds.

#include <functional>
#include <limits>

#include "chat_app_fixture.hpp"
#include "service/live_session.hpp"

namespace {

using apptest::ChatAppTest;
using nlohmann::json;

// Feeds JSON live events into a signed-in application, then checks the state they leave and the
// calls its workers recorded. A table pairs a starting state with events and a check; the later
// tests cover a ready event read in two ways, voice participants and typing. Most events go
// straight to handle_live_event, while one ready frame passes through process_live_text and
// handle_event first. The signed-in user has id 1, so author 1 means an own message. Tests that
// loop over cases rebuild the fixture between rounds, so whatever is needed later is copied out
// first.
json message_event(std::int64_t id, std::int64_t channel, std::int64_t author, std::string content = "hi",
                   std::string kind = "") {
  return {
      {"t", "message"},
      {"message",
       {{"id", id}, {"channel_id", channel}, {"author_id", author}, {"content", content}, {"kind", kind}}}};
}

// The flag is a json value and not a bool so that null can leave the "on" key out of the frame
// altogether. Channel 10 and message 100 are fixed, so a case has to load that message for the
// reaction to land.
json reaction_event(std::int64_t user, json on, std::string emoji = "👍") {
  json e = {{"t", "reaction"}, {"channel", 10}, {"message", 100}, {"user", user}, {"emoji", emoji}};
  if (!on.is_null()) e["on"] = on;
  return e;
}

// One row: setup runs before the first event, window_active goes along with every event, and check
// sees the application and the recorded worker calls. A failed ASSERT inside check returns from
// that lambda only, so the loop still rebuilds the fixture and goes on to the next row.
struct LiveCase {
  const char* name;
  std::function<void(app::ChatApp&)> setup;
  std::vector<json> events;
  bool window_active;
  std::function<void(app::ChatApp&, const apptest::SpyWorkers&)> check;
};

class LiveEventsTest : public ChatAppTest {};

TEST_F(LiveEventsTest, EventTable) {
  const std::vector<LiveCase> cases = {
      {"a message in a never-requested channel is counted but not stored",
       [](app::ChatApp&) {},
       {message_event(5, 10, 2)},
       true,
       [](app::ChatApp& a, const auto&) {
         // Tested with contains because operator[] would insert the very entry that must be
         // absent.
         EXPECT_FALSE(a.messages.contains(10));
         EXPECT_EQ(a.unread_count(10), 1);
       }},
      {"the same message twice is stored once and counted twice",
       [](app::ChatApp& a) { a.history_requested.insert(10); },
       {message_event(5, 10, 2), message_event(5, 10, 2)},
       true,
       [](app::ChatApp& a, const auto&) {
         // History was requested, so the list accepts the message and keeps one entry per id. The
         // unread counter does not look at ids, so the second delivery still raises it to 2.
         EXPECT_EQ(ids(a.messages[10]), (std::vector<std::int64_t>{5}));
         EXPECT_EQ(a.unread_count(10), 2);
       }},
      {"an own message in the open channel marks it read even while inactive",
       [](app::ChatApp& a) {
         a.history_requested.insert(10);
         a.open_channel = 10;
         // Starts at 3 so that the 0 expected below proves the count was cleared, not merely left
         // alone.
         a.unread[10] = 3;
       },
       {message_event(7, 10, 1)},
       false,
       [](app::ChatApp& a, const auto& w) {
         EXPECT_EQ(a.unread_count(10), 0);
         ASSERT_EQ(w.named("mark_read").size(), 1u);
         // Arguments are recorded as text: the channel, then the id of the message just received,
         // which becomes the read position.
         EXPECT_EQ(w.named("mark_read")[0].args, (std::vector<std::string>{"10", "7"}));
         EXPECT_FALSE(a.attention_wanted);
       }},
      {"a count the service left at the top of the range stays there",
       [](app::ChatApp& a) { a.unread[10] = std::numeric_limits<std::int64_t>::max(); },
       {message_event(5, 10, 2)},
       true,
       [](app::ChatApp& a, const auto&) {
         // Adding one to the largest signed 64-bit value would be undefined behaviour, so the
         // count has to stop at the maximum.
         EXPECT_EQ(a.unread_count(10), std::numeric_limits<std::int64_t>::max());
       }},
      {"an own message elsewhere counts nothing",
       [](app::ChatApp&) {},
       {message_event(7, 11, 1)},
       true,
       [](app::ChatApp& a, const auto&) { EXPECT_EQ(a.unread_count(11), 0); }},
      {"a direct message wants attention while the window is inactive",
       [](app::ChatApp& a) {
         a.dms = {dm(20, {1, 2}, 3)};
       },
       {message_event(9, 20, 2)},
       false,
       [](app::ChatApp& a, const auto&) {
         EXPECT_TRUE(a.attention_wanted);
         // The conversation also moves its last_id forward to the new message, 9, apart from the
         // attention flag.
         EXPECT_EQ(a.dms[0].last_id, 9);
       }},
      {"a direct message in view wants no attention",
       [](app::ChatApp& a) {
         a.dms = {dm(20, {1, 2})};
         // Being in view takes the open channel together with the active window passed below; the
         // message then counts as seen and leaves the unread count at 0.
         a.open_channel = 20;
       },
       {message_event(9, 20, 2)},
       true,
       [](app::ChatApp& a, const auto&) {
         EXPECT_FALSE(a.attention_wanted);
         EXPECT_EQ(a.unread_count(20), 0);
       }},
      {"a group message without a mention is quiet",
       [](app::ChatApp&) {},
       {message_event(9, 10, 2, "hello all")},
       false,
       [](app::ChatApp& a, const auto&) { EXPECT_FALSE(a.attention_wanted); }},
      {"a group message naming @everyone in any case wants attention",
       [](app::ChatApp&) {},
       {message_event(9, 10, 2, "hey @EveryOne")},
       false,
       [](app::ChatApp& a, const auto&) { EXPECT_TRUE(a.attention_wanted); }},
      {"system kinds are never counted",
       [](app::ChatApp&) {},
       {message_event(9, 10, 2, "x", "join"), message_event(10, 10, 2, "y", "default")},
       true,
       [](app::ChatApp& a, const auto&) { EXPECT_EQ(a.unread_count(10), 1); }},
      {"an unreadable author does not stop the message",
       [](app::ChatApp&) {},
       {[] {
         auto e = message_event(9, 10, 2);
         // Text in place of an author cannot be read, yet author_id 2 still tells whose message it
         // is, so it is counted like one from any other user.
         e["author"] = "nobody";
         return e;
       }()},
       true,
       [](app::ChatApp& a, const auto&) { EXPECT_EQ(a.unread_count(10), 1); }},
      {"a reaction for a listed user changes nothing",
       [](app::ChatApp& a) {
         auto m = message(100, 10);
         // User 2 is already listed, so the same reaction arriving again must not list them twice.
         m.reactions = {{"👍", {2}}};
         a.messages[10] = {m};
       },
       {reaction_event(2, true)},
       true,
       [](app::ChatApp& a, const auto&) {
         EXPECT_EQ(a.messages[10][0].reactions, (std::vector<svc::Reaction>{{"👍", {2}}}));
       }},
      {"a new emoji reaction is appended; removing the last user removes it, 'on' missing means off",
       [](app::ChatApp& a) {
         auto m = message(100, 10);
         // Traced: user 4 adds a heart, which is appended as a third entry. User 2 then withdraws
         // the thumbs-up and leaves it without users, so the entry goes. The last event has no
         // "on" key, counts as off, and empties the party entry of user 3. Only the heart with
         // user 4 is left.
         m.reactions = {{"👍", {2}}, {"🎉", {3}}};
         a.messages[10] = {m};
       },
       {reaction_event(4, true, "❤"), reaction_event(2, false), reaction_event(3, nullptr, "🎉")},
       true,
       [](app::ChatApp& a, const auto&) {
         EXPECT_EQ(a.messages[10][0].reactions, (std::vector<svc::Reaction>{{"❤", {4}}}));
       }},
      {"a reaction on a message that is not loaded is dropped",
       [](app::ChatApp& a) { a.messages[10] = {message(99, 10)}; },
       {reaction_event(2, true)},
       true,
       [](app::ChatApp& a, const auto&) { EXPECT_TRUE(a.messages[10][0].reactions.empty()); }},
      {"presence without 'online' marks offline; unknown users stay unknown",
       [](app::ChatApp& a) {
         auto u = user(2, "bo");
         // Set to true first, so the false checked below can only come from the event.
         u.online = true;
         a.users[2] = u;
       },
       {{{"t", "presence"}, {"user", 2}}, {{"t", "presence"}, {"user", 3}, {"online", true}}},
       true,
       [](app::ChatApp& a, const auto&) {
         // The field is optional, so a known false differs from a presence never reported; a
         // missing "online" key must give the former.
         EXPECT_EQ(a.users[2].online, std::optional<bool>(false));
         // Presence for an id without a user record must not create one.
         EXPECT_FALSE(a.users.contains(3));
       }},
      {"a ready whose me is missing keeps me",
       [](app::ChatApp&) {},
       {{{"t", "ready"}, {"me", 1}, {"users", {{{"id", 2}, {"name", "bo"}, {"handle", "bo"}}}}}},
       true,
       [](app::ChatApp& a, const auto&) {
         ASSERT_TRUE(a.me);
         // The frame says me is 1 but lists only user 2, so there is no new record to take over
         // and the one from sign-in stays. The users map holds just the listed user; me is not
         // added to it.
         EXPECT_EQ(a.me->name, "me");
         EXPECT_EQ(a.users.size(), 1u);
       }},
      {"a ready without the selected conversation goes home and loads nothing",
       [](app::ChatApp& a) {
         // The ready event below has no "dms", so conversation 20 is gone from the new state and
         // the selection has nothing left to point at. Its cached messages and its history request
         // have to go with it.
         a.dms = {dm(20, {1, 2})};
         a.selection = app::Selection::dm(20);
         a.open_channel = 20;
         a.messages[20] = {message(1, 20)};
         a.history_requested.insert(20);
       },
       {{{"t", "ready"}, {"unread", {{"30", 4}}}}},
       true,
       [](app::ChatApp& a, const auto& w) {
         EXPECT_EQ(a.selection, app::Selection::home());
         EXPECT_FALSE(a.open_channel);
         EXPECT_TRUE(a.messages.empty());
         EXPECT_TRUE(a.history_requested.empty());
         EXPECT_TRUE(w.named("load_messages").empty());
         // JSON object keys are text, so "30" has to be turned into the number 30 before it can
         // serve as a channel id.
         EXPECT_EQ(a.unread_count(30), 4);
       }},
      {"a ready keeping the open group channel reloads only it",
       [](app::ChatApp& a) {
         // Group 5 is in the new server list, so the selection survives, and channel 10 stays open
         // although the group arrives with an empty channel list.
         a.selection = app::Selection::group(5);
         a.open_channel = 10;
         a.messages[11] = {message(1, 11)};
       },
       {{{"t", "ready"}, {"servers", {{{"id", 5}, {"name", "g"}, {"channels", json::array()}}}}}},
       true,
       [](app::ChatApp& a, const auto& w) {
         EXPECT_EQ(a.selection, app::Selection::group(5));
         // Cached messages of every channel are dropped, but only the open one is asked for again;
         // channel 11 has to be requested anew when needed.
         EXPECT_EQ(a.history_requested, (std::unordered_set<std::int64_t>{10}));
         EXPECT_TRUE(a.messages.empty());
         ASSERT_EQ(w.named("load_messages").size(), 1u);
         EXPECT_EQ(w.named("load_messages")[0].args[1], "10");
       }},
      {"read stores the position and clears the count; toast sets the flash",
       [](app::ChatApp& a) { a.unread[10] = 2; },
       {{{"t", "read"}, {"channel", 10}, {"last_id", 0}}, {{"t", "toast"}, {"text", "hello"}}},
       true,
       [](app::ChatApp& a, const auto&) {
         // A position of 0 is a stored value like any other. at() throws when the entry is
         // missing, whereas operator[] would supply a 0 and hide the failure.
         EXPECT_EQ(a.read_positions.at(10), 0);
         EXPECT_EQ(a.unread_count(10), 0);
         ASSERT_TRUE(a.flash);
         EXPECT_EQ(a.flash->text, "hello");
       }},
      {"server replaces in place, dm appends, server_delete of the selected group goes home",
       [](app::ChatApp& a) {
         a.servers = {group(5), group(6)};
         a.selection = app::Selection::group(6);
         a.open_channel = 60;
       },
       {{{"t", "server"}, {"server", {{"id", 5}, {"name", "renamed"}}}},
        {{"t", "dm"}, {"dm", {{"id", 20}, {"users", {1, 2}}}}},
        {{"t", "server_delete"}, {"server", 6}}},
       true,
       [](app::ChatApp& a, const auto&) {
         // Two groups to start with, one replaced and one deleted, makes 1. Had the "server" event
         // appended instead of replacing by id, 2 would remain.
         ASSERT_EQ(a.servers.size(), 1u);
         EXPECT_EQ(a.servers[0].name, "renamed");
         ASSERT_EQ(a.dms.size(), 1u);
         EXPECT_EQ(a.selection, app::Selection::home());
         EXPECT_FALSE(a.open_channel);
       }},
      {"message_update replaces a loaded message and drops an unknown one; delete removes",
       [](app::ChatApp& a) {
         // Message 1 is edited, the update for 9 finds nothing and must not insert it, and 2 is
         // deleted, which leaves just 1. The delete in channel 77 must not create a list for that
         // channel either.
         a.messages[10] = {message(1, 10), message(2, 10)};
       },
       {{{"t", "message_update"}, {"message", message_event(1, 10, 2, "edited")["message"]}},
        {{"t", "message_update"}, {"message", message_event(9, 10, 2, "lost")["message"]}},
        {{"t", "message_delete"}, {"channel", 10}, {"id", 2}},
        {{"t", "message_delete"}, {"channel", 77}, {"id", 2}}},
       true,
       [](app::ChatApp& a, const auto&) {
         EXPECT_EQ(ids(a.messages[10]), (std::vector<std::int64_t>{1}));
         EXPECT_EQ(a.messages[10][0].content, "edited");
         EXPECT_FALSE(a.messages.contains(77));
       }},
      {"unknown, missing or non-text kinds do nothing",
       [](app::ChatApp&) {},
       {{{"t", "nonsense"}}, {{"t", 5}}, {{"x", 1}}, json::array({1, 2}), "ready"},
       true,
       [](app::ChatApp& a, const auto&) {
         // The frames include a number as the kind, an array and a bare string. None may throw,
         // and the string "ready" must not be taken for a ready event, which would reset the
         // state.
         ASSERT_TRUE(a.me);
         EXPECT_TRUE(a.unread.empty());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = signed_in_app();
    c.setup(a);
    for (const auto& e : c.events) a.handle_live_event(e, c.window_active);
    c.check(a, *workers);
    // GoogleTest runs these once per test, not per row, so the loop calls them itself to keep rows
    // independent. The final SetUp leaves a live fixture for the framework's own TearDown.
    TearDown();
    SetUp();
  }
}

// A large "ready" event is read on the live thread with its lists read ahead; the application
// ends up as it does from the whole frame read on the UI thread, also when one list fails.
TEST_F(LiveEventsTest, ReadyReadAheadGivesTheSameState) {
  for (const bool bad_servers : {false, true}) {
    SCOPED_TRACE(bad_servers ? "servers that do not read" : "all lists read");
    json users = json::array();
    // 300 users make the text long enough for the read-ahead path; the size assertion below fails
    // if that ever stops being true.
    for (int u = 1; u <= 300; ++u)
      users.push_back({{"id", u}, {"handle", fmt::format("u{}", u)}, {"name", fmt::format("User {}", u)}});
    json servers = {
        {{"id", 4}, {"name", "G"}, {"members", {1, 2}}, {"channels", {{{"id", 40}, {"name", "c"}}}}}};
    // An id that is text makes this server unreadable. The valid group before it is lost too, as
    // the list is taken whole or not at all.
    if (bad_servers) servers.push_back({{"id", "four"}});
    const std::string text = json{
        {"t", "ready"},
        {"me", 1},
        {"users", users},
        {"servers", servers},
        {"dms", {{{"id", 20}, {"users", {1, 2}}, {"last_id", 7}}}},
        {"reads", {{"20", 6}}}}.dump();
    ASSERT_GE(text.size(), svc::kTapeReadMinBytes);
    const auto state = std::make_shared<svc::SharedNotifyState>();
    auto event = svc::process_live_text(text, *state, notify::TrayHandle{}, nullptr);
    ASSERT_TRUE(event);
    // Without this check both halves of the test could take the same path and agree while proving
    // nothing.
    ASSERT_TRUE(event->lists);

    auto& ahead = signed_in_app();
    ahead.handle_event(std::move(*event), true);
    // Copies, not references, because the application they come from is torn down before the
    // comparison.
    const auto users_ahead = ahead.users;
    const auto servers_ahead = ahead.servers;
    const auto dms_ahead = ahead.dms;
    const auto reads_ahead = ahead.read_positions;
    TearDown();
    SetUp();
    auto& whole = signed_in_app();
    // The same text, now parsed in one piece and applied without any lists prepared beforehand.
    whole.handle_live_event(json::parse(text), true);
    EXPECT_EQ(users_ahead, whole.users);
    EXPECT_EQ(servers_ahead, whole.servers);
    EXPECT_EQ(dms_ahead, whole.dms);
    EXPECT_EQ(reads_ahead, whole.read_positions);
    // Equality alone would also hold if both sides had read nothing, so the expected contents are
    // pinned as well.
    EXPECT_EQ(whole.users.size(), 300u);
    EXPECT_EQ(whole.servers.empty(), bad_servers);
    TearDown();
    SetUp();
  }
}

// The voice participants of "ready" ring for a call someone joined less than 40 s ago.
TEST_F(LiveEventsTest, ReadyVoiceRingsInsideItsWindow) {
  constexpr std::int64_t kNow = 1'800'000'000'000;
  struct Case {
    const char* name;
    std::string key;
    std::int64_t since;
    std::optional<std::int64_t> channel;  // where participants land; none: skipped
    bool rings;
    std::int64_t now = kNow;
  };
  // The limit is exclusive: an age of 39,999 ms rings and 40,000 does not, while a start in the
  // future counts as recent. Keys may carry one leading sign and must otherwise be digits to the
  // end, so "20x" is skipped and not read as 20.
  const Case cases[] = {
      {"joined 39,999 ms ago", "20", kNow - 39'999, 20, true},
      {"joined 40,000 ms ago", "20", kNow - 40'000, 20, false},
      {"joined in the future", "20", kNow + 5'000, 20, true},
      {"a plus sign before the digits", "+20", kNow - 1, 20, true},
      {"a letter after the digits", "20x", kNow - 1, std::nullopt, false},
      {"a lone minus sign", "-", kNow - 1, std::nullopt, false},
      {"a sign after the sign", "+-3", kNow - 1, std::nullopt, false},
      {"two plus signs", "++3", kNow - 1, std::nullopt, false},
      {"a negative channel is read but is no conversation of mine", "-3", kNow - 1, -3, false},
      // Near the bounds of the number the age cannot be taken by subtraction.
      {"joined at the earliest time there is", "20", std::numeric_limits<std::int64_t>::min(), 20, false},
      {"joined at the latest time there is", "20", std::numeric_limits<std::int64_t>::max(), 20, true},
      {"the latest time on a clock before 1970", "20", std::numeric_limits<std::int64_t>::max(), 20, true,
       -1'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = signed_in_app();
    // The clock has to be fixed before the event is applied, since the age is judged then. On the
    // row with the clock at -1,000 and the latest possible start, now minus since would fall 999
    // below the smallest 64-bit value.
    a.utc_now_ms = [now = c.now] { return now; };
    const json ready = {{"t", "ready"},
                        {"me", 1},
                        {"users", {{{"id", 1}, {"name", "me"}, {"handle", "me"}}}},
                        {"dms", {{{"id", 20}, {"users", {1, 2}}}}},
                        {"voice", {{c.key, {{{"user", 2}, {"since", c.since}}}}}}};
    a.handle_live_event(ready, true);
    if (c.channel) {
      EXPECT_EQ(a.voice_members[*c.channel], (std::vector<std::int64_t>{2}));
    } else {
      // A key that does not read leaves no entry at all, not even one under a channel of 0.
      EXPECT_TRUE(a.voice_members.empty());
    }
    // Participants being stored is not enough to ring: channel -3 gets its member, but no direct
    // conversation has that id.
    EXPECT_EQ(a.ring.has_value(), c.rings);
    if (c.rings) {
      EXPECT_EQ(a.ring->caller_id, 2);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(LiveEventsTest, VoiceEventSetsAndClearsParticipantsAndRing) {
  auto& a = signed_in_app();
  a.dms = {dm(20, {1, 2})};
  // Each event carries the whole list of participants, which replaces the earlier one.
  a.handle_live_event({{"t", "voice"}, {"channel", 20}, {"members", {{{"user", 2}, {"since", 0}}}}}, true);
  EXPECT_EQ(a.voice_members[20], (std::vector<std::int64_t>{2}));
  ASSERT_TRUE(a.ring);
  // The user joins: the call no longer rings.
  a.handle_live_event({{"t", "voice"},
                       {"channel", 20},
                       {"members", {{{"user", 2}, {"since", 0}}, {{"user", 1}, {"since", 0}}}}},
                      true);
  EXPECT_FALSE(a.ring);
  // A missing "members" key means nobody is left, and the channel's entry is removed, not kept as
  // an empty list.
  a.handle_live_event({{"t", "voice"}, {"channel", 20}}, true);
  EXPECT_FALSE(a.voice_members.contains(20));
}

TEST_F(LiveEventsTest, TypingExpiresAfterSixSecondsAndIgnoresMe) {
  auto& a = signed_in_app();
  auto now = std::chrono::steady_clock::time_point(std::chrono::seconds(1000));
  // Captures the local variable by reference, so advancing it below moves the application's clock.
  a.steady_now = [&now] { return now; };
  a.users[2] = user(2, "bo");
  a.handle_live_event({{"t", "typing"}, {"channel", 10}, {"user", 2}}, true);
  a.handle_live_event({{"t", "typing"}, {"channel", 10}, {"user", 1}}, true);
  a.handle_live_event({{"t", "typing"}, {"channel", 10}, {"user", 3}}, true);
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& u : a.typing_users(10)) out.push_back(u.name);
    // Sorted so that the comparison does not depend on the order in which typing users are
    // returned.
    std::ranges::sort(out);
    return out;
  };
  // User 1 is me and is left out; user 3 has no record and appears under the placeholder name.
  EXPECT_EQ(names(), (std::vector<std::string>{"bo", "someone"}));
  now += std::chrono::seconds(5);
  // Typing again at 5 s restarts the six seconds for user 2 only, so that entry now lasts until 11
  // s.
  a.handle_live_event({{"t", "typing"}, {"channel", 10}, {"user", 2}}, true);
  now += std::chrono::seconds(1);  // 6 s after the first events
  EXPECT_EQ(names(), (std::vector<std::string>{"bo"}));
  now += std::chrono::seconds(5);
  // At 11 s the renewed entry is exactly six seconds old, which already counts as expired.
  EXPECT_TRUE(names().empty());
}

}  // namespace
