/*
 * Runs the file and picture upload workers against real files in a temporary directory and checks
 * the events they post. The harness runs each worker to its end inside run(), so events, repaints
 * and requests can be compared straight afterwards. Files go out as they are with progress events,
 * while pictures are decoded, resized and sent as PNG with a single closing event. Problems found
 * locally, such as an unreadable or oversized file, must show up as an error event with no request
 * made.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "images/picture_decode.hpp"
#include "images/png_encoder.hpp"
#include "service/error_texts.hpp"
#include "service/upload.hpp"
#include "worker_harness.hpp"

namespace {

using namespace worker_test;
namespace fs = std::filesystem;
using svc::PictureTarget;
using svc::WorkerContext;

class UploadWorkers : public WorkerHarness {
 protected:
  void SetUp() override {
    WorkerHarness::SetUp();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer ending in exactly those
    // characters.
    std::string pattern = (fs::path(testing::TempDir()) / "upload-workers-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    dir_ = pattern;
  }
  void TearDown() override {
    // The error is dropped so that a failed cleanup still lets the harness put the worker runner
    // back.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    WorkerHarness::TearDown();
  }

  fs::path write_file(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the path is handed out.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A file of that size without writing its bytes (holes read as zeros).
  fs::path sparse_file(const std::string& name, off_t size) {
    const fs::path path = dir_ / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    // Growing an empty file this way sets its length without storing data, which makes even the 8
    // GiB case cheap.
    EXPECT_EQ(0, ::ftruncate(fd, size));
    ::close(fd);
    return path;
  }
  fs::path picture_file(const std::string& name, std::uint32_t w, std::uint32_t h) {
    // Four bytes per pixel, so 300 by 200 needs 240000. Starting the product with size_t keeps it
    // from being worked out in 32 bits.
    images::Picture p{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0x80)};
    auto png = images::encode_png(p);
    EXPECT_TRUE(png.has_value());
    return write_file(name, std::string(png->begin(), png->end()));
  }

  fs::path dir_;
};

const std::string kAttachment =
    R"({"id":"f1","mime":"text/plain","name":"notes.txt","size":5,"url":"/u/f1"})";

// The file on disk is notes.txt but the worker is given "my notes.txt", and it is the given name
// that must reach the server.
TEST_F(UploadWorkers, FileUploadReportsProgressThenFinishes) {
  const fs::path path = write_file("notes.txt", "hello");
  const Outcome out = run(always(ok(kAttachment)), [&](WorkerContext c) {
    return svc::upload_file_thread(std::move(c), path, "my notes.txt", 41);
  });
  EXPECT_EQ(std::vector<std::string>{"POST /api/upload?name=my+notes.txt hello"}, out.requests);
  ASSERT_GE(out.events.size(), 2u);
  EXPECT_EQ("UploadFinished upload=41 attachment=f1", out.events.back());
  // The five bytes fit in one read, so progress can only be 1.00, though it may be reported more
  // than once. The count is left open and just the last event is fixed.
  for (std::size_t i = 0; i + 1 < out.events.size(); ++i)
    EXPECT_EQ("UploadProgress upload=41 1.00", out.events[i]);
  EXPECT_EQ(static_cast<int>(out.events.size()), out.repaints);
}

TEST_F(UploadWorkers, FileUploadFailures) {
  const std::string over = "UploadFinished upload=2 error=big.bin is over 25 MB";
  // Hides the harness's own Case inside this test. The file member is a function so that each file
  // is made when its row runs.
  struct Case {
    const char* name;
    // Error texts name big.bin, the name passed to the worker, and not the path, which differs in
    // each row.
    std::function<fs::path()> file;
    Handler answer;
    std::size_t requests;
    std::string last_event;
  } cases[] = {
      {"missing file", [&] { return dir_ / "nope.txt"; }, always(ok(kAttachment)), 0,
       "UploadFinished upload=2 error=couldn't read big.bin: No such file or directory"},
      {"a folder", [&] { return dir_; }, always(ok(kAttachment)), 0,
       "UploadFinished upload=2 error=couldn't read big.bin: Is a directory"},
      {"one byte over the limit", [&] { return sparse_file("a", svc::kMaxUploadBytes + 1); },
       always(ok(kAttachment)), 0, over},
      // Refused by size without pulling the whole file into memory.
      {"far over the limit", [&] { return sparse_file("b", off_t{8} << 30); }, always(ok(kAttachment)), 0,
       over},
      {"refused", [&] { return write_file("c", "x"); },
       always(fail(413, R"({"error":"not that kind of file"})")), 1,
       "UploadFinished upload=2 error=not that kind of file"},
      {"not an attachment", [&] { return write_file("d", "x"); }, always(ok(R"("f1")")), 1,
       "UploadFinished upload=2 error=unexpected response from the server"},
      {"no answer", [&] { return write_file("e", "x"); }, always(cut()), 1,
       "UploadFinished upload=2 error=upload failed \u2014 check your connection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = c.file();
    const Outcome out = run(c.answer, [&](WorkerContext ctx) {
      return svc::upload_file_thread(std::move(ctx), path, "big.bin", 2);
    });
    EXPECT_EQ(c.requests, out.requests.size());
    // Rows that reach the server may post progress first, so only the closing event is compared.
    ASSERT_FALSE(out.events.empty());
    EXPECT_EQ(c.last_event, out.events.back());
  }
}

TEST_F(UploadWorkers, FileAtTheLimitIsReadWholeAndSent) {
  const fs::path path = sparse_file("limit.bin", svc::kMaxUploadBytes);
  const Outcome out = run(always(ok(kAttachment)), [&](WorkerContext c) {
    return svc::upload_file_thread(std::move(c), path, "limit.bin", 3);
  });
  // run() clears the server when it starts and not when it ends, so the requests of the run just
  // made can still be read here.
  const auto reqs = server_.requests();
  ASSERT_EQ(1u, reqs.size());
  EXPECT_EQ(svc::kMaxUploadBytes, reqs[0].body.size());
  EXPECT_EQ("UploadFinished upload=3 attachment=f1", out.events.back());
}

// Every sent picture must arrive as a 256 by 256 PNG named picture.png, whether it began as 300 by
// 200 or 10 by 10. The reply may be an object with an id or an array holding one, as in ["p2"].
// The local failures all give the same text, for a file that isn't a picture as for one that
// doesn't exist.
TEST_F(UploadWorkers, PictureUpload) {
  struct Case {
    const char* name;
    std::function<fs::path()> file;
    PictureTarget target;
    std::int64_t group_id;
    Handler answer;
    std::vector<std::string> events;
    bool sends;
  } cases[] = {
      {"profile picture",
       [&] { return picture_file("me.png", 300, 200); },
       PictureTarget::Profile,
       0,
       always(ok(R"({"id":"p1","mime":"image/png"})")),
       {"PictureUploaded target=1 group=0 id=p1"},
       true},
      {"group icon",
       [&] { return picture_file("icon.PNG", 10, 10); },
       PictureTarget::GroupIcon,
       3,
       always(ok(R"(["p2"])")),
       {"PictureUploaded target=2 group=3 id=p2"},
       true},
      {"refused",
       [&] { return picture_file("me.png", 300, 200); },
       PictureTarget::GroupIcon,
       3,
       always(fail(403, R"({"error":"owners only"})")),
       {"PictureUploaded target=2 group=3 error=owners only"},
       true},
      {"no answer",
       [&] { return picture_file("me.png", 300, 200); },
       PictureTarget::Profile,
       0,
       always(cut()),
       {"PictureUploaded target=1 group=0 error=upload failed \u2014 check your connection"},
       true},
      {"not a picture",
       [&] { return write_file("fake.png", "just text"); },
       PictureTarget::Profile,
       0,
       always(ok(R"({"id":"p1"})")),
       {"PictureUploaded target=1 group=0 error=couldn't read that picture"},
       false},
      {"missing file",
       [&] { return dir_ / "gone.png"; },
       PictureTarget::GroupIcon,
       5,
       always(ok(R"({"id":"p1"})")),
       {"PictureUploaded target=2 group=5 error=couldn't read that picture"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = c.file();
    const Outcome out = run(c.answer, [&](WorkerContext ctx) {
      return svc::upload_picture_thread(std::move(ctx), c.target, c.group_id, path);
    });
    // Pictures report no progress.
    EXPECT_EQ(c.events, out.events);
    // One event, one repaint, on success and failure alike.
    EXPECT_EQ(1, out.repaints);
    const auto reqs = server_.requests();
    ASSERT_EQ(c.sends ? 1u : 0u, reqs.size());
    // Without a request there is no body to decode.
    if (!c.sends) continue;
    EXPECT_EQ("POST", reqs[0].method);
    EXPECT_EQ("/api/upload?name=picture.png", reqs[0].target);
    const auto& body = reqs[0].body;
    auto sent =
        images::decode_picture(images::Bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()),
                               images::PictureFormat::Png);
    ASSERT_TRUE(sent.has_value()) << sent.error();
    EXPECT_EQ(256u, sent->width);
    EXPECT_EQ(256u, sent->height);
  }
}

}  // namespace
