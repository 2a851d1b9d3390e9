#pragma once

// Reading values out of JSON with the service's error texts: integers, kinds, descriptions.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace svc {

// How a value shows up in an error text: its kind, with a short ASCII rendering of scalars.
std::string describe_json_value(const nlohmann::json& value);

// "invalid type: <found>, expected <expected>"
std::string invalid_type_error(const nlohmann::json& found, std::string_view expected);

// A JSON number written as a whole number that fits i64. The parser hands non-negative whole
// numbers over as unsigned, so those are range-checked; floats (3.0, 1e3) are refused.
std::expected<std::int64_t, std::string> json_to_i64(const nlohmann::json& value);

}  // namespace svc
