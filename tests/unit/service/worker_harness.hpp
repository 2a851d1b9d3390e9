/*
 * Turns a worker's whole effect into plain strings and a repaint count. The fixture swaps the
 * worker runner for one that runs the job inline, so by the time a start function returns, its
 * requests and events are complete and can be collected without waiting. The answer helpers script
 * the server, the describe overloads fix the text form that expectations are written in, and the
 * table fixture applies both to rows of cases. A change to a describe format therefore breaks the
 * expected strings in the tests that use it.
 */
#pragma once

// Runs API workers on the test's own thread against the loopback service and renders what
// they sent and posted as short lines, so tables of cases can compare them whole.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "service/worker_spawn.hpp"
#include "service/workers.hpp"
#include "service_server.hpp"

namespace worker_test {

using loopback::RecordedRequest;
using loopback::ScriptedAnswer;

// The usual success answer: status 200 with the given JSON text, which is not checked here, so
// tests may pass malformed bodies on purpose.
inline ScriptedAnswer ok(std::string body) {
  return ScriptedAnswer::json(200, std::move(body));
}
// An error status with a body. Tests give an {"error":"..."} object when the server's own text
// should come through.
inline ScriptedAnswer fail(int status, std::string body) {
  return ScriptedAnswer::json(status, std::move(body));
}
// Accepted, and nothing to say: no body, no content type.
inline ScriptedAnswer no_content() {
  ScriptedAnswer a;
  a.status = 204;
  a.send_length = false;
  return a;
}
// The connection closes after a few bytes of the body: no answer, as far as the client knows.
inline ScriptedAnswer cut() {
  // The body is 15 bytes long and only 3 are let through, so the client can't mistake it for a
  // complete reply.
  ScriptedAnswer a = ScriptedAnswer::json(200, R"({"me":{"id":7}})");
  a.cut_after = 3;
  return a;
}
// Leaves the status at the ScriptedAnswer default and names the content type by hand, since json()
// is not used.
inline ScriptedAnswer text(std::string body) {
  ScriptedAnswer a;
  a.headers.emplace_back("Content-Type", "text/plain");
  a.body = std::move(body);
  return a;
}

using Handler = loopback::LoopbackHttpServer::Handler;

// The handler owns its copy of the answer and returns a fresh copy per request, so it serves a
// worker that makes several.
inline Handler always(ScriptedAnswer answer) {
  return [answer](const RecordedRequest&) { return answer; };
}
// Answers by request target; anything else is a 404.
inline Handler by_target(std::map<std::string, ScriptedAnswer> answers) {
  return [answers](const RecordedRequest& r) {
    // The match is on the full target with its query string, so "/a?x=1" needs a key of its own
    // beside "/a".
    auto it = answers.find(r.target);
    return it == answers.end() ? fail(404, R"({"error":"no route"})") : it->second;
  };
}

template <class T>
std::string ids(const std::vector<T>& records) {
  std::string out = "[";
  // The length exceeds 1 once an id has been added, which places the commas: ids 4 and 9 give
  // "[4,9]", and an empty list gives "[]".
  for (const auto& r : records) out += (out.size() > 1 ? "," : "") + std::to_string(r.id);
  return out + "]";
}

// Renders a result as the caller's text for the value or as "error=" and the message, so both
// outcomes fit the same event line.
template <class T>
std::string either(const std::expected<T, std::string>& result, auto&& show) {
  return result ? show(*result) : "error=" + result.error();
}

// Picks the format by the payload's type at compile time. The lambda names its return type because
// std::visit needs the same one for every alternative, and some branches return a literal. A type
// without a branch falls through to its tag number, so new events still render, only without their
// fields.
inline std::string describe(const svc::AppEvent& event) {
  using E = svc::AppEvent;
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, E::SignedIn>)
          return fmt::format("SignedIn user={}", e.user.id);
        else if constexpr (std::is_same_v<T, E::SignInFailed>)
          return fmt::format("SignInFailed guest_form={} {}", e.guest_form, e.error);
        else if constexpr (std::is_same_v<T, E::SignedOut>)
          return "SignedOut";
        else if constexpr (std::is_same_v<T, E::CountryKnown>)
          return fmt::format("CountryKnown '{}'", e.country);
        else if constexpr (std::is_same_v<T, E::EmailVerified>)
          return fmt::format("EmailVerified user={}", e.user.id);
        else if constexpr (std::is_same_v<T, E::VerifyFailed>)
          return "VerifyFailed " + e.error;
        else if constexpr (std::is_same_v<T, E::CodeSent>)
          return fmt::format("CodeSent quiet={}", e.quiet);
        else if constexpr (std::is_same_v<T, E::ProfileSaved>)
          return fmt::format("ProfileSaved user={}", e.user.id);
        else if constexpr (std::is_same_v<T, E::ActionFailed>)
          return "ActionFailed " + e.error;
        else if constexpr (std::is_same_v<T, E::ActionDone>)
          return fmt::format("ActionDone text={} close={}", e.text.value_or("(none)"), e.close_dialog);
        else if constexpr (std::is_same_v<T, E::MessagesLoaded>)
          return fmt::format("MessagesLoaded channel={} messages={} users={} more={} older={}", e.channel_id,
                             ids(e.messages), ids(e.users), e.more, e.older);
        else if constexpr (std::is_same_v<T, E::SendFailed>)
          return fmt::format("SendFailed '{}' {}", e.text, e.error);
        else if constexpr (std::is_same_v<T, E::DmOpened>)
          return fmt::format("DmOpened dm={}", e.dm.id);
        else if constexpr (std::is_same_v<T, E::DialogError>)
          return "DialogError " + e.error;
        else if constexpr (std::is_same_v<T, E::UsersFound>)
          return fmt::format("UsersFound '{}' users={}", e.query, ids(e.users));
        else if constexpr (std::is_same_v<T, E::Notice>)
          return "Notice " + e.text;
        else if constexpr (std::is_same_v<T, E::ServerAdded>)
          return fmt::format("ServerAdded server={}", e.server.id);
        else if constexpr (std::is_same_v<T, E::InvitePreview>)
          return fmt::format("InvitePreview '{}' server={}", e.code, e.server.dump());
        else if constexpr (std::is_same_v<T, E::FriendInvited>)
          return fmt::format("FriendInvited {} group={} user={}",
                             either(e.result, [](const svc::Dm& dm) { return fmt::format("dm={}", dm.id); }),
                             e.group_id, e.user_id);
        else if constexpr (std::is_same_v<T, E::UploadFinished>)
          return fmt::format("UploadFinished upload={} {}", e.upload_id,
                             either(e.result, [](const svc::Attachment& a) { return "attachment=" + a.id; }));
        else if constexpr (std::is_same_v<T, E::UploadProgress>)
          return fmt::format("UploadProgress upload={} {:.2f}", e.upload_id, e.fraction);
        else if constexpr (std::is_same_v<T, E::PictureUploaded>)
          return fmt::format("PictureUploaded target={} group={} {}", static_cast<int>(e.target), e.group_id,
                             either(e.result, [](const std::string& id) { return "id=" + id; }));
        else
          return fmt::format("event tag {}", svc::kAppEventTag<T>);
      },
      event.payload);
}

// "METHOD target" followed by the body when there is one.
inline std::string describe(const RecordedRequest& r) {
  // Headers are left out; a test that cares about them reads server_.requests() after the run.
  return r.body.empty() ? r.method + " " + r.target : r.method + " " + r.target + " " + r.body;
}

// What one run produced. events and raw_events have the same order and length, so events[i] is the
// text of raw_events[i].
struct Outcome {
  std::vector<std::string> requests;
  std::vector<std::string> events;
  std::vector<svc::AppEvent> raw_events;
  int repaints = 0;
};

class WorkerHarness : public testing::Test {
 protected:
  void SetUp() override {
    // Runs the job on the calling thread before returning, and reports it as started. The runner
    // replaced here is kept for TearDown, since the swap is not tied to client_ and would
    // otherwise carry over into later tests.
    previous_ = svc::set_worker_runner([](std::function<void()> job) {
      job();
      return true;
    });
    server_.reset();
  }
  void TearDown() override { svc::set_worker_runner(previous_); }

  // Starts one worker with a fresh channel and the given answers; everything it does has
  // happened when this returns.
  Outcome run(Handler handler, const std::function<bool(svc::WorkerContext)>& start) {
    server_.reset();
    server_.answer_with(std::move(handler));
    // Starts each run signed out, because client_ is reused across the rows of a table and an
    // earlier worker may have left a session.
    svc::set_session_token(client_, std::nullopt);
    auto [sender, receiver] = svc::make_channel<svc::AppEvent>();
    // Shared with the repaint callback, so the counter lives as long as either side needs it.
    auto repaints = std::make_shared<int>(0);
    EXPECT_TRUE(start(svc::WorkerContext{client_, std::move(sender), [repaints] { ++*repaints; }}));
    Outcome out;
    // The worker has already finished, so an empty channel means there are no more events and the
    // loop need not wait.
    while (auto event = receiver.try_recv()) {
      // Described before the move below, which leaves the event's payload unspecified.
      out.events.push_back(describe(*event));
      out.raw_events.push_back(std::move(*event));
    }
    for (const auto& r : server_.requests()) out.requests.push_back(describe(r));
    out.repaints = *repaints;
    return out;
  }

  loopback::LoopbackHttpServer& server_ = loopback::service_server();
  svc::ApiClient client_ = svc::build_client();
  svc::WorkerRunner previous_;
};

// One row of a worker table: how it is started, what the service answers, and everything
// that must come of it.
struct Case {
  const char* name;
  std::function<bool(svc::WorkerContext)> start;
  Handler answer;
  std::vector<std::string> requests;
  std::vector<std::string> events;
};

// Compares complete lists, so an extra, missing or reordered request or event fails the row.
// Workers whose event count can vary need run() and checks of their own.
class WorkerTable : public WorkerHarness {
 protected:
  void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const Outcome out = run(c.answer, c.start);
      EXPECT_EQ(c.requests, out.requests);
      EXPECT_EQ(c.events, out.events);
      // One repaint per posted event, none when nothing is posted.
      EXPECT_EQ(static_cast<int>(c.events.size()), out.repaints);
    }
  }
};

}  // namespace worker_test
