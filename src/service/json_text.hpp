#pragma once

// Strict JSON text: exactly one value in, compact text out.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace svc {

// Exactly one JSON value with optional white space around it; anything else (a byte-order
// mark included, which nlohmann would skip) gives none.
std::optional<nlohmann::json> parse_json_text(std::string_view text);

// Compact JSON (no blanks or line breaks). nlohmann's default object keeps its keys in a
// std::map, so members come out in ascending byte order of the keys. Invalid UTF-8 in a
// string is written as U+FFFD rather than throwing.
std::string compact_json(const nlohmann::json& value);

}  // namespace svc
