/*
 * Checks the 64-bit ids built from key parts: different keys must differ in the full value and in
 * its 32-bit fold, equal keys must agree whatever argument types spell them, and neither form may
 * come out as zero.
 */
#include "toolkit/ids.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace {

struct DistinctCase {
  const char* name;
  tk::Id a;
  tk::Id b;
};

TEST(Ids, KeysThatDifferInAnyPartOrOrderGiveDifferentIds) {
  // The first pair joins to the same text, abc, so only the boundary between parts tells the keys
  // apart. The number case spells 1 as its eight little-endian bytes, so the kind of a part has to
  // count too.
  const DistinctCase cases[] = {
      {"each text carries its terminator", tk::Id("a", "bc"), tk::Id("ab", "c")},
      {"numbers differ", tk::Id("acts", 1), tk::Id("acts", 2)},
      {"order of parts", tk::Id("x", 7), tk::Id(7, "x")},
      {"one part against two", tk::Id("ab"), tk::Id("a", "b")},
      {"empty text is a part", tk::Id("a"), tk::Id("a", "")},
      {"three parts", tk::Id("msg", 5, "av"), tk::Id("msg", 5, "ava")},
      {"text against number of same bytes", tk::Id(std::string("\x01\0\0\0\0\0\0\0", 8)), tk::Id(1)},
      {"child id against flat key", tk::Id("row").with(3), tk::Id("row", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(c.a, c.b);
    EXPECT_NE(c.a.fold32(), c.b.fold32());
  }
}

TEST(Ids, SameKeyGivesSameIdWhateverTheArgumentTypes) {
  const std::string owned = "pin-go";
  EXPECT_EQ(tk::Id("pin-go"), tk::Id(owned));
  EXPECT_EQ(tk::Id("acts", 42), tk::Id(std::string_view("acts"), std::uint64_t{42}));
  // Converted to 64 bits, -1 has every bit set, so both spellings are one key.
  EXPECT_EQ(tk::Id("acts", -1), tk::Id("acts", ~std::uint64_t{0}));
}

TEST(Ids, ZeroNeverComesOut) {
  EXPECT_EQ(tk::Id::from_hash(0).value(), 1u);
  EXPECT_EQ(tk::Id::from_hash(0x100000001ULL).fold32(), 1u);  // folds to 0, must not be 0
  EXPECT_EQ(tk::Id().value(), 1u);
  for (std::uint64_t i = 0; i < 2000; ++i) {
    const tk::Id id("n", i);
    ASSERT_NE(id.value(), 0u);
    ASSERT_NE(id.fold32(), 0u);
  }
}

TEST(Ids, RowIdsDoNotCollideInAFewThousand) {
  // The set drops duplicates, so a single collision among the folds would leave 4999 entries.
  std::unordered_set<std::uint32_t> seen;
  for (std::uint64_t i = 0; i < 5000; ++i) seen.insert(tk::Id("msg", i).fold32());
  EXPECT_EQ(seen.size(), 5000u);
}

}  // namespace
