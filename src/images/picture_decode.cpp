/*
 * Tells which of four picture formats a file holds, from its leading bytes or its name, and hands
 * the bytes to that format's decoder. The decode_picture overload without a format sniffs the
 * content and passes its finding on; the other takes the format as given and does not compare it
 * with the bytes. An unknown format and a failed decode both come back as an error string.
 */
#include "images/picture_decode.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace images {

std::optional<PictureFormat> sniff_picture_format(Bytes bytes) {
  auto starts = [&](std::string_view magic, std::size_t at = 0) {
    // The length test comes first, so short or empty input fails to match instead of being read
    // past its end.
    return bytes.size() >= at + magic.size() &&
           std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n")) return PictureFormat::Png;
  if (starts("\xFF\xD8\xFF")) return PictureFormat::Jpeg;
  if (starts("GIF87a") || starts("GIF89a")) return PictureFormat::Gif;
  // Other kinds of file, such as WAV, also start with RIFF, so the tag after the four-byte chunk
  // size must match too.
  if (starts("RIFF") && starts("WEBP", 8)) return PictureFormat::Webp;
  return std::nullopt;
}

std::optional<PictureFormat> picture_format_from_path(std::string_view path) {
  // The folders are cut off before the dot is looked for: "a.png/photo" has no extension.
  const auto name_start = path.find_last_of("/\\");
  const std::string_view name = name_start == std::string_view::npos ? path : path.substr(name_start + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  if (ext == "png") return PictureFormat::Png;
  if (ext == "jpg" || ext == "jpeg") return PictureFormat::Jpeg;
  if (ext == "gif") return PictureFormat::Gif;
  if (ext == "webp") return PictureFormat::Webp;
  return std::nullopt;
}

PictureResult decode_picture(Bytes bytes, PictureFormat format, const DecodeLimits& limits) {
  switch (format) {
    case PictureFormat::Png: return decode_png(bytes, limits);
    case PictureFormat::Jpeg: return decode_jpeg(bytes, limits);
    case PictureFormat::Gif: return decode_gif(bytes, limits);
    case PictureFormat::Webp: return decode_webp(bytes, limits);
  }
  return std::unexpected(std::string("unknown picture format"));
}

PictureResult decode_picture(Bytes bytes, const DecodeLimits& limits) {
  const auto format = sniff_picture_format(bytes);
  if (!format) return std::unexpected(std::string("not a picture"));
  return decode_picture(bytes, *format, limits);
}

}  // namespace images
