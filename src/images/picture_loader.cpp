/*
 * Takes a picture from a local file or HTTP to decoded RGBA, and makes square PNGs of local files.
 * load_picture chooses the route by the "file:" prefix: a local file is decoded by its extension,
 * a download by its first bytes, and both end in fit_picture. The first step that fails ends the
 * chain with its error.
 */
#include "images/picture_loader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "images/picture_decode.hpp"
#include "images/picture_resize.hpp"
#include "images/png_encoder.hpp"

namespace images {
namespace {

constexpr std::uint32_t kSquareSide = 256;

// Closes the descriptor on each way out of read_file. It must not be copied, as both copies would
// close the same descriptor.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::string& path, std::size_t cap) {
  // Non-blocking open so a FIFO under a picture's name cannot hang the loader; only regular
  // files are read.
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) return std::unexpected(std::string("can't open the file"));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
    return std::unexpected(std::string("not a file"));
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > cap) {
    return std::unexpected(std::string("file too large"));
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  // read may deliver less than asked, so it is repeated up to the size fstat gave. A file that
  // shrinks meanwhile ends the loop at 0 and the unread tail is dropped below; one that grows is
  // read only to the measured size, so the cap still holds.
  while (done < bytes.size()) {
    const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(std::string("can't read the file"));
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace

PictureResult read_picture_file(std::string_view path, const LoadOptions& options) {
  const auto format = picture_format_from_path(path);
  if (!format) return std::unexpected(std::string("unknown picture type"));
  auto bytes = read_file(std::string(path), options.max_file_bytes);
  if (!bytes) return std::unexpected(bytes.error());
  return decode_picture(*bytes, *format, options.limits);
}

PictureResult load_picture(std::string_view source, std::uint32_t size, std::string_view base_url,
                           const LoadOptions& options) {
  PictureResult decoded;
  if (source.starts_with("file:")) {
    decoded = read_picture_file(source.substr(5), options);
  } else {
    auto address = picture_address(source, base_url);
    if (!address) return std::unexpected(address.error());
    auto bytes = fetch_picture_bytes(*address, options.fetch);
    if (!bytes) return std::unexpected(bytes.error());
    decoded = decode_picture(*bytes, options.limits);
  }
  if (!decoded) return decoded;
  return fit_picture(std::move(*decoded), size);
}

std::expected<std::vector<std::uint8_t>, std::string> square_picture_png(std::string_view path) {
  auto picture = read_picture_file(path);
  if (!picture) return std::unexpected(std::string("couldn't read that picture"));
  // A 300 × 201 picture gives side 201 and a left edge of 99 / 2 = 49, leaving the odd pixel on
  // the right. Squares smaller than 256 are enlarged.
  const std::uint32_t side = std::min(picture->width, picture->height);
  const Picture square =
      crop(*picture, (picture->width - side) / 2, (picture->height - side) / 2, PixelSize{side, side});
  return encode_png(resize_lanczos3(square, PixelSize{kSquareSide, kSquareSide}));
}

}  // namespace images
