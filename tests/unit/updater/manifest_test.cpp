// Reading the update manifest and the rules on what it may offer.

#include <gtest/gtest.h>

#include "updater/manifest.hpp"

namespace {

using updater::Manifest;

TEST(ReadManifest, FormsAndErrors) {
  // The fields stand in the order build, url, sha256, size, which is also the order the array form
  // must follow. The object form takes its keys in any order and passes over unknown ones such as
  // "notes". A size of 18446744073709551616 is 2^64, one more than a u64 holds, so it is reported
  // as a floating point number. A repeated key inside the unknown "inner" object is no error.
  const Manifest m{"2027.01.01-0000", "/dl/q", "ab12", 42};
  struct Case {
    const char* text;
    std::optional<Manifest> expected;
    const char* error;
  } cases[] = {
      {R"({"size":42,"sha256":"ab12","url":"/dl/q","build":"2027.01.01-0000","notes":[1]})", m, ""},
      {R"(["2027.01.01-0000","/dl/q","ab12",42])", m, ""},
      {R"( {"build":"2027.01.01-0000","url":"/dl/q","sha256":"ab12","size":42} )", m, ""},
      {R"(["2027.01.01-0000","/dl/q","ab12",42,5])", std::nullopt,
       "invalid length 5, expected fewer elements in array"},
      {R"({"build":"b","url":"/x","sha256":"a","size":"42"})", std::nullopt,
       "invalid type: string \"42\", expected u64"},
      {R"({"build":"b","url":"/x","sha256":"a","size":1.5})", std::nullopt,
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"build":"b","url":"/x","sha256":"a","size":18446744073709551616})", std::nullopt,
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"build":7,"url":"/x","sha256":"a","size":1})", std::nullopt,
       "invalid type: integer `7`, expected a string"},
      {R"({"build":"b","url":"/x","sha256":"a","size":1,"size":2})", std::nullopt, "duplicate field `size`"},
      {R"({"inner":{"build":"b","build":"c"},"build":"b","url":"/x","sha256":"a","size":1})",
       Manifest{"b", "/x", "a", 1}, ""},
      {R"("text")", std::nullopt, "invalid type: string \"text\", expected struct Manifest"},
      {"null", std::nullopt, "invalid type: null, expected struct Manifest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = updater::read_manifest(c.text);
    if (c.expected) {
      // This has to be an ASSERT, as the next line dereferences the result, which is invalid when
      // it holds an error.
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(*got, *c.expected);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), c.error);
    }
  }
  EXPECT_FALSE(updater::read_manifest("").has_value());
  EXPECT_FALSE(updater::read_manifest("{} {}").has_value());
}

// Builds compare as byte strings, not as dates or numbers. A longer string beats its own prefix,
// so "-10190" is newer than "-1019" and "-101" is not. Bytes from 0x80 up must compare as
// unsigned: as signed chars, "\xc3" would be negative and sort below "2".
TEST(BuildOrder, ByteWise) {
  struct Case {
    const char* offered;
    bool newer;
  } cases[] = {
      {"2026.10.27-1019", false},
      {"2026.10.27-1018", false},
      {"2026.10.27-10190", true},
      {"2026.10.27-101", false},
      {"2026.10.28", true},
      {"", false},
      {"3", true},
      {"2026.10.27-1019\xff", true},
      {"\xc3\xa9", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    EXPECT_EQ(updater::build_is_newer(c.offered, "2026.10.27-1019"), c.newer);
  }
}

TEST(ManifestRules, SizeLimitsAtTheirEdges) {
  Manifest m{"b", "/", "a", 1};
  EXPECT_TRUE(updater::manifest_is_sane(m));
  m.size = updater::kMaxUpdateSize;
  EXPECT_TRUE(updater::manifest_is_sane(m));
  // Sizes from 1 up to and including the limit pass, and one byte more is refused.
  m.size = updater::kMaxUpdateSize + 1;
  EXPECT_FALSE(updater::manifest_is_sane(m));
  // A double slash inside the path is accepted; the update check tests show that one at the start
  // is refused.
  m = {"A-z_0.9", "/a//b", "a", 1};
  EXPECT_TRUE(updater::manifest_is_sane(m));
}

}  // namespace
