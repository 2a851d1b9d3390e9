/*
 * Treats the texture manager as a queue of pending changes: load, reserve, update and resize add
 * to it, and take_delta hands over what has gathered, as textures to set and ids to free. The
 * tests drain that queue at chosen points, so a later check sees just the changes made since.
 * Handles keep a texture alive, and a refused request shows as an empty handle or a false result.
 */
#include "toolkit/textures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// Four bytes a texel, so the byte count always fits the size. Widening w first keeps the product
// out of 32-bit arithmetic.
tk::ColorImage image(std::uint32_t w, std::uint32_t h) {
  return tk::ColorImage{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4, 0x80)};
}

TEST(TextureManager, UploadFromAnotherThreadIsAppliedFromTheQueue) {
  tk::TextureManager m;
  tk::TextureHandle h;
  // The join comes before the first look at h, so the thread's write is complete and there is no
  // race on the handle.
  std::thread([&] { h = m.load("pic:1", image(4, 2), {}); }).join();
  ASSERT_TRUE(h);
  EXPECT_EQ(h.width(), 4u);
  EXPECT_EQ(h.height(), 2u);
  auto delta = m.take_delta();
  ASSERT_EQ(delta.set.size(), 1u);
  EXPECT_EQ(delta.set[0].first, h.id());
  // No position means the entry sets the whole texture, not a patch of it.
  EXPECT_FALSE(delta.set[0].second.pos);
  EXPECT_TRUE(m.take_delta().empty()) << "taken once";
  EXPECT_EQ(m.meta(h.id())->name, "pic:1");
}

TEST(TextureManager, FreedWhenTheLastHandleGoes) {
  tk::TextureManager m;
  auto h = m.load("a", image(1, 1), {});
  const tk::TextureId id = h.id();
  // Takes the upload out of the queue first: a texture dropped while its upload still waits leaves
  // no free entry behind.
  m.take_delta();
  auto copy = h;
  h = {};
  EXPECT_EQ(m.live_count(), 1u);
  EXPECT_TRUE(m.take_delta().free.empty());
  copy = {};
  EXPECT_EQ(m.live_count(), 0u);
  auto delta = m.take_delta();
  ASSERT_EQ(delta.free.size(), 1u);
  EXPECT_EQ(delta.free[0], id);
}

TEST(TextureManager, TextureDroppedBeforeUploadNeverReachesTheBackend) {
  tk::TextureManager m;
  { auto h = m.load("a", image(2, 2), {}); }
  EXPECT_TRUE(m.take_delta().empty());
}

TEST(TextureManager, BadImagesAndPatchesAreRefused) {
  tk::TextureManager m;
  // 4 x 4 texels need 64 bytes and only 10 are given. The 0 x 0 image is refused although its byte
  // count of 0 matches.
  EXPECT_FALSE(m.load("short", tk::ColorImage{4, 4, std::vector<std::uint8_t>(10)}, {}));
  EXPECT_FALSE(m.load("empty", tk::ColorImage{0, 0, {}}, {}));
  auto h = m.load("atlas", image(8, 8), {});
  struct Case {
    const char* name;
    tk::ColorImage patch;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pos;
    bool ok;
  };
  // Against the 8 x 8 atlas a patch 4 wide at x = 4 ends exactly on the edge, and at x = 5 it
  // would end at 9. The replacement has no position, so it may be larger than the texture; it
  // stands last so that the other cases are measured against 8 x 8.
  const Case cases[] = {
      {"fits", image(4, 4), std::pair(4u, 4u), true},
      {"past the right edge", image(4, 4), std::pair(5u, 0u), false},
      {"past the bottom", image(1, 9), std::pair(0u, 0u), false},
      {"wrong byte count", tk::ColorImage{2, 2, std::vector<std::uint8_t>(3)}, std::pair(0u, 0u), false},
      {"whole replacement", image(16, 16), std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m.update(h, c.patch, c.pos), c.ok);
  }
  EXPECT_FALSE(m.update(tk::TextureHandle{}, image(1, 1), std::nullopt));
}

// Text lives in one-byte-a-texel textures; the two formats are never mixed up.
TEST(TextureManager, CoverageTexturesTakeCoveragePatchesOnly) {
  tk::TextureManager m;
  tk::TextureOptions one_channel;
  one_channel.format = tk::TextureFormat::Coverage8;
  EXPECT_FALSE(m.load("rgba as coverage", image(2, 2), one_channel));
  auto atlas = m.reserve("atlas", 8, 8, one_channel);
  auto picture = m.load("picture", image(8, 8), {});
  // Drops the entries made by creating the two textures, so the delta at the end holds only what
  // the cases queued.
  m.take_delta();
  const tk::CoverageImage patch{4, 2, std::vector<std::uint8_t>(8, 0xff)};
  struct Case {
    const char* name;
    std::function<bool()> update;
    bool ok;
  };
  // The accepted patch ends at 4 + 4 and 6 + 2, exactly in the corner. The 32 bytes of the
  // wrong-count case would be right for 4 x 2 texels of four bytes, so a check that ignored the
  // format would let them in.
  const Case cases[] = {
      {"coverage into coverage", [&] { return m.update(atlas, patch, std::pair(4u, 6u)); }, true},
      {"coverage past the edge", [&] { return m.update(atlas, patch, std::pair(5u, 0u)); }, false},
      {"coverage of the wrong byte count",
       [&] {
         return m.update(atlas, tk::CoverageImage{4, 2, std::vector<std::uint8_t>(32)}, std::pair(0u, 0u));
       },
       false},
      {"rgba into coverage", [&] { return m.update(atlas, image(2, 2), std::pair(0u, 0u)); }, false},
      {"coverage into rgba", [&] { return m.update(picture, patch, std::pair(0u, 0u)); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.update(), c.ok);
  }
  const auto delta = m.take_delta();
  ASSERT_EQ(delta.set.size(), 1u);
  EXPECT_EQ(delta.set[0].second.coverage.coverage.size(), 8u);
  EXPECT_TRUE(delta.set[0].second.image.rgba.empty());
}

TEST(TextureManager, ResizeStartsTheTextureOverAtItsNewSize) {
  tk::TextureManager m;
  tk::TextureOptions one_channel;
  one_channel.format = tk::TextureFormat::Coverage8;
  auto atlas = m.reserve("atlas", 8, 8, one_channel);
  // Still queued when the resize comes, so the single entry afterwards stands for the reservation,
  // this patch and the resize together.
  ASSERT_TRUE(m.update(atlas, tk::CoverageImage{2, 2, std::vector<std::uint8_t>(4, 1)}, std::pair(0u, 0u)));
  ASSERT_TRUE(m.resize(atlas, 16, 16));
  const auto delta = m.take_delta();
  ASSERT_EQ(delta.set.size(), 1u) << "the patch for the old size is dropped";
  EXPECT_FALSE(delta.set[0].second.pos);
  EXPECT_TRUE(delta.set[0].second.coverage.coverage.empty()) << "cleared";
  EXPECT_EQ(delta.set[0].second.texture_width, 16u);
  EXPECT_EQ(m.meta(atlas.id())->width, 16u);
  // A patch that only fits the new size is taken.
  EXPECT_TRUE(
      m.update(atlas, tk::CoverageImage{4, 4, std::vector<std::uint8_t>(16, 1)}, std::pair(12u, 12u)));
  EXPECT_FALSE(m.resize(tk::TextureHandle{}, 4, 4));
  EXPECT_FALSE(m.resize(atlas, 0, 4));
}

}  // namespace
