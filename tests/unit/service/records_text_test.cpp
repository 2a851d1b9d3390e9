// The readers from text agree with parsing by nlohmann and reading the tree, for texts the tape
// takes and for those it hands back: good lists, faults (whose wording must not change), key
// repeats, numbers at the edges, and the two large answers' own shapes.
#include "service/records_text.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

namespace {

using nlohmann::json;

// What the nlohmann path gives for the text: none when it is not JSON.
template <class T>
std::optional<svc::ReadResult<std::vector<T>>> slow(std::string_view text,
                                                    svc::ReadResult<std::vector<T>> (*read)(const json&)) {
  const json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return read(value);
}

template <class T>
void expect_same(std::string_view text, std::optional<svc::ReadResult<std::vector<T>>> fast,
                 svc::ReadResult<std::vector<T>> (*read)(const json&)) {
  const auto reference = slow<T>(text, read);
  if (!fast) {
    // Handed back: nlohmann decides, and must be the one that took it if anyone does.
    return;
  }
  ASSERT_TRUE(reference) << "the tape took text nlohmann does not";
  ASSERT_EQ(fast->has_value(), reference->has_value());
  if (*fast) {
    EXPECT_EQ(**fast, **reference);
  } else {
    EXPECT_EQ(fast->error(), reference->error());
  }
}

TEST(RecordsTextTest, ListsReadAsTheTreeReadersReadThem) {
  const char* users[] = {
      R"([{"id":1,"handle":"ann","name":"Ann","color":3,"guest":true,"online":null,"mail":"a@x.test",
          "avatar":"/a.png","verified":true,"must_verify":false,"extra":[1,{"x":2}]}])",
      R"([[5,"bo","Bo",2,false,true,null,null,false,true]])",    // array form
      R"([[5,"bo"]])",                                           // array form, short
      R"([[5,"bo","Bo",2,false,true,null,null,false,true,7]])",  // too long
      R"([[]])",                                                 // the id is required
      R"([{"id":1,"id":2}])",                                    // the last repeat counts
      R"([{"id":1,"name":5,"name":"ok"}])",                      // also past a bad first repeat
      R"([{"id":1.0}])",
      R"([{"id":9223372036854775807}])",
      R"([{"id":9223372036854775808}])",
      R"([{"id":-9223372036854775808}])",
      R"([{"id":18446744073709551616}])",
      R"([{"id":-0}])",
      R"([{"id":1,"name":"\u00e9\ud83d\ude00\u0000"}])",
      R"([{"id":1,"guest":"yes"}])",
      R"([{"name":"no id"}])",
      R"({"id":1})",
      R"([1])",
      R"([])",
      "[{\"id\":1,\"name\":\"\xff\"}]",  // invalid UTF-8: not JSON to either
      R"([{"id":1}] x)",
      "\xEF\xBB\xBF[]",
      "",
  };
  for (const char* text : users) {
    SCOPED_TRACE(text);
    expect_same<svc::User>(text, svc::read_user_list_text(text), &svc::read_user_list);
  }
  const char* messages[] = {
      R"([{"id":1,"channel_id":2,"author_id":3,"content":"hi","kind":"","created":5,"edited":null,
          "attachments":[{"id":"a","mime":"image/png","name":"p.png","size":10,"url":"/u"}],
          "reply":{"id":9,"author_id":2,"content":"q","files":true,"deleted":false},
          "reactions":[{"emoji":"👍","users":[1,2]}]}])",
      R"([[1,2,3,"hi","",5,6,[],null,[["👍",[1]]]]])",
      R"([{"id":1,"channel_id":2}])",
      R"([{"id":1,"channel_id":2,"author_id":3,"reactions":[{"users":[1]}]}])",
      R"([{"id":1,"channel_id":2,"author_id":3,"attachments":[{"size":"big"}]}])",
  };
  for (const char* text : messages) {
    SCOPED_TRACE(text);
    expect_same<svc::Message>(text, svc::read_message_list_text(text), &svc::read_message_list);
  }
  const char* servers[] = {
      R"([{"id":1,"name":"G","channels":[{"id":2,"kind":"text","name":"c","topic":"","position":0}],
          "owner_id":1,"admins":[1],"members":[1,2],"icon":null,"special":"home"}])",
      R"([{"id":1,"members":[1,"2"]}])",
  };
  for (const char* text : servers) {
    SCOPED_TRACE(text);
    expect_same<svc::Server>(text, svc::read_server_list_text(text), &svc::read_server_list);
  }
  expect_same<svc::Dm>(R"([{"id":1,"users":[1,2],"last_id":9},[2,[3],4]])",
                       svc::read_dm_list_text(R"([{"id":1,"users":[1,2],"last_id":9},[2,[3],4]])"),
                       &svc::read_dm_list);
  // The tape takes the good texts itself.
  EXPECT_TRUE(svc::read_user_list_text(users[0]));
  EXPECT_FALSE(svc::read_user_list_text(""));
}

std::string big_ready(bool bad_users) {
  json users = json::array();
  for (int u = 1; u <= 200; ++u)
    users.push_back({{"id", u}, {"handle", fmt::format("u{}", u)}, {"name", "N"}});
  if (bad_users) users.push_back({{"id", "x"}});
  return json{{"t", "ready"},
              {"me", 1},
              {"users", users},
              {"servers", {{{"id", 1}, {"name", "G"}, {"members", {1, 2}}}}},
              {"dms", {{{"id", 9}, {"users", {1, 2}}, {"last_id", 4}}}},
              {"reads", {{"9", 3}}},
              {"unread", json::object()},
              {"voice", {{"12", {{{"user", 2}, {"since", 5}}}}}}}
      .dump();
}

TEST(RecordsTextTest, ReadyEventSplitsIntoListsAndTheRest) {
  const std::string text = big_ready(false);
  const json whole = json::parse(text);
  const auto ready = svc::read_ready_text(text);
  ASSERT_TRUE(ready);
  ASSERT_TRUE(ready->lists);
  EXPECT_EQ(ready->lists->users, svc::read_user_list(whole["users"]).value());
  EXPECT_EQ(ready->lists->servers, svc::read_server_list(whole["servers"]).value());
  EXPECT_EQ(ready->lists->dms, svc::read_dm_list(whole["dms"]).value());
  json rest = whole;
  rest.erase("users");
  rest.erase("servers");
  rest.erase("dms");
  EXPECT_EQ(ready->frame, rest);

  // A list that does not read stays in the frame, for the event's reader to fail on as before.
  const std::string bad = big_ready(true);
  const auto partly = svc::read_ready_text(bad);
  ASSERT_TRUE(partly);
  EXPECT_FALSE(partly->lists->users);
  EXPECT_EQ(partly->frame["users"], json::parse(bad)["users"]);
  EXPECT_TRUE(partly->lists->servers);

  // Other frames, and text that is not JSON, are not this reader's.
  for (const char* other : {R"({"t":"message","message":{}})", R"({"t":"ready","t":"typing"})",
                            R"(["ready"])", R"({"t":"ready",})", ""}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(svc::read_ready_text(other));
  }
}

TEST(RecordsTextTest, HistoryPageAsTheWorkerReadsIt) {
  struct Case {
    const char* name;
    const char* text;
    std::size_t messages, users;
    bool more;
  } cases[] = {
      {"a page", R"({"messages":[{"id":1,"channel_id":2,"author_id":3}],"users":[{"id":3}],"more":true})", 1,
       1, true},
      {"a bad message empties the list only", R"({"messages":[{"id":1}],"users":[{"id":3}],"more":true})", 0,
       1, true},
      {"more that is no boolean", R"({"messages":[],"more":1})", 0, 0, false},
      {"no object", R"([1,2])", 0, 0, false},
      {"the last repeat counts", R"({"more":false,"more":true})", 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto page = svc::read_history_text(c.text);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->messages.size(), c.messages);
    EXPECT_EQ(page->users.size(), c.users);
    EXPECT_EQ(page->more, c.more);
  }
  EXPECT_FALSE(svc::read_history_text(R"({"messages":)"));
  EXPECT_FALSE(svc::read_history_text("{\"messages\":[],\"x\":\"\xc3\"}"));
}

}  // namespace
