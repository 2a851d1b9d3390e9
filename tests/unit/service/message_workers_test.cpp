/*
 * Starts the message workers against scripted answers and compares, row by row, the requests they
 * send and the events they post. A row holds a label, a function that starts the worker, the
 * answer to serve, the expected request lines and the expected events; an empty last list means
 * the worker must stay silent. The workers differ in what a failure yields: loading a page and
 * marking read drop it silently, sending, opening a DM and plain API calls report it, and a user
 * search posts an empty result.
 */
#include <string>

#include "service/endpoint_paths.hpp"
#include "service/error_texts.hpp"
#include "worker_harness.hpp"

namespace {

using namespace worker_test;
using nlohmann::json;
using svc::WorkerContext;

const std::string kCantReach = svc::texts::kCantReachServer;
const std::string kM1 = R"({"id":1,"channel_id":5,"author_id":7})";
// The array form of a message, fields by position: id 2, channel 5, author 8, content "hi". Pages
// built from kM1 and kM2 so cover both forms in one list.
const std::string kM2 = R"([2,5,8,"hi"])";
const std::string kUser = R"({"id":7,"name":"Ann"})";

class MessageWorkers : public WorkerTable {};

TEST_F(MessageWorkers, EndpointPaths) {
  EXPECT_EQ("/api/channels/5/messages", svc::messages_path(5));
  // The second id is above the 32-bit range, and the negative channel id must pass through
  // unchanged.
  EXPECT_EQ("/api/channels/-1/messages?before=9000000000", svc::messages_path(-1, 9'000'000'000));
  EXPECT_EQ("/api/messages/4/reactions/%F0%9F%91%8D", svc::reaction_path(4, "\xF0\x9F\x91\x8D"));
  // The slash and question mark must be escaped, or the reaction text would add a path segment or
  // start a query. A space becomes "+" here, while the user search below expects %20.
  EXPECT_EQ("/api/messages/4/reactions/a+b%2F%3F", svc::reaction_path(4, "a b/?"));
}

TEST_F(MessageWorkers, LoadMessages) {
  auto newest = [](WorkerContext c) {
    // The channel and the older flag in the event come from these arguments, not from the answer:
    // even the answer [1,2] yields channel=5 older=false.
    return svc::load_messages_thread(std::move(c), svc::messages_path(5), 5, false);
  };
  auto older = [](WorkerContext c) {
    return svc::load_messages_thread(std::move(c), svc::messages_path(5, 10), 5, true);
  };
  const std::string page =
      R"({"messages":[)" + kM1 + "," + kM2 + R"(],"users":[)" + kUser + R"(],"more":true})";
  // A list reads whole or not at all: {"id":3} lacks its channel and author, so message 1 is lost
  // with it while user 7 still arrives. "more":1 is no boolean and counts as false. JSON of the
  // wrong shape still posts an event with empty lists; an error status, a body that is not JSON or
  // a cut connection posts none.
  check({
      {"newest page",
       newest,
       always(ok(page)),
       {"GET /api/channels/5/messages"},
       {"MessagesLoaded channel=5 messages=[1,2] users=[7] more=true older=false"}},
      {"older page",
       older,
       always(ok(page)),
       {"GET /api/channels/5/messages?before=10"},
       {"MessagesLoaded channel=5 messages=[1,2] users=[7] more=true older=true"}},
      // Missing or broken parts of a page give empty lists; the rest is still delivered.
      {"no users",
       newest,
       always(ok(R"({"messages":[)" + kM1 + "]}")),
       {"GET /api/channels/5/messages"},
       {"MessagesLoaded channel=5 messages=[1] users=[] more=false older=false"}},
      {"one bad message",
       newest,
       always(ok(R"({"messages":[)" + kM1 + R"(,{"id":3}],"users":[)" + kUser + "]}")),
       {"GET /api/channels/5/messages"},
       {"MessagesLoaded channel=5 messages=[] users=[7] more=false older=false"}},
      {"users not a list",
       newest,
       always(ok(R"({"messages":[)" + kM1 + R"(],"users":{"7":{}},"more":1})")),
       {"GET /api/channels/5/messages"},
       {"MessagesLoaded channel=5 messages=[1] users=[] more=false older=false"}},
      {"answer not an object",
       newest,
       always(ok("[1,2]")),
       {"GET /api/channels/5/messages"},
       {"MessagesLoaded channel=5 messages=[] users=[] more=false older=false"}},
      {"error answer",
       newest,
       always(fail(403, R"({"error":"no access"})")),
       {"GET /api/channels/5/messages"},
       {}},
      {"not json", newest, always(text("")), {"GET /api/channels/5/messages"}, {}},
      {"no answer", older, always(cut()), {"GET /api/channels/5/messages?before=10"}, {}},
  });
}

TEST_F(MessageWorkers, MarkReadPostsNothing) {
  auto start = [](WorkerContext c) { return svc::mark_read_thread(std::move(c), 5, 42); };
  const std::string request = R"(POST /api/channels/5/read {"last_id":42})";
  check({
      {"read", start, always(ok("{}")), {request}, {}},
      {"error answer", start, always(fail(404, R"({"error":"gone"})")), {request}, {}},
      {"no answer", start, always(cut()), {request}, {}},
  });
}

TEST_F(MessageWorkers, SendMessagePostsOnlyOnFailure) {
  auto start = [](WorkerContext c) {
    json body = json::object();
    // Keys are added out of order on purpose of no effect: nlohmann::json keeps object keys
    // sorted, so the request below has attachments, content, reply_to.
    body["reply_to"] = nullptr;
    body["content"] = "hi *there*";
    body["attachments"] = json::array({"a1", "a2"});
    // The text is passed beside the body as well, and it is what SendFailed hands back when the
    // message was not accepted.
    return svc::send_message_thread(std::move(c), 5, "hi *there*", std::move(body));
  };
  const std::string request =
      R"(POST /api/channels/5/messages {"attachments":["a1","a2"],"content":"hi *there*","reply_to":null})";
  check({
      {"sent", start, always(ok(R"({"message":{"id":1}})")), {request}, {}},
      // The message comes back over the live session, so even an odd answer is not a failure.
      {"sent, odd answer", start, always(ok("[]")), {request}, {}},
      {"refused",
       start,
       always(fail(403, R"({"error":"you are muted"})")),
       {request},
       {"SendFailed 'hi *there*' you are muted"}},
      // Accepted is accepted: reporting it unsent would have it sent twice.
      {"sent, not json", start, always(text("ok")), {request}, {}},
      {"sent, no content", start, always(no_content()), {request}, {}},
      {"no answer", start, always(cut()), {request}, {"SendFailed 'hi *there*' " + kCantReach}},
  });
}

TEST_F(MessageWorkers, OpenDm) {
  auto start = [](WorkerContext c) { return svc::open_dm_thread(std::move(c), 7); };
  const std::string request = R"(POST /api/dms {"user":7})";
  // Success needs a dm record in the answer, so null and absent are both reported. A refusal shows
  // the server's own "error" text; "oops" carries none, so the general wording is used.
  check({
      {"opened", start, always(ok(R"({"dm":{"id":9,"users":[1,7]}})")), {request}, {"DmOpened dm=9"}},
      {"dm null", start, always(ok(R"({"dm":null})")), {request}, {"DialogError unexpected response"}},
      {"dm absent", start, always(ok("{}")), {request}, {"DialogError unexpected response"}},
      {"refused", start, always(fail(403, R"({"error":"blocked"})")), {request}, {"DialogError blocked"}},
      {"error without text",
       start,
       always(fail(500, "oops")),
       {request},
       {"DialogError something went wrong"}},
      {"no answer", start, always(cut()), {request}, {"DialogError " + kCantReach}},
  });
}

TEST_F(MessageWorkers, UserSearchCarriesTheQueryAsTyped) {
  auto search = [](std::string query) {
    // The query is captured by value because the returned function runs after search() has ended
    // and its parameter is gone.
    return [query](WorkerContext c) { return svc::user_search_thread(std::move(c), query); };
  };
  const std::string found = R"({"users":[)" + kUser + R"(,[8,"bo"]]})";
  // The event repeats the raw query while the request has it escaped: 'ann b&c' goes out as
  // ann%20b%26c. Failures still post, with no users, so a search is answered either way. An id
  // given as the string "8" empties the whole list, user 7 included.
  check({
      {"blank and ampersand",
       search("ann b&c"),
       always(ok(found)),
       {"GET /api/users/search?q=ann%20b%26c"},
       {"UsersFound 'ann b&c' users=[7,8]"}},
      {"non-ascii",
       search("\xD7\xA9\xD7\x9C"),
       always(ok(R"({"users":[]})")),
       {"GET /api/users/search?q=%D7%A9%D7%9C"},
       {"UsersFound '\xD7\xA9\xD7\x9C' users=[]"}},
      {"empty", search(""), always(ok(found)), {"GET /api/users/search?q="}, {"UsersFound '' users=[7,8]"}},
      {"bad user",
       search("a"),
       always(ok(R"({"users":[)" + kUser + R"(,{"id":"8"}]})")),
       {"GET /api/users/search?q=a"},
       {"UsersFound 'a' users=[]"}},
      {"no users member",
       search("a"),
       always(ok("{}")),
       {"GET /api/users/search?q=a"},
       {"UsersFound 'a' users=[]"}},
      {"error answer",
       search("a=1"),
       always(fail(429, R"({"error":"slow down"})")),
       {"GET /api/users/search?q=a%3D1"},
       {"UsersFound 'a=1' users=[]"}},
      {"no answer", search("a"), always(cut()), {"GET /api/users/search?q=a"}, {"UsersFound 'a' users=[]"}},
  });
}

TEST_F(MessageWorkers, ApiCallPostsOnlyOnFailure) {
  auto react = [](const char* method) {
    // Holds just the pointer, which is enough here because the callers pass string literals.
    return [method](WorkerContext c) {
      return svc::api_call_thread(std::move(c), method, svc::reaction_path(4, "\xF0\x9F\x91\x8D"));
    };
  };
  check({
      {"added", react("PUT"), always(ok("{}")), {"PUT /api/messages/4/reactions/%F0%9F%91%8D"}, {}},
      {"removed", react("DELETE"), always(ok("{}")), {"DELETE /api/messages/4/reactions/%F0%9F%91%8D"}, {}},
      {"removed, no content",
       react("DELETE"),
       always(no_content()),
       {"DELETE /api/messages/4/reactions/%F0%9F%91%8D"},
       {}},
      {"refused",
       react("PUT"),
       always(fail(400, R"({"error":"too many reactions"})")),
       {"PUT /api/messages/4/reactions/%F0%9F%91%8D"},
       {"Notice too many reactions"}},
      {"no answer",
       react("DELETE"),
       always(cut()),
       {"DELETE /api/messages/4/reactions/%F0%9F%91%8D"},
       {"Notice " + kCantReach}},
  });
}

}  // namespace
