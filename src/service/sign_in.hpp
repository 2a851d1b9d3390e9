#pragma once

// Signing in from the welcome screen: the request bodies and the request that starts a session.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "service/api_client.hpp"
#include "service/app_event.hpp"
#include "service/records.hpp"

namespace svc {

// The JSON forms of the welcome screen: kind "guest" sends color and name; "signup" and any
// other kind (the caller passes "login") send email, keep_guest false, lang, name, password
// and username (the e-mail text again).
nlohmann::json sign_in_body(std::string_view kind, const std::string& email, const std::string& password,
                            const std::string& name, std::int64_t color, bool hebrew);

// Starts a session from the welcome screen: "guest" to "/api/guest", "signup" to
// "/api/signup", any other kind to "/api/login". Sends no Cookie. A chat_session cookie in an
// answer below 400 is stored in the client's session holder (also when the rest then fails).
// `hebrew` is the interface-language flag at the time of the request (lang "he", else "en").
std::expected<User, std::string> authenticate(const ApiClient& client, std::string_view kind,
                                              const std::string& email, const std::string& password,
                                              const std::string& name, std::int64_t color, bool hebrew);

// The account dialog's request (mode "signup" or "login") and the event it yields:
// AccountSwitched for any answer below 400 (its cookie, if any, stored; its body unread),
// ActionFailed with the error text otherwise.
AppEvent account_sign_in(const ApiClient& client, std::string_view mode, const std::string& email,
                         const std::string& password, bool keep_guest);

// Runs account_sign_in on a detached worker of its own, posts its one event, then asks for
// a repaint. The client shares its session holder with the application's.
void account_sign_in_thread(ApiClient client, EventSender events, std::function<void()> request_repaint,
                            std::string mode, std::string email, std::string password, bool keep_guest);

}  // namespace svc
