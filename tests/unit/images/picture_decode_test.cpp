/*
 * Feeds encoded pictures, built in memory by the samples helpers, to the decoders and checks
 * pixels, sizes or failure. The main path takes one small picture, encodes it per format from a
 * shared table, lets the decoder find the format from the bytes or names it outright, and compares
 * chosen pixels. Broken inputs are cut short, patched in the header or made of noise, and must
 * come back as an error. GIF placement, JPEG colour spaces and file name matching have their own
 * tables.
 */
#include "images/picture_decode.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <random>

#include "picture_samples.hpp"

namespace {

using samples::Bytes;
using samples::Rgba;

// Left half red, right half blue, bottom-right pixel half transparent green.
images::Picture quarters() {
  return samples::make_picture(8, 6, [](std::uint32_t x, std::uint32_t y) -> Rgba {
    if (x == 7 && y == 5) return {0, 255, 0, 128};
    return x < 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
  });
}

// Two colours: red where the picture's red is high, blue elsewhere.
Bytes two_colour_gif(const images::Picture& p) {
  samples::GifFrame frame{0, 0, int(p.width), int(p.height), {}, false, -1};
  // GIF pixels are palette indices listed row by row. The green pixel of quarters() has red 0, so
  // it becomes index 1, blue, and its alpha is lost.
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x)
      frame.indices.push_back(samples::pixel(p, x, y).r > 127 ? 0 : 1);
  return samples::gif(int(p.width), int(p.height), {{255, 0, 0, 255}, {0, 0, 255, 255}}, {frame});
}

Bytes quarters_gif() {
  return two_colour_gif(quarters());
}

images::Picture noise(std::uint32_t side) {
  std::mt19937 random(side);
  return samples::make_picture(side, side, [&](auto, auto) {
    const auto v = random();
    return Rgba{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), 255};
  });
}

void expect_near(Rgba got, Rgba want, int tolerance) {
  EXPECT_NEAR(got.r, want.r, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
  EXPECT_NEAR(got.a, want.a, tolerance);
}

struct FormatCase {
  const char* name;
  images::PictureFormat format;
  std::function<Bytes(const images::Picture&)> encode_picture;
  Bytes encode() const { return encode_picture(quarters()); }
  int tolerance;  // lossy formats come back close, not equal
  bool keeps_alpha;
};

// GIF has tolerance 0 because the two colours fit its palette exactly, yet it keeps no alpha,
// since two_colour_gif drops it.
const FormatCase kFormats[] = {
    {"png", images::PictureFormat::Png, [](const auto& p) { return samples::png(p); }, 0, true},
    {"jpeg", images::PictureFormat::Jpeg, [](const auto& p) { return samples::jpeg(p); }, 40, false},
    {"progressive jpeg", images::PictureFormat::Jpeg, [](const auto& p) { return samples::jpeg(p, true); },
     40, false},
    {"gif", images::PictureFormat::Gif, two_colour_gif, 0, false},
    {"webp", images::PictureFormat::Webp, [](const auto& p) { return samples::webp_lossless(p); }, 0, true},
};

TEST(PictureDecode, EachFormatDecodesToRgbaAndIsRecognisedByContent) {
  for (const auto& c : kFormats) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.encode();
    EXPECT_EQ(images::sniff_picture_format(bytes), c.format);
    auto picture = images::decode_picture(bytes);
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ(picture->width, 8u);
    EXPECT_EQ(picture->height, 6u);
    ASSERT_EQ(picture->rgba.size(), 8u * 6u * 4u);
    // The probes sit two pixels away from the colour edge between x = 3 and x = 4, where a lossy
    // format blurs.
    expect_near(samples::pixel(*picture, 1, 1), {255, 0, 0, 255}, c.tolerance);
    expect_near(samples::pixel(*picture, 6, 1), {0, 0, 255, 255}, c.tolerance);
    if (c.keeps_alpha) expect_near(samples::pixel(*picture, 7, 5), {0, 255, 0, 128}, c.tolerance);
  }
}

TEST(PictureDecode, TruncatedFilesFail) {
  for (const auto& c : kFormats) {
    for (double keep : {0.0, 0.1, 0.5, 0.9}) {
      SCOPED_TRACE(std::string(c.name) + " keeping " + std::to_string(keep));
      // Noise keeps the pixel data the bulk of the file, so every cut lands inside it.
      Bytes bytes = c.encode_picture(noise(64));
      bytes.resize(static_cast<std::size_t>(double(bytes.size()) * keep));
      // The format is passed in, so the decoder itself must notice the cut; at 0.0 there are no
      // bytes left to recognise.
      EXPECT_FALSE(images::decode_picture(bytes, c.format));
    }
  }
}

TEST(PictureDecode, ForeignFormatFailsWhenDecodedAsAnother) {
  const Bytes jpeg = samples::jpeg(quarters());
  for (auto format : {images::PictureFormat::Png, images::PictureFormat::Gif, images::PictureFormat::Webp}) {
    EXPECT_FALSE(images::decode_picture(jpeg, format));
  }
}

void put_be32(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v >> 24), b[at + 1] = std::uint8_t(v >> 16), b[at + 2] = std::uint8_t(v >> 8),
  b[at + 3] = std::uint8_t(v);
}

// A real PNG whose IHDR claims another size, with its CRC made right so only the size is wrong.
Bytes png_claiming(std::uint32_t w, std::uint32_t h) {
  Bytes b = samples::png(quarters());
  // Eight signature bytes, a four-byte length and the four letters IHDR put the width at 16 and
  // the height at 20.
  put_be32(b, 16, w);
  put_be32(b, 20, h);
  // The checksum covers the chunk type and its 13 data bytes, so 17 bytes from 12 to 28, and is
  // stored right after them.
  put_be32(b, 29, static_cast<std::uint32_t>(crc32(0, b.data() + 12, 17)));
  return b;
}

Bytes jpeg_claiming(std::uint16_t w, std::uint16_t h) {
  Bytes b = samples::jpeg(quarters());
  // Starts past the two-byte start marker and looks for a baseline (C0) or progressive (C2) frame
  // header. After the marker come two length bytes and one precision byte, so the height is at i +
  // 5 and the width at i + 7; the loop bound keeps i + 8 inside the data.
  for (std::size_t i = 2; i + 9 < b.size(); ++i) {
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
      b[i + 5] = std::uint8_t(h >> 8), b[i + 6] = std::uint8_t(h);
      b[i + 7] = std::uint8_t(w >> 8), b[i + 8] = std::uint8_t(w);
      break;
    }
  }
  return b;
}

Bytes gif_claiming_screen(std::uint16_t w, std::uint16_t h) {
  Bytes b = quarters_gif();
  // The screen size follows the six-byte header, lowest byte first, width before height. The frame
  // keeps its real 8 x 6, so only the screen is too large.
  b[6] = std::uint8_t(w), b[7] = std::uint8_t(w >> 8), b[8] = std::uint8_t(h), b[9] = std::uint8_t(h >> 8);
  return b;
}

// VP8L keeps width-1 and height-1 in 14 bits each right after its signature byte.
Bytes webp_claiming_largest() {
  Bytes b = samples::webp_lossless(quarters());
  // The RIFF header takes 12 bytes, the chunk header 8 and the signature 1, so the packed field
  // starts at 21.
  std::uint32_t bits = b[21] | (b[22] << 8) | (b[23] << 16) | (std::uint32_t(b[24]) << 24);
  // The top four bits, alpha flag and version, are kept; both sizes become 0x3FFF = 16383, which
  // means 16384.
  bits = (bits & 0xF0000000u) | 0x3FFFu | (0x3FFFu << 14);
  b[21] = std::uint8_t(bits), b[22] = std::uint8_t(bits >> 8), b[23] = std::uint8_t(bits >> 16),
  b[24] = std::uint8_t(bits >> 24);
  return b;
}

TEST(PictureDecode, AbsurdDimensionsFailBeforeAllocating) {
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"png 100000 x 100000", png_claiming(100000, 100000)},
      {"png 16000 x 16000 (side fits, pixels do not)", png_claiming(16000, 16000)},
      {"png 1 x 2^31-1", png_claiming(1, 0x7FFFFFFF)},
      {"jpeg 60000 x 60000", jpeg_claiming(60000, 60000)},
      {"gif screen 65535 x 65535", gif_claiming_screen(65535, 65535)},
      {"webp 16384 x 16384", webp_claiming_largest()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto picture = images::decode_picture(c.bytes);
    ASSERT_FALSE(picture);
  }
}

TEST(PictureDecode, LimitsAreThoseGiven) {
  // The side limit of 8 is met exactly in both calls, so only the pixel count decides; a picture
  // exactly at a limit is accepted.
  const images::DecodeLimits tight{8, 47};  // 8 x 6 = 48 pixels: one too many
  for (const auto& c : kFormats) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(images::decode_picture(c.encode(), c.format, tight));
    EXPECT_TRUE(images::decode_picture(c.encode(), c.format, images::DecodeLimits{8, 48}));
  }
}

TEST(PictureDecode, GarbageFails) {
  std::mt19937 random(7);
  Bytes noise(4096);
  for (auto& b : noise) b = std::uint8_t(random());
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"text", samples::text("<html>not found</html>")},
      {"noise", noise},
      {"png signature then noise",
       [&] {
         Bytes b = samples::text("\x89PNG\r\n\x1a\n");
         b.insert(b.end(), noise.begin(), noise.end());
         return b;
       }()},
      {"jpeg start then noise",
       [&] {
         Bytes b{0xFF, 0xD8, 0xFF};
         b.insert(b.end(), noise.begin(), noise.end());
         return b;
       }()},
      {"gif header only", samples::text("GIF89a")},
      {"riff webp header only", samples::text("RIFF\x10\0\0\0WEBPVP8 ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(images::decode_picture(c.bytes));
    for (auto format : {images::PictureFormat::Png, images::PictureFormat::Jpeg, images::PictureFormat::Gif,
                        images::PictureFormat::Webp}) {
      // After detection by content has had its turn, each decoder is forced onto the same bytes
      // and must reject them on its own.
      EXPECT_FALSE(images::decode_picture(c.bytes, format));
    }
  }
}

TEST(PictureDecode, GifFirstFrameOnScreen) {
  const std::vector<Rgba> palette{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  auto frame = [](int left, int top, int w, int h, std::uint8_t index) {
    return samples::GifFrame{left,  top, w, h, std::vector<std::uint8_t>(std::size_t(w * h), index),
                             false, -1};
  };
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint32_t width, height;
    std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, Rgba>> expect;
  };
  // Index 5 in a frame 4 wide is x = 1, y = 1, the one pixel that does not use transparent index
  // 0.
  samples::GifFrame keyed = frame(0, 0, 4, 4, 0);
  keyed.transparent = 0;
  keyed.indices[5] = 1;
  samples::GifFrame striped{0, 0, 2, 10, {}, true, -1};
  // Row y has colour y % 3, and ten rows reach all four interlace passes. GIF stores them as 0, 8,
  // 4, 2, 6, then the odd rows; read straight through, row 1 would show row 8, blue, instead of
  // green.
  for (int y = 0; y < 10; ++y) striped.indices.insert(striped.indices.end(), 2, std::uint8_t(y % 3));
  // The clipped frame has only its top-left pixel, at (2, 2), inside the 3 x 3 screen. The placed
  // frame covers x 2 to 3 and y 3 to 4, so (4, 4) is just outside and must stay transparent.
  const Case cases[] = {
      {"later frames ignored",
       samples::gif(4, 4, palette, {frame(0, 0, 4, 4, 2), frame(0, 0, 4, 4, 0)}),
       4,
       4,
       {{{0, 0}, {0, 0, 255, 255}}, {{3, 3}, {0, 0, 255, 255}}}},
      {"frame placed on a transparent screen",
       samples::gif(6, 6, palette, {frame(2, 3, 2, 2, 1)}),
       6,
       6,
       {{{0, 0}, {0, 0, 0, 0}},
        {{2, 3}, {0, 255, 0, 255}},
        {{3, 4}, {0, 255, 0, 255}},
        {{4, 4}, {0, 0, 0, 0}}}},
      {"frame reaching past the screen is clipped",
       samples::gif(3, 3, palette, {frame(2, 2, 4, 4, 1)}),
       3,
       3,
       {{{2, 2}, {0, 255, 0, 255}}, {{1, 1}, {0, 0, 0, 0}}}},
      {"transparent index",
       samples::gif(4, 4, palette, {keyed}),
       4,
       4,
       {{{0, 0}, {0, 0, 0, 0}}, {{1, 1}, {0, 255, 0, 255}}}},
      {"interlaced rows land in place",
       samples::gif(2, 10, palette, {striped}),
       2,
       10,
       {{{0, 0}, {255, 0, 0, 255}},
        {{1, 1}, {0, 255, 0, 255}},
        {{0, 5}, {0, 0, 255, 255}},
        {{0, 9}, {255, 0, 0, 255}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto picture = images::decode_gif(c.bytes, {});
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    for (const auto& [at, colour] : c.expect) {
      SCOPED_TRACE(testing::Message() << "at " << at.first << "," << at.second);
      expect_near(samples::pixel(*picture, at.first, at.second), colour, 0);
    }
  }
}

TEST(PictureDecode, GifWithoutFrameFails) {
  EXPECT_FALSE(images::decode_gif(samples::gif(4, 4, {{1, 2, 3, 255}}, {}), {}));
}

TEST(PictureDecode, JpegColourSpacesComeOutAsRgba) {
  const struct {
    const char* name;
    samples::JpegColour colour;
    Rgba stored, want;
  } cases[] = {
      {"grey", samples::JpegColour::Gray, {100, 0, 0, 255}, {100, 100, 100, 255}},
      // Adobe's CMYK is stored inverted: (255, 0, 0, 255) is cyan 0, magenta and yellow full, black 0.
      {"adobe cmyk", samples::JpegColour::Cmyk, {255, 0, 0, 255}, {255, 0, 0, 255}},
  };
  // The stored values are raw channel samples rather than a colour; grey uses just the first, so
  // 100 comes back in red, green and blue.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto picture = images::decode_jpeg(samples::jpeg(samples::solid(8, 8, c.stored), false, c.colour), {});
    ASSERT_TRUE(picture) << picture.error();
    expect_near(samples::pixel(*picture, 4, 4), c.want, 8);
  }
}

// Only the text after the last dot of the last path part counts, so a dot in a directory name or
// an earlier .png is ignored, and a bare "png" has no extension.
TEST(PictureDecode, FormatFromFileNameIgnoresLetterCase) {
  const struct {
    const char* path;
    std::optional<images::PictureFormat> format;
  } cases[] = {
      {"/tmp/a.png", images::PictureFormat::Png},
      {"C:\\Users\\x\\PHOTO.JPG", images::PictureFormat::Jpeg},
      {"b.Jpeg", images::PictureFormat::Jpeg},
      {"c.gif", images::PictureFormat::Gif},
      {"d.WebP", images::PictureFormat::Webp},
      {"e.bmp", std::nullopt},
      {"png", std::nullopt},
      {"dir.png/file", std::nullopt},
      {"archive.png.zip", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(images::picture_format_from_path(c.path), c.format);
  }
}

}  // namespace
