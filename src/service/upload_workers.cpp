/*
 * Runs file and picture uploads as worker jobs. A file is read from disk up to a cap and sent with
 * progress events, ending in UploadFinished; a picture is first turned into PNG bytes and sent
 * without progress, ending in PictureUploaded. Errors travel inside that last event as an
 * unexpected value, next to the upload_id or the target and group_id the caller gave, so the
 * receiver can match the outcome to its request.
 */
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <expected>
#include <system_error>
#include <utility>
#include <vector>

#include "images/picture_loader.hpp"
#include "service/unique_fd.hpp"
#include "service/upload.hpp"
#include "service/workers.hpp"

namespace svc {

namespace {

// The file's bytes, but never more than one byte past the upload limit: that is enough for
// the upload to refuse it by size, and a huge file is not pulled into memory for nothing.
std::expected<std::vector<std::uint8_t>, std::string> read_upload_file(const std::filesystem::path& path,
                                                                       const std::string& name) {
  // Takes the error number by value, so errno is read before the formatting can change it.
  auto failure = [&name](int error) {
    return std::unexpected(fmt::format("couldn't read {}: {}", name, std::generic_category().message(error)));
  };
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return failure(errno);
  constexpr std::size_t kCap = kMaxUploadBytes + 1;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[64 * 1024];
  while (bytes.size() < kCap) {
    // The request shrinks near the cap: with 100 bytes to go, at most 100 are asked for, so the
    // vector never exceeds kCap.
    const ssize_t got = ::read(fd.get(), buf, std::min(sizeof buf, kCap - bytes.size()));
    if (got < 0) {
      // A signal interrupted the call before any data came, so the read is simply repeated.
      if (errno == EINTR) continue;
      return failure(errno);
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buf, buf + got);
  }
  return bytes;
}

}  // namespace

bool upload_file_thread(WorkerContext context, std::filesystem::path path, std::string name,
                        std::uint64_t upload_id) {
  // The progress callback posts through copies of its own of the sender and the repaint request.
  WorkerContext progress_context = context;
  // The copy for progress has to be made before this move empties context.
  return run_worker(
      std::move(context),
      [path = std::move(path), name = std::move(name), upload_id,
       progress_context = std::move(progress_context)](const ApiClient& client) -> std::optional<AppEvent> {
        auto content = read_upload_file(path, name);
        if (!content) return AppEvent::UploadFinished{upload_id, std::unexpected(std::move(content.error()))};
        // Refers to the closure's progress_context, which outlives the upload call that uses the
        // callback.
        auto progress = [&progress_context, upload_id](float fraction) {
          post_event(progress_context, AppEvent::UploadProgress{upload_id, fraction});
        };
        // The upload's result goes in whole, so success and failure share this one event.
        return AppEvent::UploadFinished{upload_id,
                                        upload_attachment(client, name, std::move(*content), progress)};
      });
}

bool upload_picture_thread(WorkerContext context, PictureTarget target, std::int64_t group_id,
                           std::filesystem::path path) {
  return run_worker(
      std::move(context),
      [target, group_id, path = std::move(path)](const ApiClient& client) -> std::optional<AppEvent> {
        auto png = images::square_picture_png(path.native());
        if (!png) return AppEvent::PictureUploaded{std::unexpected(std::move(png.error())), target, group_id};
        auto attachment = upload_attachment(client, "picture.png", std::move(*png));
        if (!attachment)
          return AppEvent::PictureUploaded{std::unexpected(std::move(attachment.error())), target, group_id};
        return AppEvent::PictureUploaded{std::move(attachment->id), target, group_id};
      });
}

}  // namespace svc
