/*
 * Runs the requests behind group, invite and general actions as worker jobs. Each public function
 * moves its arguments into a closure and hands it to `run_worker` together with the context, so
 * the closure owns what it needs. The closure sends its requests one after another and turns the
 * result into one event, failures included. Both join functions share `join_by_number`, and the
 * jobs that need no answer body share `action_outcome`; what mostly sets the callers apart is the
 * event that carries an error.
 */
#include <fmt/format.h>

#include <utility>

#include "service/answer_member.hpp"
#include "service/endpoint_paths.hpp"
#include "service/workers.hpp"

namespace svc {

using nlohmann::json;

namespace {

// The group a join answer carries, or the error text to show ("invite not found" made readable).
std::expected<Server, std::string> join_by_number(const ApiClient& client, const std::string& number) {
  // A join and a preview use the same path and differ in the method: POST here, GET in
  // `invite_preview_thread`.
  auto answer = api_post_no_body(client, invite_path(number));
  if (!answer) {
    // Only this exact error text is swapped for the readable one; every other error passes through
    // unchanged. The comparison is on the text itself, so rewording the constant alone would stop
    // the swap.
    if (answer.error() == texts::kInviteNotFound)
      return std::unexpected(std::string(texts::kInviteNumberUnknown));
    return std::unexpected(std::move(answer.error()));
  }
  auto server = read_server(answer_member(*answer, "server"));
  if (!server) return std::unexpected(std::string(texts::kUnexpectedAnswer));
  return std::move(*server);
}

// Opens the direct channel first, because the message path needs its id. The two requests are not
// undone together: when the second fails, the error is returned although the first one succeeded.
std::expected<Dm, std::string> invite_friend(const ApiClient& client, const std::string& invitation,
                                             std::int64_t user_id) {
  auto answer = api_post(client, "/api/dms", json{{"user", user_id}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  // An answer without a readable "dm" ends the job here, before any message is sent.
  auto dm = read_dm(answer_member(*answer, "dm"));
  if (!dm) return std::unexpected(std::string(texts::kUnexpectedAnswer));
  auto sent =
      api_post(client, fmt::format("/api/channels/{}/messages", dm->id), json{{"content", invitation}});
  if (!sent) return std::unexpected(std::move(sent.error()));
  return std::move(*dm);
}

// An error takes precedence: `success_text` and `close_dialog` are then dropped, so a failed
// action carries no request to close the dialog.
AppEvent action_outcome(const std::expected<void, std::string>& answer,
                        std::optional<std::string> success_text, bool close_dialog) {
  if (!answer) return AppEvent::ActionFailed{answer.error()};
  return AppEvent::ActionDone{std::move(success_text), close_dialog};
}

}  // namespace

bool invite_friend_thread(WorkerContext context, std::string invitation, std::int64_t user_id,
                          std::int64_t group_id) {
  return run_worker(
      std::move(context),
      [invitation = std::move(invitation), user_id,
       group_id](const ApiClient& client) -> std::optional<AppEvent> {
        // The event holds the whole result, success or error, and repeats both ids so its receiver
        // can tell which friend and group it belongs to.
        return AppEvent::FriendInvited{invite_friend(client, invitation, user_id), group_id, user_id};
      });
}

bool invite_join_thread(WorkerContext context, std::string number) {
  return run_worker(std::move(context),
                    [number = std::move(number)](const ApiClient& client) -> std::optional<AppEvent> {
                      auto server = join_by_number(client, number);
                      if (!server) return AppEvent::DialogError{std::move(server.error())};
                      return AppEvent::ServerAdded{std::move(*server)};
                    });
}

// Same join as `invite_join_thread`, but an error arrives as a notice instead of inside a dialog.
bool pin_join_thread(WorkerContext context, std::string number) {
  return run_worker(std::move(context),
                    [number = std::move(number)](const ApiClient& client) -> std::optional<AppEvent> {
                      auto server = join_by_number(client, number);
                      if (!server) return AppEvent::Notice{std::move(server.error())};
                      return AppEvent::ServerAdded{std::move(*server)};
                    });
}

bool invite_preview_thread(WorkerContext context, std::string code) {
  return run_worker(std::move(context),
                    [code = std::move(code)](const ApiClient& client) -> std::optional<AppEvent> {
                      auto answer = api_get(client, invite_path(code));
                      // The error's own text is dropped: a failed connection and an unknown code
                      // give the same notice.
                      if (!answer) return AppEvent::Notice{texts::kInviteLinkInvalid};
                      return AppEvent::InvitePreview{code, answer_member(*answer, "server")};
                    });
}

bool create_group_thread(WorkerContext context, std::string name, std::optional<std::string> kind) {
  return run_worker(
      std::move(context),
      [name = std::move(name), kind = std::move(kind)](const ApiClient& client) -> std::optional<AppEvent> {
        json body = json::object();
        // "kind" is sent even when none was chosen, as an explicit null, so the body has both
        // members in either case.
        body["kind"] = kind ? json(*kind) : json(nullptr);
        body["name"] = name;
        auto answer = api_post(client, "/api/servers", std::move(body));
        if (!answer) return AppEvent::DialogError{std::move(answer.error())};
        auto server = read_server(answer_member(*answer, "server"));
        if (!server) return AppEvent::DialogError{texts::kUnexpectedAnswer};
        return AppEvent::ServerAdded{std::move(*server)};
      });
}

bool reset_invite_thread(WorkerContext context, std::int64_t group_id) {
  return run_worker(std::move(context), [group_id](const ApiClient& client) -> std::optional<AppEvent> {
    return action_outcome(api_request_ignoring_answer(
                              client, "POST", fmt::format("/api/servers/{}/invite", group_id), std::nullopt),
                          std::string(texts::kInviteReset), false);
  });
}

// Unlike a reset, leaving passes no success text, so its `ActionDone` event has nothing to show.
bool leave_group_thread(WorkerContext context, std::int64_t group_id) {
  return run_worker(std::move(context), [group_id](const ApiClient& client) -> std::optional<AppEvent> {
    return action_outcome(api_request_ignoring_answer(
                              client, "POST", fmt::format("/api/servers/{}/leave", group_id), std::nullopt),
                          std::nullopt, false);
  });
}

// `path` is sent as given, so the caller must have encoded any text in it already.
bool api_action_thread(WorkerContext context, std::string method, std::string path, std::optional<json> body,
                       std::optional<std::string> success_text, bool close_dialog) {
  return run_worker(std::move(context),
                    [method = std::move(method), path = std::move(path), body = std::move(body),
                     success_text = std::move(success_text),
                     close_dialog](const ApiClient& client) -> std::optional<AppEvent> {
                      auto outcome = action_outcome(api_request_ignoring_answer(client, method, path, body),
                                                    success_text, close_dialog);
                      // Only a success is labelled with its request; for `ActionFailed` the
                      // pointer is null and the event stays as built. The captures are const
                      // inside this closure, so the strings are copied, not moved.
                      if (auto* done = std::get_if<AppEvent::ActionDone>(&outcome.payload)) {
                        done->method = method;
                        done->path = path;
                      }
                      return outcome;
                    });
}

}  // namespace svc
