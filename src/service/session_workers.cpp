/*
 * Wraps the session and account requests as worker jobs. Apart from logout, which goes through
 * spawn_worker and reports nothing, each function passes run_worker a callable that makes its
 * request with the client it is given and turns the outcome into at most one AppEvent. Arguments
 * are moved into the callable, so a job holds its own values and does not lean on the caller's.
 * The returned bool is whatever the spawning call returned.
 */
#include <utility>

#include "service/answer_member.hpp"
#include "service/sign_in.hpp"
#include "service/workers.hpp"

namespace svc {

using nlohmann::json;

bool fetch_me_thread(WorkerContext context) {
  return run_worker(std::move(context), [](const ApiClient& client) -> std::optional<AppEvent> {
    // The result has two layers: an error becomes SignInFailed, while a success that holds no user
    // becomes SignedOut, so having no session is kept apart from a failed request.
    auto me = fetch_me(client);
    if (!me) return AppEvent::SignInFailed{std::move(me.error()), false};
    if (!*me) return AppEvent::SignedOut{};
    return AppEvent::SignedIn{std::move(**me)};
  });
}

bool sign_in_thread(WorkerContext context, std::string kind, std::string email, std::string password,
                    std::string name, std::int64_t color, bool guest_form, bool hebrew) {
  return run_worker(std::move(context),
                    [kind = std::move(kind), email = std::move(email), password = std::move(password),
                     name = std::move(name), color, guest_form,
                     hebrew](const ApiClient& client) -> std::optional<AppEvent> {
                      auto user = authenticate(client, kind, email, password, name, color, hebrew);
                      // guest_form plays no part in the request, which is chosen by kind alone; it
                      // only travels back with a failure.
                      if (!user) return AppEvent::SignInFailed{std::move(user.error()), guest_form};
                      return AppEvent::SignedIn{std::move(*user)};
                    });
}

bool logout_thread(ApiClient own_client) {
  // The closure owns the client, so it lives as long as the request does. The cast discards the
  // answer, and no event follows.
  return spawn_worker([client = std::move(own_client)] { (void)api_post_no_body(client, "/api/logout"); });
}

bool fetch_country_thread(WorkerContext context) {
  return run_worker(std::move(context), [](const ApiClient& client) -> std::optional<AppEvent> {
    auto answer = api_get(client, "/api/geo");
    // A failed request or a country that is not a string ends the job with no event, so the caller
    // must not wait for one.
    if (!answer) return std::nullopt;
    const json& country = answer_member(*answer, "country");
    if (!country.is_string()) return std::nullopt;
    return AppEvent::CountryKnown{country.get<std::string>()};
  });
}

bool verify_email_thread(WorkerContext context, std::string code) {
  return run_worker(std::move(context),
                    [code = std::move(code)](const ApiClient& client) -> std::optional<AppEvent> {
                      auto answer = api_post(client, "/api/verify", json{{"code", code}});
                      if (!answer) return AppEvent::VerifyFailed{std::move(answer.error())};
                      auto user = read_user(answer_member(*answer, "me"));
                      // The reader's own error text gives way to a fixed one here, whereas a
                      // failed request passes its text on.
                      if (!user) return AppEvent::VerifyFailed{texts::kUnexpectedAnswer};
                      return AppEvent::EmailVerified{std::move(*user)};
                    });
}

bool resend_code_thread(WorkerContext context, std::string lang, bool quiet) {
  return run_worker(
      std::move(context),
      [lang = std::move(lang), quiet](const ApiClient& client) -> std::optional<AppEvent> {
        // The answer's content is not needed, so only an error is looked at; quiet goes into the
        // event unchanged.
        auto answer = api_request_ignoring_answer(client, "POST", "/api/verify/send", json{{"lang", lang}});
        if (!answer) return AppEvent::VerifyFailed{std::move(answer.error())};
        return AppEvent::CodeSent{quiet};
      });
}

bool save_profile_thread(WorkerContext context, json body) {
  return run_worker(std::move(context),
                    [body = std::move(body)](const ApiClient& client) -> std::optional<AppEvent> {
                      // The body is sent as the caller built it, and the user in the answer, not
                      // the one sent, goes into the event.
                      auto answer = api_request(client, "PATCH", "/api/me", body);
                      if (!answer) return AppEvent::ActionFailed{std::move(answer.error())};
                      auto user = read_user(answer_member(*answer, "me"));
                      if (!user) return AppEvent::ActionFailed{texts::kUnexpectedAnswer};
                      return AppEvent::ProfileSaved{std::move(*user)};
                    });
}

}  // namespace svc
