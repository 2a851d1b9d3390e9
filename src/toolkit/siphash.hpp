#pragma once

// Streaming SipHash-1-3, the hash behind widget ids.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tk {

// Streaming SipHash-1-3 (one compression round, three finalisation rounds). Feeding bytes in
// several pieces gives the same value as feeding them at once.
class SipHasher13 {
 public:
  explicit SipHasher13(std::uint64_t k0 = 0, std::uint64_t k1 = 0);

  void write(std::span<const std::uint8_t> bytes);
  void write(std::string_view text);
  void write_u8(std::uint8_t v);
  // Little-endian, so the value does not depend on the host.
  void write_u64(std::uint64_t v);
  void write_f32(float v);

  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t m);

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;
  unsigned ntail_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace tk
