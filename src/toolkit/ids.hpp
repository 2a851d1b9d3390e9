#pragma once

// Widget ids hashed from keys of one to three parts.

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace tk {

// One part of an id key: a short text or a number (any integer, taken as its 64-bit value).
class IdPart {
 public:
  IdPart(std::string_view text) : v_(text) {}                      // NOLINT: implicit by design
  IdPart(const char* text) : v_(std::string_view(text)) {}         // NOLINT
  IdPart(const std::string& text) : v_(std::string_view(text)) {}  // NOLINT
  template <std::integral T>
  IdPart(T number) : v_(static_cast<std::uint64_t>(number)) {}  // NOLINT

  const std::variant<std::string_view, std::uint64_t>& get() const { return v_; }

 private:
  std::variant<std::string_view, std::uint64_t> v_;
};

// A 64-bit widget id, hashed from a key of one to three parts with fixed hash keys, so the same
// key gives the same id in every frame and every run. Never 0.
class Id {
 public:
  constexpr Id() = default;  // the root id, 1

  explicit Id(IdPart a);
  Id(IdPart a, IdPart b);
  Id(IdPart a, IdPart b, IdPart c);
  Id(const char* a) : Id(IdPart(a)) {}  // NOLINT: a text reads as a one-part key

  // An id from a finished hash; 0 becomes 1 so that 0 can mean "no widget".
  static constexpr Id from_hash(std::uint64_t h) { return Id(h == 0 ? 1 : h, 0); }

  // A child id under this one (a key's parts hashed after this id's value).
  Id with(IdPart part) const;

  constexpr std::uint64_t value() const { return value_; }
  // The 32-bit id ImGui keys its own state by; never 0.
  std::uint32_t fold32() const;

  constexpr bool operator==(const Id&) const = default;
  constexpr auto operator<=>(const Id&) const = default;

 private:
  constexpr Id(std::uint64_t v, int) : value_(v) {}
  std::uint64_t value_ = 1;
};

}  // namespace tk

template <>
struct std::hash<tk::Id> {
  std::size_t operator()(const tk::Id& id) const noexcept { return static_cast<std::size_t>(id.value()); }
};
