/*
 * Exercises attachment uploads from the reader that feeds out the bytes up to the parsed reply.
 * The reader is driven directly with small buffers, while the upload tests send through a real
 * client to the loopback server and compare what arrived with what was sent. The server object is
 * shared between tests, so its recorded requests and scripted answers are cleared by reset()
 * before each one. Size limits, progress steps and the text of each kind of failure are pinned
 * exactly.
 */
#include "service/upload.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "debug_log_file.hpp"
#include "service/error_texts.hpp"
#include "service_server.hpp"

namespace {

using loopback::ScriptedAnswer;

// The factor 31 is odd, so the bytes run through all 256 values before repeating: 7, 38, 69 and so
// on, with i = 9 giving 286, which wraps to 30. A dropped or swapped chunk therefore shows up,
// unless it is displaced by a multiple of 256.
std::vector<std::uint8_t> bytes_of(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return v;
}

// Reports must climb by at least 0.02 each, stay within (0, 1] and end with 1.0.
void expect_progress_steps(const std::vector<float>& reports) {
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(1.0f, reports.back());
  float last = 0.0f;
  for (float f : reports) {
    EXPECT_GT(f, 0.0f);
    EXPECT_LE(f, 1.0f);
    // The final 1.0 is exempt from the minimum step, since the last stretch may be shorter than
    // 0.02 and 1.0 may be reported twice.
    if (f < 1.0f) {
      EXPECT_GE(f - last, 0.02f);
    } else {
      EXPECT_GE(f, last);
    }
    last = f;
  }
}

// The sizes pick out edges: 100/1 moves 0.01 per read, so not every read may report; 1000/7 ends
// on a short read of 6 bytes; 1000/4096 has room to spare. The last case is 20 full reads and then
// 3 bytes, so its closing step is far below 0.02.
TEST(ProgressReader, HandsOutEveryByteAndReportsInSteps) {
  struct Case {
    std::size_t size, buffer;
  } cases[] = {{100, 1}, {1000, 7}, {1000, 1000}, {1000, 4096}, {65536 * 5 + 3, 16384}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.buffer));
    const auto content = bytes_of(c.size);
    std::vector<float> reports;
    svc::ProgressReader reader(content, [&](float f) { reports.push_back(f); });
    std::vector<std::uint8_t> out;
    std::vector<char> buf(c.buffer);
    // A return of 0 marks the end of the content, and that read is made too, which matters for the
    // report count below.
    while (const std::size_t n = reader.read(buf.data(), buf.size()))
      out.insert(out.end(), buf.begin(), buf.begin() + n);
    EXPECT_EQ(content, out);
    EXPECT_EQ(c.size, reader.sent());
    expect_progress_steps(reports);
    // The read that found the end reported 1.0 again.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(1.0f, reports[reports.size() - 2]);
  }
}

TEST(ProgressReader, EmptyContentReportsNothing) {
  std::vector<float> reports;
  svc::ProgressReader reader({}, [&](float f) { reports.push_back(f); });
  char buf[16];
  EXPECT_EQ(0u, reader.read(buf, sizeof buf));
  EXPECT_TRUE(reports.empty());
}

class Upload : public testing::Test {
 protected:
  void SetUp() override { server_.reset(); }
  // A reference to the one shared server, whereas client_ is built anew for each test along with
  // the fixture.
  loopback::LoopbackHttpServer& server_ = loopback::service_server();
  svc::ApiClient client_ = svc::build_client();
};

// Names are form-encoded in the query: a space becomes +, the two UTF-8 bytes of \xC3\xBC become
// %C3%BC, and even ~ is escaped as %7E. The last row has no token but follows rows that had one,
// so it also shows that setting nullopt clears the cookie.
TEST_F(Upload, SendsTheRawContentWithExactlyTheseHeaders) {
  struct Case {
    std::string name;
    std::size_t size;
    std::optional<std::string> token;
    std::string target;
  } cases[] = {
      {"notes.txt", 5, std::nullopt, "/api/upload?name=notes.txt"},
      {"my photo \xC3\xBC.png", 3000, "tok", "/api/upload?name=my+photo+%C3%BC.png"},
      {"a&b=c?d/e~f.bin", 2, "tok", "/api/upload?name=a%26b%3Dc%3Fd%2Fe%7Ef.bin"},
      {"empty.txt", 0, "tok", "/api/upload?name=empty.txt"},
      {"big.bin", 2 * 1024 * 1024, std::nullopt, "/api/upload?name=big.bin"},  // libcurl would add Expect
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests pile up in the server, so without this the count of one below would fail from the
    // second row on.
    server_.reset();
    server_.answer_always(ScriptedAnswer::json(200, R"({"id":"a1"})"));
    svc::set_session_token(client_, c.token);
    const auto content = bytes_of(c.size);
    ASSERT_TRUE(svc::upload_attachment(client_, c.name, content).has_value());
    const auto reqs = server_.requests();
    ASSERT_EQ(1u, reqs.size());
    const auto& r = reqs[0];
    EXPECT_EQ("POST", r.method);
    EXPECT_EQ(c.target, r.target);
    EXPECT_EQ(server_.base(), r.header("Origin"));
    EXPECT_EQ(c.token ? std::optional("chat_session=" + *c.token) : std::nullopt, r.header("Cookie"));
    EXPECT_EQ(std::to_string(c.size), r.header("Content-Length"));
    EXPECT_EQ(std::nullopt, r.header("Content-Type"));
    EXPECT_EQ(std::nullopt, r.header("Expect"));
    EXPECT_EQ(std::nullopt, r.header("Transfer-Encoding"));
    EXPECT_EQ(std::string(content.begin(), content.end()), r.body);
  }
}

// The limit is 25 * 1024 * 1024 = 26214400 bytes. That size is sent whole, and one byte more is
// refused before any request goes out.
TEST_F(Upload, SizeLimitIsTwentyFiveMebibytesInclusive) {
  server_.answer_always(ScriptedAnswer::json(200, R"({"id":"big"})"));
  const auto at_limit =
      svc::upload_attachment(client_, "limit.bin", std::vector<std::uint8_t>(svc::kMaxUploadBytes));
  ASSERT_TRUE(at_limit.has_value()) << at_limit.error();
  ASSERT_EQ(1u, server_.requests().size());
  EXPECT_EQ("26214400", server_.requests()[0].header("Content-Length"));

  server_.reset();
  const auto over =
      svc::upload_attachment(client_, "over.bin", std::vector<std::uint8_t>(svc::kMaxUploadBytes + 1));
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ("over.bin is over 25 MB", over.error());
  EXPECT_TRUE(server_.requests().empty());
}

// No answer is scripted here, so the upload relies on what the server replies with after reset().
// Empty content succeeds as well, but without a single progress report.
TEST_F(Upload, ProgressClimbsToOneWhileTheBytesGoOut) {
  std::vector<float> reports;
  const auto result = svc::upload_attachment(client_, "f.bin", bytes_of(3 * 1024 * 1024 + 17),
                                             [&](float f) { reports.push_back(f); });
  ASSERT_TRUE(result.has_value()) << result.error();
  expect_progress_steps(reports);
  EXPECT_GE(reports.size(), 10u);

  reports.clear();
  ASSERT_TRUE(
      svc::upload_attachment(client_, "empty", {}, [&](float f) { reports.push_back(f); }).has_value());
  EXPECT_TRUE(reports.empty());
}

// Fields absent from the reply stay empty, even the name: the 201 row yields "" although the file
// was sent as p.png. An id of the wrong type is an error, while a missing one is not. A refusal
// shows the server's own error text, with a general text when the body is empty.
TEST_F(Upload, AnswersBecomeAnAttachmentOrAnError) {
  struct Case {
    int status;
    std::string body;
    std::optional<svc::Attachment> attachment;
    std::string error;
  } cases[] = {
      {200, R"({"id":"a1","mime":"image/png","name":"p.png","size":3,"url":"/f/a1"})",
       svc::Attachment{"a1", "image/png", "p.png", 3, "/f/a1"}, ""},
      {201, R"({"id":"a2"})", svc::Attachment{"a2", "", "", 0, ""}, ""},
      {200, "{}", svc::Attachment{}, ""},
      {200, R"("a string")", std::nullopt, svc::texts::kUnexpectedResponse},
      {200, R"({"id":42})", std::nullopt, svc::texts::kUnexpectedResponse},
      {200, "uploaded!", std::nullopt, svc::texts::kBadResponse},
      {413, R"({"error":"file too large"})", std::nullopt, "file too large"},
      {500, "", std::nullopt, svc::texts::kSomethingWentWrong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server_.answer_always(ScriptedAnswer::json(c.status, c.body));
    const auto result = svc::upload_attachment(client_, "p.png", bytes_of(3));
    if (c.attachment) {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(*c.attachment, *result);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(c.error, result.error());
    }
  }
}

TEST_F(Upload, NoAnswerIsUploadFailedWithoutALogLine) {
  svc::AgentSettings quick;
  // The stalled answer is held back for 2000 ms, ten times this limit, so the client gives up
  // first.
  quick.overall_timeout = std::chrono::milliseconds(200);
  client_ = svc::build_client(quick);
  loopback::DebugLogFile log;
  struct Case {
    const char* name;
    ScriptedAnswer served;
  } cases[] = {
      {"stalls",
       [] {
         auto a = ScriptedAnswer::json(200, R"({"id":"x"})");
         a.delay = std::chrono::milliseconds(2000);
         return a;
       }()},
      {"cut short",
       [] {
         auto a = ScriptedAnswer::json(200, R"({"id":"x"})");
         a.cut_after = 3;
         return a;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.answer_always(c.served);
    const auto result = svc::upload_attachment(client_, "f", bytes_of(10));
    ASSERT_FALSE(result.has_value());
    // The escapes are the UTF-8 bytes of an em dash. The space after \x94 ends the escape, which
    // would otherwise swallow following hex digits.
    EXPECT_EQ("upload failed \xE2\x80\x94 check your connection", result.error());
  }
  EXPECT_EQ("", log.text());
}

}  // namespace
