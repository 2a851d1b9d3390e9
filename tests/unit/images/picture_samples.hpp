/*
 * Paints RGBA pictures from a function and turns them into PNG, JPEG or WebP bytes; GIFs are built
 * from palette indices, frame by frame. The painting, reading and encoding helpers agree on one
 * layout: four bytes per pixel, row after row, without padding. Results are plain byte vectors
 * that own their data, so callers have no library memory to release.
 */
#pragma once
// Small pictures made in memory for the image tests: each format written by its own
// reference encoder, so the decoders are checked against real files.

#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "images/picture.hpp"
#include "images/png_encoder.hpp"

namespace samples {

using Bytes = std::vector<std::uint8_t>;
struct Rgba {
  std::uint8_t r, g, b, a;
};

inline images::Picture make_picture(std::uint32_t w, std::uint32_t h,
                                    const std::function<Rgba(std::uint32_t x, std::uint32_t y)>& paint) {
  // Widening w first makes the whole product a std::size_t, so it cannot wrap at 32 bits.
  images::Picture p{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const Rgba c = paint(x, y);
      std::uint8_t* px = p.rgba.data() + (std::size_t{y} * w + x) * 4;
      px[0] = c.r, px[1] = c.g, px[2] = c.b, px[3] = c.a;
    }
  }
  return p;
}

inline images::Picture solid(std::uint32_t w, std::uint32_t h, Rgba c) {
  return make_picture(w, h, [c](auto, auto) { return c; });
}

// Nothing is bounds-checked: x must be below the width and y below the height.
inline Rgba pixel(const images::Picture& p, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* px = p.rgba.data() + (std::size_t{y} * p.width + x) * 4;
  return {px[0], px[1], px[2], px[3]};
}

inline Bytes png(const images::Picture& p) {
  auto bytes = images::encode_png(p);
  // Throwing stops the test where the sample is made, so a failed encode cannot pass for a decoder
  // failure.
  if (!bytes) throw std::runtime_error(bytes.error());
  return *bytes;
}

// Rgb takes the picture's colours, Gray its red channel, Cmyk its four bytes as CMYK.
enum class JpegColour { Rgb, Gray, Cmyk };

// The result is lossy, so colours come back close rather than exact. With libjpeg's standard error
// manager, an encoding error ends the process instead of returning.
inline Bytes jpeg(const images::Picture& p, bool progressive = false, JpegColour colour = JpegColour::Rgb) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = p.width;
  info.image_height = p.height;
  info.input_components = colour == JpegColour::Cmyk ? 4 : colour == JpegColour::Gray ? 1 : 3;
  info.in_color_space = colour == JpegColour::Cmyk   ? JCS_CMYK
                        : colour == JpegColour::Gray ? JCS_GRAYSCALE
                                                     : JCS_RGB;
  // Needs in_color_space to be set already, since the defaults depend on it. Quality and
  // progression follow because this call would overwrite them.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(std::size_t{p.width} * info.input_components);
  while (info.next_scanline < info.image_height) {
    const std::uint8_t* src = p.rgba.data() + std::size_t{info.next_scanline} * p.width * 4;
    for (std::uint32_t x = 0; x < p.width; ++x) {
      // Takes the first 1, 3 or 4 bytes of each pixel, so alpha is dropped for Rgb but becomes K
      // for Cmyk.
      for (int c = 0; c < info.input_components; ++c) row[x * info.input_components + c] = src[x * 4 + c];
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // out and size are final only after jpeg_finish_compress. The library allocated the buffer, and
  // jpeg_destroy_compress does not free it, so it is copied and then freed here.
  Bytes bytes(out, out + size);
  std::free(out);
  return bytes;
}

inline Bytes webp_lossless(const images::Picture& p) {
  std::uint8_t* out = nullptr;
  const std::size_t size =
      WebPEncodeLosslessRGBA(p.rgba.data(), int(p.width), int(p.height), int(p.width * 4), &out);
  Bytes bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> indices;  // width × height
  bool interlace = false;
  // A palette index, or a negative value for a frame without transparency.
  int transparent = -1;
};

// A GIF with a global colour table and the given frames on a screen of w × h.
inline Bytes gif(int w, int h, const std::vector<Rgba>& palette, const std::vector<GifFrame>& frames) {
  Bytes bytes;
  int error = 0;
  GifFileType* file = EGifOpen(
      &bytes,
      [](GifFileType* f, const GifByteType* data, int n) {
        // giflib hands over the file piece by piece; returning n reports the whole piece as
        // written.
        auto* out = static_cast<Bytes*>(f->UserData);
        out->insert(out->end(), data, data + n);
        return n;
      },
      &error);
  // GIF colour tables hold a power of two entries, so a palette of 3 becomes 4, with the spare
  // entry left black.
  int colours = 2;
  while (colours < int(palette.size())) colours *= 2;
  std::vector<GifColorType> table(static_cast<std::size_t>(colours), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < palette.size(); ++i) table[i] = {palette[i].r, palette[i].g, palette[i].b};
  ColorMapObject* map = GifMakeMapObject(colours, table.data());
  EGifSetGifVersion(file, true);
  EGifPutScreenDesc(file, w, h, 8, 0, map);
  for (const GifFrame& f : frames) {
    // A graphics control extension applies to the image that follows it, so it has to go out
    // before the image descriptor.
    if (f.transparent >= 0) {
      GraphicsControlBlock gcb{};
      gcb.TransparentColor = f.transparent;
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    EGifPutImageDesc(file, f.left, f.top, f.width, f.height, f.interlace, nullptr);
    // Interlaced frames are written in pass order, as a real encoder does.
    std::vector<int> order;
    if (f.interlace) {
      // For a height of 8 the rows go out as 0, 4, 2, 6, 1, 3, 5, 7.
      const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < f.height; y += step[pass]) order.push_back(y);
    } else {
      for (int y = 0; y < f.height; ++y) order.push_back(y);
    }
    for (int y : order) {
      std::vector<GifPixelType> line(f.indices.begin() + y * f.width, f.indices.begin() + (y + 1) * f.width);
      EGifPutLine(file, line.data(), f.width);
    }
  }
  // Closing writes the end of the file through the callback, so bytes is complete only after this
  // call.
  EGifCloseFile(file, &error);
  GifFreeMapObject(map);
  return bytes;
}

inline Bytes text(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

}  // namespace samples
