/*
 * Each function hands run_worker a callback that makes one API request and returns at most one
 * event. The callbacks own their arguments, moved or copied in, so nothing refers back to the
 * caller's frame. They differ in what a failure becomes: no event when loading a page or marking
 * it read, an event carrying the error text when sending, opening a DM or making a plain call, and
 * an empty result for a search.
 */
#include <fmt/format.h>

#include <utility>

#include "service/answer_body.hpp"
#include "service/answer_member.hpp"
#include "service/endpoint_paths.hpp"
#include "service/records_text.hpp"
#include "service/workers.hpp"

namespace svc {

using nlohmann::json;

bool load_messages_thread(WorkerContext context, std::string path, std::int64_t channel_id, bool older) {
  return run_worker(
      std::move(context),
      [path = std::move(path), channel_id, older](const ApiClient& client) -> std::optional<AppEvent> {
        auto answer = api_get_answer(client, path);
        if (!answer) return std::nullopt;
        AppEvent::MessagesLoaded page;
        page.channel_id = channel_id;
        page.older = older;
        // A page is shown with what could be read of it rather than dropped. Read from the
        // text's tape when simdjson takes it, else through the nlohmann tree.
        if (answer->body_complete) {
          // A body not marked complete skips this reader, and text it declines falls through to
          // the tree below. A page whose lists were missing or malformed still returns here, with
          // those lists empty.
          if (auto text = read_history_text(answer->body)) {
            page.messages = std::move(text->messages);
            page.users = std::move(text->users);
            page.more = text->more;
            return page;
          }
        }
        auto value = read_json_body(*answer);
        if (!value) return std::nullopt;
        // From here each part fails alone: unreadable messages leave that list empty while users
        // and "more" are still read.
        if (auto messages = read_message_list(answer_member(*value, "messages")))
          page.messages = std::move(*messages);
        if (auto users = read_user_list(answer_member(*value, "users"))) page.users = std::move(*users);
        const json& more = answer_member(*value, "more");
        // The type is checked first because get<bool> throws on another type; anything but a JSON
        // boolean counts as false.
        page.more = more.is_boolean() && more.get<bool>();
        return page;
      });
}

bool mark_read_thread(WorkerContext context, std::int64_t channel_id, std::int64_t message_id) {
  return run_worker(std::move(context),
                    [channel_id, message_id](const ApiClient& client) -> std::optional<AppEvent> {
                      (void)api_post(client, fmt::format("/api/channels/{}/read", channel_id),
                                     json{{"last_id", message_id}});
                      // Success and failure end alike, since the result is discarded above.
                      return std::nullopt;
                    });
}

bool send_message_thread(WorkerContext context, std::int64_t channel_id, std::string text, json body) {
  return run_worker(std::move(context),
                    [channel_id, text = std::move(text),
                     body = std::move(body)](const ApiClient& client) -> std::optional<AppEvent> {
                      auto answer =
                          api_request_ignoring_answer(client, "POST", messages_path(channel_id), body);
                      if (answer) return std::nullopt;
                      // The text is captured beside the body only to go back with the error. The
                      // lambda is not mutable, so the text is copied here, not moved.
                      return AppEvent::SendFailed{text, std::move(answer.error())};
                    });
}

bool open_dm_thread(WorkerContext context, std::int64_t user_id) {
  return run_worker(std::move(context), [user_id](const ApiClient& client) -> std::optional<AppEvent> {
    auto answer = api_post(client, "/api/dms", json{{"user", user_id}});
    if (!answer) return AppEvent::DialogError{std::move(answer.error())};
    auto dm = read_dm(answer_member(*answer, "dm"));
    // The reader's own error text is replaced by this fixed one.
    if (!dm) return AppEvent::DialogError{texts::kUnexpectedAnswer};
    return AppEvent::DmOpened{std::move(*dm)};
  });
}

bool user_search_thread(WorkerContext context, std::string query) {
  return run_worker(std::move(context),
                    [query = std::move(query)](const ApiClient& client) -> std::optional<AppEvent> {
                      // The query goes back with the users, which ties the result to its search. A
                      // failed request or an unreadable list still gives this event, with no users
                      // in it.
                      AppEvent::UsersFound found{query, {}};
                      auto answer = api_get(client, user_search_path(query));
                      if (answer) {
                        if (auto users = read_user_list(answer_member(*answer, "users")))
                          found.users = std::move(*users);
                      }
                      return found;
                    });
}

bool api_call_thread(WorkerContext context, std::string method, std::string path) {
  return run_worker(std::move(context),
                    [method = std::move(method),
                     path = std::move(path)](const ApiClient& client) -> std::optional<AppEvent> {
                      // The nullopt stands for a request without a body.
                      auto answer = api_request_ignoring_answer(client, method, path, std::nullopt);
                      if (answer) return std::nullopt;
                      return AppEvent::Notice{std::move(answer.error())};
                    });
}

}  // namespace svc
