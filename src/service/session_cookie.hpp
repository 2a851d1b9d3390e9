#pragma once

// The session token an answer's cookies set.

#include <optional>
#include <string>

#include "service/http_agent.hpp"

namespace svc {

// The session token an answer sets: of its set-cookie values that begin with "chat_session=",
// the text after that prefix up to the first ";"; empty ones are skipped and the last
// non-empty one wins. None when the answer sets no usable token.
std::optional<std::string> session_cookie_in(const HttpAnswer& answer);

}  // namespace svc
