/*
 * Runs the group workers against scripted answers and checks the requests they send and the events
 * they post back. A table case gives a name, a function that starts one worker, the server's
 * answers, the expected request lines and the expected events. The workers turn failures into
 * different events, such as a dialog error, a notice or a failed action, so the same server error
 * is tried with several of them. The last test stands apart and checks the wording of an
 * invitation.
 */
#include <string>

#include "service/error_texts.hpp"
#include "service/invitation_text.hpp"
#include "worker_harness.hpp"

namespace {

using namespace worker_test;
using nlohmann::json;
using svc::WorkerContext;

// Kept as a std::string so that it can be appended to literals with + in the expected events.
const std::string kCantReach = svc::texts::kCantReachServer;
// The bare group object, which cases wrap as {"server":...}. Its id 3 is the number expected in
// the ServerAdded events.
const std::string kServer = R"({"id":3,"name":"Crew","pin":"123456"})";
// Holds the outer "dm" member already, unlike the group above. Its id 9 becomes part of the path
// of the second request when a friend is invited.
const std::string kDm = R"({"dm":{"id":9,"users":[1,7]}})";

class GroupWorkers : public WorkerTable {};

// Both workers send the same request and differ in how they report failure: joining from the
// dialog gives a DialogError, joining by pin gives a Notice. The replacement of "invite not found"
// needs the exact text, so a capital letter or a final full stop lets the server's wording
// through.
TEST_F(GroupWorkers, JoinByNumber) {
  auto join = [](WorkerContext c) { return svc::invite_join_thread(std::move(c), "123456"); };
  auto pin = [](WorkerContext c) { return svc::pin_join_thread(std::move(c), "123456"); };
  const std::string request = "POST /api/invite/123456";
  check({
      {"joined", join, always(ok(R"({"server":)" + kServer + "}")), {request}, {"ServerAdded server=3"}},
      {"unknown number",
       join,
       always(fail(404, R"({"error":"invite not found"})")),
       {request},
       {"DialogError That group invite number doesn't exist"}},
      // Only that exact text is replaced.
      {"other casing",
       join,
       always(fail(404, R"({"error":"Invite not found"})")),
       {request},
       {"DialogError Invite not found"}},
      {"other error",
       join,
       always(fail(403, R"({"error":"you are banned"})")),
       {request},
       {"DialogError you are banned"}},
      {"server not a group",
       join,
       always(ok(R"({"server":{"name":"x"}})")),
       {request},
       {"DialogError unexpected response"}},
      {"no answer", join, always(cut()), {request}, {"DialogError " + kCantReach}},
      {"pin joined", pin, always(ok(R"({"server":)" + kServer + "}")), {request}, {"ServerAdded server=3"}},
      {"pin unknown number",
       pin,
       always(fail(404, R"({"error":"invite not found"})")),
       {request},
       {"Notice That group invite number doesn't exist"}},
      {"pin other error",
       pin,
       always(fail(400, R"({"error":"invite not found."})")),
       {request},
       {"Notice invite not found."}},
      {"pin server absent", pin, always(ok("{}")), {request}, {"Notice unexpected response"}},
      {"pin no answer", pin, always(cut()), {request}, {"Notice " + kCantReach}},
  });
}

// The group is carried on as the server sent it, so even "members":"odd" passes, and an absent
// group is reported as null. The code is escaped in the request path, but the event carries it as
// typed, so "a b/?&" appears in both forms.
TEST_F(GroupWorkers, InvitePreview) {
  auto preview = [](std::string code) {
    // The code is captured by value because the returned function runs after preview has returned.
    return [code](WorkerContext c) { return svc::invite_preview_thread(std::move(c), code); };
  };
  // One text stands for each kind of failure here: a refusal, an answer that isn't JSON and no
  // answer at all. The server's own wording isn't shown.
  const std::string invalid = "Notice That invite link is invalid or has been reset";
  check({
      {"known code",
       preview("aB3x"),
       always(ok(R"({"server":{"id":3,"members":"odd"}})")),
       {"GET /api/invite/aB3x"},
       {R"(InvitePreview 'aB3x' server={"id":3,"members":"odd"})"}},
      {"code encoded, carried as typed",
       preview("a b/?&"),
       always(ok(R"({"server":null})")),
       {"GET /api/invite/a%20b%2F%3F%26"},
       {"InvitePreview 'a b/?&' server=null"}},
      {"server absent",
       preview("x"),
       always(ok(R"({"other":1})")),
       {"GET /api/invite/x"},
       {"InvitePreview 'x' server=null"}},
      {"error answer",
       preview("x"),
       always(fail(404, R"({"error":"invite not found"})")),
       {"GET /api/invite/x"},
       {invalid}},
      {"not json", preview("x"), always(text("<html>")), {"GET /api/invite/x"}, {invalid}},
      {"no answer", preview("x"), always(cut()), {"GET /api/invite/x"}, {invalid}},
  });
}

TEST_F(GroupWorkers, CreateGroup) {
  // A missing kind is sent as an explicit null, not left out of the body.
  auto plain = [](WorkerContext c) { return svc::create_group_thread(std::move(c), "Crew", std::nullopt); };
  // The quotes in the name must come out escaped in the JSON body.
  auto call = [](WorkerContext c) { return svc::create_group_thread(std::move(c), "Call \"now\"", "call"); };
  const std::string plain_request = R"(POST /api/servers {"kind":null,"name":"Crew"})";
  // A group may also arrive as an array with its id first, so [4] gives group 4, while an empty
  // array has no id and is an unexpected response.
  check({
      {"without kind",
       plain,
       always(ok(R"({"server":)" + kServer + "}")),
       {plain_request},
       {"ServerAdded server=3"}},
      {"call group",
       call,
       always(ok(R"({"server":[4]})")),
       {R"(POST /api/servers {"kind":"call","name":"Call \"now\""})"},
       {"ServerAdded server=4"}},
      {"server not a group",
       plain,
       always(ok(R"({"server":[]})")),
       {plain_request},
       {"DialogError unexpected response"}},
      {"refused",
       plain,
       always(fail(400, R"({"error":"name too long"})")),
       {plain_request},
       {"DialogError name too long"}},
      {"no answer", plain, always(cut()), {plain_request}, {"DialogError " + kCantReach}},
  });
}

// Both workers act on group 3 and use the answer only for its error text. A reset reports a fixed
// message, while leaving reports success without a text, shown here as (none).
TEST_F(GroupWorkers, GroupActions) {
  auto reset = [](WorkerContext c) { return svc::reset_invite_thread(std::move(c), 3); };
  auto leave = [](WorkerContext c) { return svc::leave_group_thread(std::move(c), 3); };
  check({
      {"reset",
       reset,
       always(ok("{}")),
       {"POST /api/servers/3/invite"},
       {"ActionDone text=Made a new link and number \u2014 the old ones stop working close=false"}},
      // Callers that use no answer take any success as one, with a body or without.
      {"reset, no content",
       reset,
       always(no_content()),
       {"POST /api/servers/3/invite"},
       {"ActionDone text=Made a new link and number \u2014 the old ones stop working close=false"}},
      {"reset refused",
       reset,
       always(fail(403, R"({"error":"owners only"})")),
       {"POST /api/servers/3/invite"},
       {"ActionFailed owners only"}},
      {"reset no answer",
       reset,
       always(cut()),
       {"POST /api/servers/3/invite"},
       {"ActionFailed " + kCantReach}},
      {"left",
       leave,
       always(ok(R"({"ok":true})")),
       {"POST /api/servers/3/leave"},
       {"ActionDone text=(none) close=false"}},
      {"leave refused",
       leave,
       always(fail(400, R"({"error":"the owner can't leave"})")),
       {"POST /api/servers/3/leave"},
       {"ActionFailed the owner can't leave"}},
      {"left, not json",
       leave,
       always(text("")),
       {"POST /api/servers/3/leave"},
       {"ActionDone text=(none) close=false"}},
      {"left, no content",
       leave,
       always(no_content()),
       {"POST /api/servers/3/leave"},
       {"ActionDone text=(none) close=false"}},
  });
}

TEST_F(GroupWorkers, ApiAction) {
  // Makes a starter for one generic action. The done text and the close flag come back unchanged
  // in ActionDone on success; on failure the event holds just the error, so neither appears.
  auto action = [](std::string method, std::string path, std::optional<json> body,
                   std::optional<std::string> done, bool close) {
    // Captures copies, since the arguments of action are gone by the time the worker starts.
    return [=](WorkerContext c) {
      return svc::api_action_thread(std::move(c), method, path, body, done, close);
    };
  };
  // Filled in a different order from the one expected on the wire, where the keys are sorted:
  // color, icon, name.
  json settings = json::object();
  settings["name"] = "Crew 2";
  settings["icon"] = "i1";
  settings["color"] = 11;
  check({
      {"ban",
       action("DELETE", "/api/servers/3/members/7?ban=1", std::nullopt, "Ann was banned", false),
       always(ok("{}")),
       {"DELETE /api/servers/3/members/7?ban=1"},
       {"ActionDone text=Ann was banned close=false"}},
      {"rename channel",
       action("PATCH", "/api/channels/8", json{{"name", "general"}}, std::nullopt, true),
       always(ok("{}")),
       {R"(PATCH /api/channels/8 {"name":"general"})"},
       {"ActionDone text=(none) close=true"}},
      {"group settings",
       action("PATCH", "/api/servers/3", settings, "Saved", false),
       always(ok("{}")),
       {R"(PATCH /api/servers/3 {"color":11,"icon":"i1","name":"Crew 2"})"},
       {"ActionDone text=Saved close=false"}},
      {"make owner",
       action("POST", "/api/servers/3/admins/7", json{{"admin", true}}, "Ann is now an owner", false),
       always(ok("{}")),
       {R"(POST /api/servers/3/admins/7 {"admin":true})"},
       {"ActionDone text=Ann is now an owner close=false"}},
      {"refused",
       action("DELETE", "/api/channels/8", std::nullopt, std::nullopt, false),
       always(fail(403, R"({"error":"not allowed"})")),
       {"DELETE /api/channels/8"},
       {"ActionFailed not allowed"}},
      {"not json",
       action("DELETE", "/api/messages/1", std::nullopt, std::nullopt, false),
       always(text("deleted")),
       {"DELETE /api/messages/1"},
       {"ActionDone text=(none) close=false"}},
      {"no content",
       action("DELETE", "/api/messages/1", std::nullopt, "Deleted", true),
       always(no_content()),
       {"DELETE /api/messages/1"},
       {"ActionDone text=Deleted close=true"}},
      {"no answer",
       action("PATCH", "/api/messages/1", json{{"content", "x"}}, std::nullopt, false),
       always(cut()),
       {R"(PATCH /api/messages/1 {"content":"x"})"},
       {"ActionFailed " + kCantReach}},
  });
}

// The first request opens a direct conversation with user 7, and the id 9 in its answer forms the
// path of the second, which sends the invitation. The event names group 3 and user 7 in failures
// too, so the receiver can tell which invitation it belongs to.
TEST_F(GroupWorkers, InviteFriendMakesTwoRequests) {
  auto invite = [](WorkerContext c) {
    return svc::invite_friend_thread(std::move(c), "Join my group \u201cCrew\u201d: https://x/invite/aB3x", 7,
                                     3);
  };
  const std::string open = R"(POST /api/dms {"user":7})";
  const std::string send =
      "POST /api/channels/9/messages {\"content\":\"Join my group \u201cCrew\u201d: https://x/invite/aB3x\"}";
  // A failure in the first step, or a conversation without an id, ends the work after one request.
  // If the second step fails, the event reports the error and leaves out the conversation,
  // although it was opened. Answers are picked by path where the two requests need different ones.
  check({
      {"invited",
       invite,
       by_target({{"/api/dms", ok(kDm)}, {"/api/channels/9/messages", ok("{}")}}),
       {open, send},
       {"FriendInvited dm=9 group=3 user=7"}},
      // The send's answer is not looked at once it is an answer below 400 with JSON.
      {"send answer ignored",
       invite,
       by_target({{"/api/dms", ok(kDm)}, {"/api/channels/9/messages", ok(R"({"message":"odd"})")}}),
       {open, send},
       {"FriendInvited dm=9 group=3 user=7"}},
      {"send refused drops the dm",
       invite,
       by_target({{"/api/dms", ok(kDm)}, {"/api/channels/9/messages", fail(403, R"({"error":"blocked"})")}}),
       {open, send},
       {"FriendInvited error=blocked group=3 user=7"}},
      {"send unreachable",
       invite,
       by_target({{"/api/dms", ok(kDm)}, {"/api/channels/9/messages", cut()}}),
       {open, send},
       {"FriendInvited error=" + kCantReach + " group=3 user=7"}},
      {"open refused",
       invite,
       always(fail(400, R"({"error":"no such user"})")),
       {open},
       {"FriendInvited error=no such user group=3 user=7"}},
      {"dm not valid",
       invite,
       always(ok(R"({"dm":{"users":[7]}})")),
       {open},
       {"FriendInvited error=unexpected response group=3 user=7"}},
  });
}

// The language is passed as an argument here, so no interface setting has to be switched. The
// sentence and its opening quotation mark change with the language, while the group name and the
// link stay as they are.
TEST(InvitationText, NamesTheGroupAndItsLinkInTheInterfaceLanguage) {
  struct Case {
    const char* group;
    const char* code;
    bool hebrew;
    const char* text;
  } cases[] = {
      {"Crew", "aB3x", false, "Join my group “Crew”: https://quorb.chat/invite/aB3x"},
      {"Crew", "aB3x", true, "הצטרפו לקבוצה „Crew”: https://quorb.chat/invite/aB3x"},
      // A name is text, never a pattern.
      {"{} {0}", "z", false, "Join my group “{} {0}”: https://quorb.chat/invite/z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, svc::invitation_text(c.group, c.code, c.hebrew));
  }
}

}  // namespace
