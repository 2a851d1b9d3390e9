// Feeds arbitrary bytes to what reads a service answer: the body as UTF-8 text and JSON, the
// error text, and set-cookie values (the input's lines). Checks the properties callers rely on.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "service/answer_body.hpp"
#include "service/json_text.hpp"
#include "service/session_cookie.hpp"
#include "service/utf8_text.hpp"

namespace {

// Aborting makes the fuzzer keep the input as a crash, and the stderr line tells which property
// broke.
void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "violated: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string text = svc::utf8_lossy(bytes);
  require(svc::is_valid_utf8(text), "lossy text is valid UTF-8");
  // Text already repaired must need no second repair, so a repeated pass cannot change it.
  require(svc::utf8_lossy(text) == text, "lossy text is stable");
  if (svc::is_valid_utf8(bytes)) require(text == bytes, "valid UTF-8 passes unchanged");

  svc::HttpAnswer answer;
  answer.status = 200;
  answer.body = std::string(bytes);
  // The round trip compares compact forms, not the input, since spacing in the body is lost on
  // parsing.
  if (auto value = svc::read_json_body(answer)) {
    const std::string compact = svc::compact_json(*value);
    const auto again = svc::parse_json_text(compact);
    // This has to come before the dereference of again below.
    require(again.has_value(), "compact JSON parses again");
    require(svc::compact_json(*again) == compact, "compact JSON is stable");
  }
  answer.status = 400;
  (void)svc::error_text(answer);

  std::size_t start = 0;
  // With <=, empty input still gives one empty header, and "a\n" gives "a" and then "" at start 2.
  while (start <= bytes.size()) {
    // Without a further newline, find gives npos; the minimum turns it into the size, so start
    // becomes size + 1 and the loop ends.
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    answer.headers.push_back({"Set-Cookie", std::string(bytes.substr(start, end - start))});
    start = end + 1;
  }
  if (const auto token = svc::session_cookie_in(answer)) {
    require(!token->empty() && token->find(';') == std::string::npos, "token is one non-empty cookie value");
  }
  return 0;
}
