/*
 * Turns a service answer's raw body into JSON or a user-facing error text; both readers share
 * parse_body but choose their own fallback.
 */
#include "service/answer_body.hpp"

#include "service/error_texts.hpp"
#include "service/json_text.hpp"
#include "service/utf8_text.hpp"

namespace svc {

namespace {

std::optional<nlohmann::json> parse_body(const HttpAnswer& answer) {
  if (!answer.body_complete) return std::nullopt;
  return parse_json_text(utf8_lossy(answer.body));
}

}  // namespace

std::expected<nlohmann::json, std::string> read_json_body(const HttpAnswer& answer) {
  auto value = parse_body(answer);
  if (!value) return std::unexpected(std::string(texts::kBadResponse));
  return std::move(*value);
}

std::string error_text(const HttpAnswer& answer) {
  const auto value = parse_body(answer);
  // A body that is an array, or an "error" holding a number or object, falls through to the
  // general text.
  if (value && value->is_object()) {
    const auto it = value->find("error");
    if (it != value->end() && it->is_string()) return it->get<std::string>();
  }
  return texts::kSomethingWentWrong;
}

}  // namespace svc
