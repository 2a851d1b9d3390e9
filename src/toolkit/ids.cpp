#include "toolkit/ids.hpp"

#include <initializer_list>

#include "toolkit/siphash.hpp"

namespace tk {
namespace {

// Fixed keys: ids must not change between runs.
constexpr std::uint64_t kIdKey0 = 0x51554f5242746b31ULL;
constexpr std::uint64_t kIdKey1 = 0x7769646765746964ULL;

void feed(SipHasher13& h, const IdPart& part) {
  if (const auto* text = std::get_if<std::string_view>(&part.get())) {
    // The terminator keeps ("a", "bc") apart from ("ab", "c"); 0xFF never occurs in UTF-8.
    h.write(*text);
    h.write_u8(0xFF);
  } else {
    h.write_u64(std::get<std::uint64_t>(part.get()));
  }
}

Id hash_parts(std::initializer_list<const IdPart*> parts) {
  SipHasher13 h(kIdKey0, kIdKey1);
  for (const IdPart* p : parts) feed(h, *p);
  return Id::from_hash(h.finish());
}

}  // namespace

Id::Id(IdPart a) : Id(hash_parts({&a})) {}
Id::Id(IdPart a, IdPart b) : Id(hash_parts({&a, &b})) {}
Id::Id(IdPart a, IdPart b, IdPart c) : Id(hash_parts({&a, &b, &c})) {}

Id Id::with(IdPart part) const {
  SipHasher13 h(kIdKey0, kIdKey1);
  h.write_u64(value_);
  h.write_u8(0xFE);  // a child id never collides with a plain key starting with the same number
  feed(h, part);
  return from_hash(h.finish());
}

std::uint32_t Id::fold32() const {
  const auto folded = static_cast<std::uint32_t>(value_ ^ (value_ >> 32));
  return folded == 0 ? 1u : folded;
}

}  // namespace tk
