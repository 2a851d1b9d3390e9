/*
 * Checks picture loading end to end, with real files in a private folder and a loopback HTTP
 * server. The samples helpers make the encoded bytes, TempDir or the server hands them out, and
 * load_picture or square_picture_png must return a sized picture or an error. The last test puts
 * load_picture behind a PictureCache, so that sources that succeed, fail and stall run through it
 * together.
 */
#include "images/picture_loader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "images/picture_cache.hpp"
#include "images/picture_decode.hpp"
#include "loopback_server.hpp"
#include "picture_samples.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using samples::Rgba;

// Folder that is removed with its contents when the object goes. The process id keeps test
// processes running side by side apart, and the counter separates several folders of one process.
class TempDir {
 public:
  TempDir()
      : path_(fs::temp_directory_path() /
              ("quorb-images-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string write(const std::string& name, const samples::Bytes& bytes) const {
    const auto file = path_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // anyone gets the path to read.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file.string();
  }
  // Creates nothing, which is how the tests name missing files; an empty name yields the folder
  // itself.
  std::string path(const std::string& name) const { return (path_ / name).string(); }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

TEST(PictureLoader, LocalFilesAreReadByTheirExtension) {
  TempDir dir;
  const auto picture = samples::solid(300, 200, {9, 8, 7, 255});
  const std::string png = dir.write("a.png", samples::png(picture));
  const std::string upper = dir.write("B.PNG", samples::png(picture));
  const std::string jpeg_named_png = dir.write("c.png", samples::jpeg(picture));
  const std::string no_extension = dir.write("d", samples::png(picture));
  const std::string text = dir.write("e.png", samples::text("just text"));
  // The name decides the format: PNG bytes load from B.PNG but not from d, and JPEG bytes in c.png
  // fail. If paths were percent-decoded, a%2Epng would find the existing a.png, so its failure
  // shows that they are not.
  const struct {
    const char* name;
    std::string source;
    bool ok;
  } cases[] = {
      {"png", "file:" + png, true},
      {"capital extension", "file:" + upper, true},
      {"content of another format", "file:" + jpeg_named_png, false},
      {"no extension", "file:" + no_extension, false},
      {"text named png", "file:" + text, false},
      {"missing file", "file:" + dir.path("missing.png"), false},
      {"a folder", "file:" + dir.path(""), false},
      {"path taken as it stands (nothing decoded)", "file:" + dir.path("a%2Epng"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = images::load_picture(c.source, 128, "");
    ASSERT_EQ(loaded.has_value(), c.ok) << (loaded ? "" : loaded.error());
    if (c.ok) {
      // The longer side shrinks from 300 to 128 and the other follows: 200 * 128 / 300 = 85.3,
      // rounded to 85.
      EXPECT_EQ(loaded->width, 128u);
      EXPECT_EQ(loaded->height, 85u);
    }
  }
}

TEST(PictureLoader, FifoIsNotWaitedOn) {
  TempDir dir;
  const std::string fifo = dir.path("pipe.png");
  // Nobody opens the writing end, so a plain blocking open for reading would hang the test rather
  // than fail it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(images::load_picture("file:" + fifo, 128, ""));
}

TEST(PictureLoader, SquarePicturePngCropsTheCentreAndMakes256) {
  TempDir dir;
  // 300 x 200: the centred square starts at x = 50; red and blue lie outside it.
  const auto wide = samples::make_picture(300, 200, [](auto x, auto) {
    return x < 50 ? Rgba{255, 0, 0, 255} : x >= 250 ? Rgba{0, 0, 255, 255} : Rgba{0, 255, 0, 255};
  });
  // The centred 10 x 10 square covers y = 10 to 19, which is exactly the green band.
  const auto tall = samples::make_picture(10, 30, [](auto, auto y) {
    return y < 10 ? Rgba{255, 0, 0, 255} : y >= 20 ? Rgba{0, 0, 255, 255} : Rgba{0, 255, 0, 255};
  });
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"wide picture", dir.write("wide.png", samples::png(wide))},
      {"tall picture", dir.write("tall.webp", samples::webp_lossless(tall))},
      {"small picture is enlarged",
       dir.write("small.png", samples::png(samples::solid(100, 100, {0, 255, 0, 255})))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = images::square_picture_png(c.path);
    ASSERT_TRUE(bytes) << bytes.error();
    auto decoded = images::decode_picture(*bytes);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, 256u);
    EXPECT_EQ(decoded->height, 256u);
    // One corner, the middle of two edges and the centre: colour from outside the square would
    // show at the borders first.
    for (auto [x, y] : {std::pair{0u, 0u}, {255u, 128u}, {128u, 255u}, {128u, 128u}}) {
      const Rgba p = samples::pixel(*decoded, x, y);
      EXPECT_EQ(p.r, 0) << x << "," << y;
      EXPECT_EQ(p.g, 255) << x << "," << y;
      EXPECT_EQ(p.b, 0) << x << "," << y;
    }
  }
}

TEST(PictureLoader, SquarePicturePngRefusesWhatIsNoPicture) {
  TempDir dir;
  // The .bmp file holds valid PNG bytes and is still refused, with the same message as the other
  // two causes.
  for (const std::string& path : {dir.write("notes.png", samples::text("hello")), dir.path("missing.png"),
                                  dir.write("pic.bmp", samples::png(samples::solid(4, 4, {1, 1, 1, 255})))}) {
    SCOPED_TRACE(path);
    auto bytes = images::square_picture_png(path);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "couldn't read that picture");
  }
}

class PictureLoaderOverHttp : public testing::Test {
 protected:
  // Must stay declared before server, whose initializer reads these bytes; members are initialised
  // in declaration order.
  samples::Bytes big_png = samples::png(samples::solid(4000, 300, {50, 60, 70, 255}));
  loopback::Server server{{
      {"/big.png", loopback::answer(200, std::string(big_png.begin(), big_png.end()))},
      {"/small.jpg", loopback::answer(200,
                                      [] {
                                        auto b = samples::jpeg(samples::solid(60, 40, {200, 10, 10, 255}));
                                        return std::string(b.begin(), b.end());
                                      }())},
      {"/missing.png", loopback::answer(404, "")},
      {"/page.png", loopback::answer(200, "<html>sign in</html>")},
      {"/stall.png", loopback::stall()},
  }};
  images::LoadOptions quick{{2000ms, 1000ms, 31'457'280}, {}, 1 << 20};
};

TEST_F(PictureLoaderOverHttp, ServicePathsAndAddressesAreFetchedDecodedAndFitted) {
  auto big = images::load_picture("/big.png", 1024, server.base(), quick);
  ASSERT_TRUE(big) << big.error();
  EXPECT_EQ(big->width, 1024u);
  // 300 * 1024 / 4000 = 76.8, which rounds to 77; cutting the fraction off would give 76.
  EXPECT_EQ(big->height, 77u);
  // The base names another host, so success shows that a full address is used without it. At 60 x
  // 40 the picture already fits and keeps its size.
  auto small = images::load_picture(server.base() + "/small.jpg", 1024, "https://elsewhere.test", quick);
  ASSERT_TRUE(small) << small.error();
  EXPECT_EQ(small->width, 60u);
  EXPECT_EQ(small->height, 40u);
}

TEST_F(PictureLoaderOverHttp, BodyCutAtTheCapFailsToDecode) {
  images::LoadOptions capped = quick;
  // Taken from the real body size, so the cap falls inside the body however well the picture
  // compresses.
  capped.fetch.max_body = big_png.size() / 2;
  EXPECT_FALSE(images::load_picture("/big.png", 128, server.base(), capped));
}

// The whole road with real loader threads: each failure fails only its own key.
TEST_F(PictureLoaderOverHttp, CacheFailsOnlyTheKeysThatFail) {
  struct Toolkit : images::ToolkitContext {
    images::TextureHandle upload_picture_texture(std::string_view, const images::Picture& p,
                                                 const images::TextureOptions&) override {
      // Hands the picture's own size back as the texture size, which lets the test read the loaded
      // width from the cache.
      return {1, {p.width, p.height}, nullptr};
    }
    void request_repaint() override {}
  };
  const std::string base = server.base();
  // Runs on the cache's loader threads and refers to base and quick. Both outlive the cache: base
  // is declared before it, and quick belongs to the fixture.
  images::PictureCache cache([&](const std::string& source, std::uint32_t size) {
    return images::load_picture(source, size, base, quick);
  });
  cache.store_toolkit_context(std::make_shared<Toolkit>());
  const char* sources[] = {"/big.png", "/missing.png", "/page.png", "/stall.png", "httpfoo"};
  for (const char* s : sources) cache.get_or_request(s, 128);
  // The stalled request needs time to give up, so the test polls; the deadline turns a key that
  // never settles into a failure instead of a hang.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  auto settled = [&] {
    for (const char* s : sources)
      if (cache.state(s, 128) == images::PictureState::Loading) return false;
    return true;
  };
  while (!settled() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(settled());
  EXPECT_FALSE(cache.failed("/big.png", 128));
  EXPECT_EQ(cache.get_or_request("/big.png", 128)->size.width, 128u);
  for (const char* s : {"/missing.png", "/page.png", "/stall.png", "httpfoo"}) {
    EXPECT_TRUE(cache.failed(s, 128)) << s;
    // Failure belongs to a source and size together: 96 was never requested, so it must not
    // inherit the failure at 128.
    EXPECT_FALSE(cache.failed(s, 96)) << s;
  }
}

}  // namespace
