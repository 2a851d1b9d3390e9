#pragma once

// The id key of a widget: one to three parts, each a text or a number. Its id is the toolkit's
// id hash of the parts in order; its text ("rail/srv/12") names it in the UI map and in tests.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/ids.hpp"

namespace ui {

class WidgetKey {
 public:
  using Part = std::variant<std::string, std::uint64_t>;

  explicit WidgetKey(tk::IdPart a) { add(a); }
  WidgetKey(tk::IdPart a, tk::IdPart b) {
    add(a);
    add(b);
  }
  WidgetKey(tk::IdPart a, tk::IdPart b, tk::IdPart c) {
    add(a);
    add(b);
    add(c);
  }

  tk::Id id() const;
  // The parts joined by "/", numbers in decimal.
  std::string text() const;
  const std::vector<Part>& parts() const { return parts_; }

 private:
  void add(const tk::IdPart& p);
  std::vector<Part> parts_;
};

}  // namespace ui
