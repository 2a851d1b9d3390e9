/*
 * Turns the toolkit's id parts into stored copies and back, so one key gives both the id a widget
 * is tracked by and its readable name.
 */
#include "ui/widget_key.hpp"

namespace ui {

namespace {

tk::IdPart as_id_part(const WidgetKey::Part& p) {
  if (const auto* s = std::get_if<std::string>(&p)) return tk::IdPart(std::string_view(*s));
  return tk::IdPart(std::get<std::uint64_t>(p));
}

}  // namespace

void WidgetKey::add(const tk::IdPart& p) {
  if (const auto* s = std::get_if<std::string_view>(&p.get())) {
    // Copied, because the part only views the caller's characters and the key may outlive them.
    parts_.emplace_back(std::string(*s));
  } else {
    parts_.emplace_back(std::get<std::uint64_t>(p.get()));
  }
}

tk::Id WidgetKey::id() const {
  switch (parts_.size()) {
    case 1: return tk::Id(as_id_part(parts_[0]));
    case 2: return tk::Id(as_id_part(parts_[0]), as_id_part(parts_[1]));
    // Three parts: the constructors add at least one and at most three.
    default: return tk::Id(as_id_part(parts_[0]), as_id_part(parts_[1]), as_id_part(parts_[2]));
  }
}

std::string WidgetKey::text() const {
  std::string out;
  for (const auto& p : parts_) {
    if (!out.empty()) out += '/';
    if (const auto* s = std::get_if<std::string>(&p)) {
      out += *s;
    } else {
      out += std::to_string(std::get<std::uint64_t>(p));
    }
  }
  return out;
}

}  // namespace ui
