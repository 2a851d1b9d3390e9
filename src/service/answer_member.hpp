#pragma once

// One member of a JSON answer object, null when absent.

#include <string_view>

#include <nlohmann/json.hpp>

namespace svc {

// The member of an answer object, or null when it is absent or the answer is no object.
inline const nlohmann::json& answer_member(const nlohmann::json& answer, std::string_view key) {
  static const nlohmann::json null_value;
  if (!answer.is_object()) return null_value;
  const auto it = answer.find(key);
  return it == answer.end() ? null_value : *it;
}

}  // namespace svc
