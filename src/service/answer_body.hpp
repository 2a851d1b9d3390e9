#pragma once

// Reading a service answer: its JSON body, and the user-facing text of an error answer.

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "service/http_agent.hpp"

namespace svc {

// The answer's body as one JSON value, or "bad response" when it is cut off (too long),
// empty, or not exactly one JSON value. Invalid UTF-8 is read as U+FFFD first.
std::expected<nlohmann::json, std::string> read_json_body(const HttpAnswer& answer);

// The user-facing text of an error answer: its JSON object's string "error" unchanged (also
// when empty), else "something went wrong".
std::string error_text(const HttpAnswer& answer);

}  // namespace svc
