/*
 * Encodes a picture with libpng into a ".tmp" file beside the target, then renames it over the
 * target, so the final path does not receive a half-written PNG. Failures come back as text in the
 * result, including libpng's own, which arrive by longjmp. The stream has to be closed before the
 * rename, because closing flushes the last buffered bytes.
 */
#include "png_file.hpp"

#include <png.h>

#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

namespace screens {

std::expected<void, std::string> write_png(const std::filesystem::path& path, const tk::ColorImage& image) {
  if (!image.is_valid() || image.width == 0 || image.height == 0)
    return std::unexpected("the picture is empty");
  const std::filesystem::path tmp = path.string() + ".tmp";
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(tmp.c_str(), "wb"), &std::fclose);
  if (!file) return std::unexpected("cannot write " + tmp.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return std::unexpected("libpng could not start");
  }
  std::vector<png_bytep> rows(image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // At width 400, row 2 starts at byte 2 * 400 * 4 = 3200. The cast only satisfies libpng's
    // signature; writing does not change the pixels.
    rows[y] = const_cast<png_bytep>(image.rgba.data() + std::size_t(y) * image.width * 4);
  }
  // Errors in the libpng calls below jump back here, so rows and file are built beforehand.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    file.reset();
    std::filesystem::remove(tmp);
    return std::unexpected("libpng failed writing " + tmp.string());
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Releasing first keeps the deleter from closing the stream again.
  if (std::fclose(file.release()) != 0) {
    std::filesystem::remove(tmp);
    return std::unexpected("cannot finish " + tmp.string());
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp);
    return std::unexpected("cannot move the picture to " + path.string() + ": " + ec.message());
  }
  return {};
}

}  // namespace screens
