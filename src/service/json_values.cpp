/*
 * Reads 64-bit integers from JSON and words the errors for values that do not fit. `json_to_i64`
 * hands a wrong kind to `invalid_type_error`, which embeds the description from
 * `describe_json_value`; a whole number above the range gets its own text.
 */
#include "service/json_values.hpp"

#include <limits>

#include <fmt/format.h>

namespace svc {

namespace {

constexpr std::size_t kMaxShownChars = 48;

std::string ascii_dump(const nlohmann::json& value) {
  // ensure_ascii keeps the text pure ASCII, so cutting it never splits a character, and the
  // replace handler keeps strings built from invalid UTF-8 from throwing.
  std::string text = value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  // A 60-character dump comes out as 51: its first 48 and "...". A string's quotes count too, so a
  // shortened one loses its closing quote.
  if (text.size() > kMaxShownChars) {
    text.resize(kMaxShownChars);
    text += "...";
  }
  return text;
}

}  // namespace

std::string describe_json_value(const nlohmann::json& value) {
  using Kind = nlohmann::json::value_t;
  switch (value.type()) {
    case Kind::null: return "null";
    case Kind::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case Kind::number_integer:
    case Kind::number_unsigned: return fmt::format("integer `{}`", ascii_dump(value));
    case Kind::number_float: return fmt::format("floating point `{}`", ascii_dump(value));
    // No backticks here, as the dump brings its own double quotes: string "abc".
    case Kind::string: return fmt::format("string {}", ascii_dump(value));
    case Kind::array: return "sequence";
    case Kind::object: return "map";
    case Kind::binary: return "byte array";
    case Kind::discarded: break;
  }
  return "unexpected value";
}

std::string invalid_type_error(const nlohmann::json& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_json_value(found), expected);
}

std::expected<std::int64_t, std::string> json_to_i64(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    // `is_number_integer` is true for unsigned values too. Without this branch 9223372036854775808
    // would turn negative instead of being refused.
    if (value.is_number_unsigned()) {
      const auto u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::unexpected(fmt::format("invalid value: integer `{}`, expected i64", u));
      }
      return static_cast<std::int64_t>(u);
    }
    return value.get<std::int64_t>();
  }
  return std::unexpected(invalid_type_error(value, "i64"));
}

}  // namespace svc
