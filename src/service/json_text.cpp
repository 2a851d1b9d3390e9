/*
 * Wraps the JSON library so that neither malformed text nor invalid UTF-8 raises an exception.
 */
#include "service/json_text.hpp"

namespace svc {

std::optional<nlohmann::json> parse_json_text(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                                     /*ignore_comments=*/false);
  // With exceptions off, a discarded value reports bad syntax; the text "null" is a valid value
  // and passes.
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::string compact_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

}  // namespace svc
