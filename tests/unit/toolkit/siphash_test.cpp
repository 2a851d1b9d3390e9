/*
 * Checks the keyed 64-bit hash against known results, and checks that splitting a message over
 * several writes does not change its hash.
 */
#include "toolkit/siphash.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reference values of SipHash-1-3 with the key 00 01 .. 0f over the messages 00 01 .. (n-1).
TEST(SipHash13, MatchesReferenceVectors) {
  // The key bytes are read little-endian, so byte 00 is the lowest of k0 and 08 the lowest of k1.
  const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  struct Case {
    std::size_t length;
    std::uint64_t expected;
  };
  // The lengths cover an empty message, a lone byte, exactly one 64-bit word, and a word followed
  // by seven left-over bytes.
  const Case cases[] = {
      {0, 0xabac0158050fc4dcULL},
      {1, 0xc9f49bf37d57ca93ULL},
      {8, 0x369095118d299a8eULL},
      {15, 0xd320d86d2a519956ULL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string msg;
    for (std::size_t i = 0; i < c.length; ++i) msg.push_back(static_cast<char>(i));
    tk::SipHasher13 h(k0, k1);
    h.write(msg);
    EXPECT_EQ(h.finish(), c.expected);
  }
}

TEST(SipHash13, PiecewiseEqualsWhole) {
  const std::string text = "the quick brown fox jumps over the lazy dog, twice over";
  tk::SipHasher13 whole;
  whole.write(text);
  // A cut of 0 makes the first write empty, and steps of 3 place the cut at varying offsets within
  // a word.
  for (std::size_t cut = 0; cut <= text.size(); cut += 3) {
    SCOPED_TRACE(cut);
    tk::SipHasher13 parts;
    parts.write(std::string_view(text).substr(0, cut));
    parts.write(std::string_view(text).substr(cut));
    // Calls finish on the same whole hasher in each round, so finish must leave its result
    // repeatable.
    EXPECT_EQ(parts.finish(), whole.finish());
  }
}

}  // namespace
