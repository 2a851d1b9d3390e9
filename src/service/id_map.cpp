#include <limits>
#include <string_view>

#include "service/json_values.hpp"
#include "service/records.hpp"

namespace svc {

namespace {

// An optional single sign, then one or more ASCII digits and nothing else, within i64.
std::optional<std::int64_t> parse_decimal_i64(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate as a negative number: its range holds i64's minimum.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t acc = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (acc < (kMin + digit) / 10) return std::nullopt;
    acc = acc * 10 - digit;
  }
  if (!negative) {
    if (acc == kMin) return std::nullopt;
    return -acc;
  }
  return acc;
}

}  // namespace

IdMap parse_id_map(const nlohmann::json* value) {
  IdMap map;
  if (value == nullptr || !value->is_object()) return map;
  for (const auto& [key, member] : value->items()) {
    const auto id = parse_decimal_i64(key);
    if (!id) continue;
    const auto number = json_to_i64(member);
    if (!number) continue;
    map.insert_or_assign(*id, *number);
  }
  return map;
}

IdMap parse_id_map(const nlohmann::json& value) {
  return parse_id_map(&value);
}

}  // namespace svc
