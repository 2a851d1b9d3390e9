/*
 * Finds the file for a key, then reads it whole or replaces it whole. Nothing is cached: the
 * environment is consulted on each call, so a changed variable takes effect at the next read or
 * write. Reading passes the bytes through a strict UTF-8 check while trimming, and any failure
 * becomes "no value". Writing makes the folder first, fills a temporary file beside the target,
 * and only then renames it over the old one.
 */
#include "app/settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "unicode/utf8.hpp"

namespace app {

namespace {

namespace fs = std::filesystem;

// Part of every settings path: with another name, settings already stored would no longer be
// found.
constexpr std::string_view kFolderName = "QUORB Chat";

// A variable that is unset or empty names no folder (an empty one would mean the working
// directory).
const char* env_value(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : nullptr;
}

// The first usable variable wins. With XDG_CONFIG_HOME=conf and HOME=/home/a, the relative value
// is passed over and the result is /home/a/.config.
std::optional<fs::path> base_folder() {
  if (const char* appdata = env_value("APPDATA")) return fs::path(appdata);
  // The XDG rules ignore a relative XDG_CONFIG_HOME.
  if (const char* xdg = env_value("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') return fs::path(xdg);
  if (const char* home = env_value("HOME")) return fs::path(home) / ".config";
  return std::nullopt;
}

// One code point decoded from strict UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF); nullopt on a malformed sequence.
struct Decoded {
  char32_t cp;
  std::size_t length;
};

// Needs at < s.size(), as the first byte is read unchecked. For E2 82 AC the lead byte leaves 2,
// the next makes 0x82 and the last 0x20AC, with length 3.
std::optional<Decoded> decode_utf8(std::string_view s, std::size_t at) {
  const auto b0 = static_cast<unsigned char>(s[at]);
  if (b0 < 0x80) return Decoded{b0, 1};
  std::size_t length;
  char32_t cp;
  // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and is refused
  // as overlong.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (s.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[at + i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Decoded{cp, length};
}

// Trims white space at both ends; nullopt when the text is not valid UTF-8.
std::optional<std::string> trimmed_utf8(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool seen_content = false;
  for (std::size_t at = 0; at < text.size();) {
    const auto d = decode_utf8(text, at);
    if (!d) return std::nullopt;
    if (!utf8::is_white_space(d->cp)) {
      if (!seen_content) begin = at;
      seen_content = true;
      // Moves past each non-blank character, so inner spaces stay: " a b " gives begin 1 and end
      // 4, hence "a b".
      end = at + d->length;
    }
    at += d->length;
  }
  if (!seen_content) return std::string();
  return std::string(text.substr(begin, end - begin));
}

// Plain reads: a stream would throw when the path names a folder.
std::optional<std::string> read_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A folder can be opened read-only, but reading it fails and ends up here.
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

// One write may take only part of the data, so the written prefix is dropped and the rest tried
// again. A result of 0 counts as failure, or the loop might never end.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Syncing the folder makes the rename itself last through a power loss. It is best effort, since
// the new file is already in place.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The session token lives here, so the folder and files are the owner's alone.
bool ensure_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder.parent_path(), ec);
  // Mode 0700 applies only to a folder made here; an existing one keeps its mode. EEXIST is also
  // reported for a plain file, hence the check below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return fs::is_directory(folder, ec);
}

void replace_file(const fs::path& target, std::string_view content) {
  // The temporary file sits in the target's folder because a rename is atomic only within one file
  // system. mkostemp fills in the six X's and creates the file for its owner alone.
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return;
  // Data must reach the disk before the rename, or a crash could leave the new name on incomplete
  // content.
  const bool written = write_all(fd, content) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return;
  }
  sync_folder(target.parent_path());
}

}  // namespace

std::optional<fs::path> settings_folder() {
  auto base = base_folder();
  if (!base) return std::nullopt;
  return *base / kFolderName;
}

std::optional<fs::path> config_path(std::string_view key) {
  auto folder = settings_folder();
  if (!folder) return std::nullopt;
  // Being set is enough here: even an empty QUORB_SERVER selects the test session.
  const bool test_session = key == "session" && std::getenv("QUORB_SERVER") != nullptr;
  return *folder / (test_session ? std::string_view("session-test") : key);
}

std::optional<std::string> read_setting(std::string_view key) {
  const auto path = config_path(key);
  if (!path) return std::nullopt;
  auto content = read_file(*path);
  if (!content) return std::nullopt;
  auto text = trimmed_utf8(*content);
  if (!text || text->empty()) return std::nullopt;
  return text;
}

void write_setting(std::string_view key, std::optional<std::string_view> value) {
  const auto path = config_path(key);
  if (!path) return;
  // No value deletes the file, while an empty value writes an empty one; read_setting reports none
  // for both.
  if (!value) {
    std::error_code ec;
    fs::remove(*path, ec);
    return;
  }
  if (!ensure_folder(path->parent_path())) return;
  replace_file(*path, *value);
}

}  // namespace app
