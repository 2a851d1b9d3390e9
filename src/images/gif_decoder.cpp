/*
 * Decodes the first frame of an in-memory GIF into an RGBA canvas. giflib pulls bytes through
 * `read_memory`, while `decode_gif` walks the records, remembering the transparent index from a
 * graphics control extension until an image descriptor arrives. Sizes are checked before the
 * canvas is allocated; then each row is decoded into one line buffer and painted through the
 * colour table. The giflib handle is owned by a smart pointer, so every early return closes it.
 */
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "images/picture_decode.hpp"

namespace images {
namespace {

struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

int read_memory(GifFileType* gif, GifByteType* out, int wanted) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  // `at` never passes `size`, so the subtraction cannot wrap. At the end of the data the count
  // comes out short, which giflib treats as a read error.
  const std::size_t n =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(wanted, 0)), reader->size - reader->at);
  if (n > 0) std::memcpy(out, reader->data + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

std::unexpected<std::string> gif_error(int code) {
  const char* text = GifErrorString(code);
  return std::unexpected(fmt::format("gif: {}", text ? text : "corrupt picture"));
}

}  // namespace

// Only the first frame is read; a later frame is never decoded or allocated.
PictureResult decode_gif(Bytes bytes, const DecodeLimits& limits) {
  // giflib keeps the address of this reader, so it is declared before the handle and outlives it.
  MemoryReader reader{bytes.data(), bytes.size(), 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, read_memory, &error));
  if (!gif) return gif_error(error);

  // -1 means no transparent colour, as it can equal no pixel index.
  int transparent = -1;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return gif_error(gif->Error);
    if (record == TERMINATE_RECORD_TYPE) return std::unexpected(std::string("gif: no frame"));
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return gif_error(gif->Error);
      // `block[0]` is the length of the data after it, so at least 4 is needed before `block[4]`,
      // the transparent index, may be read. Bit 0 of the flags says whether that index applies.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        transparent = (block[1] & 1) ? block[4] : -1;
      }
      // All sub-blocks must be read up to the null one before giflib can find the next record.
      while (block) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return gif_error(gif->Error);
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;

    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return gif_error(gif->Error);
    const GifImageDesc& frame = gif->Image;
    // A frame's own colour table takes precedence over the global one.
    const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colors || !colors->Colors) return std::unexpected(std::string("gif: no colour table"));
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0 ||
        !fits_limits(std::uint64_t(frame.Width), std::uint64_t(frame.Height), limits)) {
      return std::unexpected(std::string("gif: bad frame size"));
    }
    // The canvas is the logical screen; a file without one gets the frame's extent.
    std::uint64_t canvas_w = std::uint64_t(std::max(gif->SWidth, 0));
    std::uint64_t canvas_h = std::uint64_t(std::max(gif->SHeight, 0));
    if (canvas_w == 0 || canvas_h == 0) {
      // A 20-wide frame at left 5 gives a canvas 25 wide, so the offset still fits.
      canvas_w = std::uint64_t(frame.Left) + std::uint64_t(frame.Width);
      canvas_h = std::uint64_t(frame.Top) + std::uint64_t(frame.Height);
    }
    if (!fits_limits(canvas_w, canvas_h, limits))
      return std::unexpected(std::string("gif: picture too large"));

    Picture picture;
    picture.width = static_cast<std::uint32_t>(canvas_w);
    picture.height = static_cast<std::uint32_t>(canvas_h);
    // Zero fill makes every pixel the frame does not paint fully transparent.
    picture.rgba.assign(std::size_t{picture.width} * picture.height * 4, 0);
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));

    auto put_row = [&](int y) {
      const std::uint64_t cy = std::uint64_t(frame.Top) + std::uint64_t(y);
      // Parts of the frame beyond the canvas are cropped, but the row has already been decoded,
      // which keeps the stream in step.
      if (cy >= canvas_h) return;
      for (int x = 0; x < frame.Width; ++x) {
        const std::uint64_t cx = std::uint64_t(frame.Left) + std::uint64_t(x);
        if (cx >= canvas_w) break;
        const int index = line[static_cast<std::size_t>(x)];
        // Transparent pixels and indexes past the colour table keep the canvas's zeros.
        if (index == transparent || index >= colors->ColorCount) continue;
        const GifColorType& c = colors->Colors[index];
        std::uint8_t* p = picture.rgba.data() + (cy * canvas_w + cx) * 4;
        p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue, p[3] = 255;
      }
    };
    auto read_row = [&](int y) {
      if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return false;
      put_row(y);
      return true;
    };
    if (frame.Interlace) {
      // Interlaced rows arrive in four passes. For height 10 these are 0, 8; then 4; then 2, 6;
      // then 1, 3, 5, 7, 9, so each row is read exactly once.
      static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (int y = kStart[pass]; y < frame.Height; y += kStep[pass]) {
          if (!read_row(y)) return gif_error(gif->Error);
        }
      }
    } else {
      for (int y = 0; y < frame.Height; ++y) {
        if (!read_row(y)) return gif_error(gif->Error);
      }
    }
    return picture;
  }
}

}  // namespace images
