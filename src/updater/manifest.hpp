#pragma once

// The update manifest the service publishes at "/quorb-chat.json", how it is read, and the
// rules that decide whether an offered build is newer and safe to fetch.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace updater {

struct Manifest {
  std::string build;
  std::string url;     // path below the service's base address
  std::string sha256;  // lowercase hexadecimal
  std::uint64_t size = 0;

  bool operator==(const Manifest&) const = default;
};

inline constexpr std::uint64_t kMaxUpdateSize = 209'715'200;  // 200 MiB

// A JSON object with the four keys (others ignored, each at most once) or an array of the four
// values in the order build, url, sha256, size. Errors are the reader's own texts.
std::expected<Manifest, std::string> read_manifest(std::string_view text);

// Byte-wise: the first differing byte decides, a prefix sorts first.
bool build_is_newer(std::string_view offered, std::string_view running);

// The build may be used in a file name, the url is a path on the service itself, and the size
// lies within the limits.
bool manifest_is_sane(const Manifest& manifest);

}  // namespace updater
