/*
 * Sends a file's bytes as a request body pulled piece by piece, and reads the answer as an
 * attachment. upload_attachment wraps the content in a ProgressReader and lets the HTTP agent draw
 * from it, so progress is reported on the fly from inside perform.
 */
#include "service/upload.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "service/answer_body.hpp"
#include "service/base_url.hpp"
#include "service/error_texts.hpp"
#include "service/form_urlencoded.hpp"

namespace svc {

// total_ looks at the member because the parameter has been moved from. For empty content it is 1,
// which avoids dividing by zero.
ProgressReader::ProgressReader(std::vector<std::uint8_t> bytes, Progress progress)
    : bytes_(std::move(bytes)),
      progress_(std::move(progress)),
      total_(bytes_.empty() ? 1.0f : static_cast<float>(bytes_.size())) {}

std::size_t ProgressReader::read(char* buf, std::size_t size) {
  // position_ never passes the size, so the subtraction cannot wrap.
  const std::size_t count = std::min(size, bytes_.size() - position_);
  if (count > 0) std::memcpy(buf, bytes_.data() + position_, count);
  position_ += count;
  sent_ += count;
  const float fraction = static_cast<float>(sent_) / total_;
  // With 1000 bytes read 15 at a time, 0.015 is held back and 0.03 is reported.
  if (fraction >= 1.0f || fraction - last_fraction_ >= 0.02f) {
    last_fraction_ = fraction;
    if (progress_) progress_(fraction);
  }
  return count;
}

std::expected<Attachment, std::string> upload_attachment(const ApiClient& client, const std::string& name,
                                                         std::vector<std::uint8_t> content,
                                                         ProgressReader::Progress progress) {
  if (content.size() > kMaxUploadBytes) return std::unexpected(fmt::format("{} is over 25 MB", name));

  const std::string& base = cached_base_url();
  ProgressReader reader(std::move(content), std::move(progress));
  HttpRequest request;
  request.method = "POST";
  request.url = base + "/api/upload?name=" + form_urlencode(name);
  request.headers.push_back({"Origin", base});
  if (auto token = session_token(client)) request.headers.push_back({"Cookie", "chat_session=" + *token});
  request.body_length = reader.size();
  // The reader is captured by reference, so it must stay alive until perform returns.
  request.body_reader = [&reader](char* buf, std::size_t size) { return reader.read(buf, size); };

  auto answer = client.agent->perform(request);
  if (!answer) return std::unexpected(std::string(texts::kUploadFailed));
  if (answer->status >= 400) return std::unexpected(error_text(*answer));
  auto value = read_json_body(*answer);
  if (!value) return std::unexpected(std::move(value.error()));
  auto attachment = read_attachment(*value);
  if (!attachment) return std::unexpected(std::string(texts::kUnexpectedResponse));
  return std::move(*attachment);
}

}  // namespace svc
