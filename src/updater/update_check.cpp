/*
 * Asks the service for its manifest and, when that offers a newer build, downloads and verifies
 * the program file. check_for_update goes through CheckGate, so callers that overlap share one run
 * of check_and_download_update. Both the manifest and the program come through fetch, which hands
 * the body to a sink; the sink keeps its own error, so that has to be looked at besides fetch's
 * result. A download grows under a ".part" name and gets its ".new" name only after size and
 * digest match.
 */
#include "updater/update_check.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "platform/user_folders.hpp"
#include "service/base_url.hpp"
#include "service/utf8_text.hpp"
#include "updater/file_digest.hpp"
#include "updater/manifest.hpp"

namespace updater {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadChunk = 65'536;
// One byte more than the largest allowed download, so an over-long one fails the size check.
constexpr std::uint64_t kMaxReadBytes = kMaxUpdateSize + 1;
// The manifest is a few hundred bytes; this only keeps a runaway answer out of memory.
constexpr std::size_t kMaxManifestBytes = 10 * 1024 * 1024;
constexpr const char* kNotText = "error decoding response body: stream did not contain valid UTF-8";

std::string errno_text(int err) {
  return std::system_category().message(err);
}

// Where the body of a GET goes, chunk by chunk; returning false ends the transfer without
// an error of the transfer itself (the sink keeps its own).
using BodySink = std::function<bool(const char* data, std::size_t size)>;

// stopped tells the sink's own refusal from other write errors, since curl reports both as
// CURLE_WRITE_ERROR.
struct Transfer {
  BodySink sink;
  bool stopped = false;
};

// curl is C code, so no exception may pass through it; one is turned into a failed transfer with
// stopped still false.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) try {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (!t->sink(data, n)) {
    t->stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
} catch (...) {
  return CURL_WRITEFUNC_ERROR;
}

// A GET with the update's time-outs and the HTTP client's defaults otherwise: no cookie and no
// header of the program's own. A status of 400 or more is a failure. An error text is the
// client's description.
std::expected<void, std::string> fetch(const UpdateSettings& settings, const std::string& url,
                                       const BodySink& sink) {
  static std::once_flag global_init;
  // curl's global set-up has to come before the handles are made; call_once holds concurrent first
  // callers back until it has finished.
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return std::unexpected(std::string("could not create an HTTP handle"));
  Transfer transfer{sink};
  char error_buffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  // Keeps curl from using signals for time-outs, which does not go together with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl/" LIBCURL_VERSION);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
  // A read time-out: less than one byte a second over the whole period ends the transfer.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // curl counts whole seconds here and takes 0 as no limit: 1500 ms gives 1, and 300 ms, which
  // divides to 0, is raised to 1.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                   std::max(1L, static_cast<long>(settings.read_timeout.count() / 1000)));
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(kReadChunk));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  // A stop asked for by the sink counts as success here; the caller finds the reason in its own
  // variables.
  if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && transfer.stopped)) return {};
  return std::unexpected(std::string(error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(rc)));
}

// The running program's permission bits for the downloaded file, so it can be started; plain
// rwxr-xr-x when the program cannot be looked at.
mode_t program_mode(const fs::path& program) {
  struct stat st {};
  if (::stat(program.c_str(), &st) == 0) return st.st_mode & 0777;
  return 0755;
}

// Makes the rename itself last through a crash, as a file's own fsync need not cover its folder
// entry. Failure is ignored because the file is already in place.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string mismatch(std::uint64_t received, std::uint64_t size, const std::string& digest) {
  return fmt::format("download didn't match (size {}/{}, sha {})", received, size, digest);
}

// The download into the partial file: created once the answer starts, written in the reads
// as they come, with a running digest. A read or write error leaves the partial file.
UpdateCheckResult download(const UpdateSettings& settings, const Manifest& m, const fs::path& part,
                           const fs::path& fresh) {
  int fd = -1;
  std::optional<std::string> file_error;
  std::uint64_t received = 0;
  Sha256 sha;
  auto open_part = [&] {
    fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) file_error = errno_text(errno);
    return fd >= 0;
  };
  auto sink = [&](const char* data, std::size_t n) {
    if (fd < 0 && !open_part()) return false;
    // received never passes kMaxReadBytes, so the subtraction can't wrap. At 209,715,201 bytes the
    // sink stops, and that count can't equal a size manifest_is_sane let through.
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, kMaxReadBytes - received));
    sha.add(data, take);
    for (std::size_t done = 0; done < take;) {
      const ssize_t w = ::write(fd, data + done, take - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        file_error = errno_text(w < 0 ? errno : EIO);
        return false;
      }
      done += static_cast<std::size_t>(w);
    }
    received += take;
    return received < kMaxReadBytes;
  };
  auto fetched = fetch(settings, settings.base_url + m.url, sink);
  auto close_part = [&]() -> std::optional<std::string> {
    if (fd < 0) return std::nullopt;
    std::optional<std::string> error;
    // The file is created as 0600 and gets the program's bits when it is closed; fsync comes after
    // fchmod so that content and mode reach the disk before the rename.
    if (::fchmod(fd, program_mode(settings.program)) != 0 || ::fsync(fd) != 0) error = errno_text(errno);
    if (::close(fd) != 0 && !error) error = errno_text(errno);
    fd = -1;
    return error;
  };
  // Asked before fetched, because a sink that stops on a file error makes fetch report success.
  if (file_error) {
    close_part();
    return Failed{*file_error};
  }
  if (!fetched) {
    close_part();
    return Failed{fmt::format("download failed: {}", fetched.error())};
  }
  if (fd < 0 && !open_part()) return Failed{*file_error};  // an empty answer
  if (auto error = close_part()) return Failed{*error};

  std::error_code ignored;
  const std::string digest = sha.finish_hex();
  if (received != m.size || digest != m.sha256) {
    fs::remove(part, ignored);
    return Failed{mismatch(received, m.size, digest)};
  }
  // The stream matched; the file must too, or another writer got into it.
  const auto on_disk = file_sha256_hex(part);
  const auto disk_size = fs::file_size(part, ignored);
  if (!on_disk || *on_disk != m.sha256 || ignored || disk_size != m.size) {
    fs::remove(part, ignored);
    return Failed{mismatch(ignored ? 0 : disk_size, m.size, on_disk.value_or(digest))};
  }
  // Replaces an older file of that name in one step, so the ".new" name does not show a
  // half-written download.
  if (::rename(part.c_str(), fresh.c_str()) != 0) return Failed{errno_text(errno)};
  sync_folder(fresh.parent_path());
  return Ready{{m.build, fresh}};
}

}  // namespace

UpdateSettings system_update_settings(std::string running_build) {
  UpdateSettings s;
  s.base_url = svc::cached_base_url();
  s.running_build = std::move(running_build);
  s.program = platform::program_path();
  s.per_user_dir = platform::per_user_data_dir();
  return s;
}

std::optional<fs::path> update_download_folder(const fs::path& program, const fs::path& per_user_dir) {
  const fs::path folder = program.parent_path();
  if (folder.empty()) return std::nullopt;
  // Creating a file is the real test of write access: permission bits alone would miss a read-only
  // file system, for one.
  const fs::path probe = folder / kWriteProbeName;
  if (const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); fd >= 0) {
    ::close(fd);
    ::unlink(probe.c_str());
    return folder;
  }
  if (per_user_dir.empty()) return std::nullopt;
  std::error_code ec;
  fs::create_directories(per_user_dir, ec);
  if (ec || !fs::is_directory(per_user_dir, ec)) return std::nullopt;
  return per_user_dir;
}

// The name must keep the "quorb-chat-" start, the build and the ending, as
// is_other_build_update_file goes by them when leftovers are deleted.
fs::path part_file(const fs::path& folder, const std::string& build) {
  return folder / ("quorb-chat-" + build + ".part");
}

fs::path new_file(const fs::path& folder, const std::string& build) {
  return folder / ("quorb-chat-" + build + ".new");
}

UpdateCheckResult check_and_download_update(const UpdateSettings& settings) {
  std::string body;
  bool too_long = false;
  auto to_body = [&](const char* data, std::size_t n) {
    too_long = body.size() + n > kMaxManifestBytes;
    if (!too_long) body.append(data, n);
    return !too_long;
  };
  if (auto fetched = fetch(settings, settings.base_url + "/quorb-chat.json", to_body); !fetched) {
    return Failed{fmt::format("check failed: {}", fetched.error())};
  }
  // fetch reports success after the sink's stop, so the cut-off body has to be caught here before
  // it is parsed.
  if (too_long) return Failed{"bad manifest: longer than 10 MiB"};
  if (!svc::is_valid_utf8(body)) return Failed{kNotText};
  auto manifest = read_manifest(body);
  if (!manifest) return Failed{fmt::format("bad manifest: {}", manifest.error())};
  // Compared before the sanity check, so a manifest for the running build or an older one ends as
  // up to date whatever its url and size.
  if (!build_is_newer(manifest->build, settings.running_build)) return UpToDate{};
  if (!manifest_is_sane(*manifest)) return Failed{"manifest points somewhere unexpected"};

  if (settings.program.empty()) return Failed{errno_text(ENOENT)};
  const auto folder = update_download_folder(settings.program, settings.per_user_dir);
  if (!folder) return Failed{"no folder to download the update into"};
  const fs::path part = part_file(*folder, manifest->build);
  const fs::path fresh = new_file(*folder, manifest->build);

  std::error_code ec;
  // A file staged by an earlier check is reused without a download if its digest still matches;
  // otherwise the download's rename replaces it.
  if (fs::exists(fresh, ec)) {
    if (const auto digest = file_sha256_hex(fresh); digest && *digest == manifest->sha256) {
      return Ready{{manifest->build, fresh}};
    }
  }
  return download(settings, *manifest, part, fresh);
}

// The first caller runs the check; those arriving meanwhile wait for its result and return it, and
// their own check function is not called.
UpdateCheckResult CheckGate::run(const std::function<UpdateCheckResult()>& check) {
  std::unique_lock lock(mutex_);
  if (running_) {
    // The copy keeps the result reachable after the runner resets running_, and the lock is
    // released so that the runner can take it to finish.
    auto shared = *running_;
    lock.unlock();
    return shared.get();
  }
  std::promise<UpdateCheckResult> promise;
  running_ = promise.get_future().share();
  lock.unlock();
  UpdateCheckResult result = Failed{"the update check stopped"};
  try {
    result = check();
  } catch (const std::exception& e) {
    result = Failed{e.what()};
  }
  lock.lock();
  // Cleared in the same locked section that publishes the result: a caller after this starts a
  // fresh check instead of getting the old answer.
  running_.reset();
  promise.set_value(result);
  return result;
}

UpdateCheckResult check_for_update(const UpdateSettings& settings) {
  static CheckGate gate;
  return gate.run([&] { return check_and_download_update(settings); });
}

}  // namespace updater
