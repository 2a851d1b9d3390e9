#pragma once

// Uploading a file to the service, with the size limit and progress reports.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "service/api_client.hpp"
#include "service/records.hpp"

namespace svc {

// The largest upload accepted (25 MiB); one byte more is refused before any request.
inline constexpr std::size_t kMaxUploadBytes = 26'214'400;

// The body of an upload as the HTTP client reads it, reporting the fraction sent so far
// whenever it grew by at least 0.02 since the last report, or reached 1.0.
class ProgressReader {
 public:
  using Progress = std::function<void(float fraction)>;

  ProgressReader(std::vector<std::uint8_t> bytes, Progress progress);

  // Copies the next bytes into buf; 0 at the end of the content.
  std::size_t read(char* buf, std::size_t size);

  std::size_t size() const { return bytes_.size(); }
  std::uint64_t sent() const { return sent_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
  Progress progress_;
  std::uint64_t sent_ = 0;
  float last_fraction_ = 0.0f;
  float total_;
};

// Sends a file's content raw to "/api/upload?name=<form-encoded name>" and reads the answer
// as an Attachment. Without a progress callback (pictures) nothing is reported.
std::expected<Attachment, std::string> upload_attachment(const ApiClient& client, const std::string& name,
                                                         std::vector<std::uint8_t> content,
                                                         ProgressReader::Progress progress = {});

}  // namespace svc
