// One update check against the stand-in service: what the manifest decides, the download into
// the partial file, its verification and the ".new" file it becomes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "updater/manifest.hpp"
#include "updater/update_check.hpp"
#include "updater_fixture.hpp"

namespace {

using namespace updtest;
using updater::Failed;
using updater::Ready;
using updater::UpdateCheckResult;
using updater::UpToDate;

// The two builds differ first in the month, "10" against "11", so byte order alone makes kNewer
// the later one.
constexpr const char* kRunning = "2026.10.27-1019";
constexpr const char* kNewer = "2026.11.02-1200";
// These are 27 bytes, the size the default manifest states.
const std::string kProgram = "#!/bin/sh\necho new version\n";

// Turns the outcome and its text or path into one string, so a single comparison checks both and a
// failed test prints what really came back.
std::string describe(const UpdateCheckResult& r) {
  if (std::holds_alternative<UpToDate>(r)) return "up to date";
  if (const auto* f = std::get_if<Failed>(&r)) return "failed: " + f->error;
  return "ready: " + std::get<Ready>(r).update.path.string();
}

class UpdateCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service_ = new StandIn(); }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }

  void SetUp() override {
    ASSERT_FALSE(service_->url().empty()) << "the stand-in did not start";
    // The service outlives the single test, so it is reset here. The tests that count requests
    // rely on starting from none.
    service_->call("POST", "/_test/reset");
    fs::create_directories(program_dir());
    write_file(settings_.program, "old program");
    fs::permissions(settings_.program, fs::perms(0755));
  }

  fs::path program_dir() const { return temp_.path() / "bin"; }
  // The name comes from the updater's own function and holds for kNewer only; a test that offers
  // another build cannot use it to find its file.
  fs::path part() const { return updater::part_file(program_dir(), kNewer); }
  fs::path fresh() const { return updater::new_file(program_dir(), kNewer); }

  // Offers kProgram at /dl/new under a manifest with these fields changed.
  void offer(const json& changes = json::object(), const json& cut_after = json::object()) {
    json manifest = {
        {"build", kNewer}, {"url", "/dl/new"}, {"sha256", sha256_of(kProgram)}, {"size", kProgram.size()}};
    // Fields in the changes replace those of the same name and the rest keep their good values, so
    // a test can spoil one field at a time.
    manifest.update(changes);
    service_->offer(manifest, {{"/dl/new", base64(kProgram)}}, cut_after);
  }

  // Runs the check directly on the calling thread. The test of simultaneous checks calls
  // check_for_update instead, the entry that shares a download.
  UpdateCheckResult check() { return updater::check_and_download_update(settings_); }

  static StandIn* service_;
  // Must be declared before settings_: members are initialised in the order of declaration, and
  // settings_ builds its paths from this folder.
  TempFolder temp_;
  updater::UpdateSettings settings_{service_ ? service_->url() : "", kRunning,
                                    temp_.path() / "bin" / "quorb-chat", temp_.path() / "user"};
};

StandIn* UpdateCheckTest::service_ = nullptr;

TEST_F(UpdateCheckTest, ABuildNotNewerIsUpToDateBeforeAnythingIsChecked) {
  // The build is compared first: nonsense in the other fields does not matter then.
  for (const char* build : {kRunning, "2026.10.27-101", "2026", ""}) {
    SCOPED_TRACE(build);
    // The url and the size would each be refused on their own, so "up to date" can only come from
    // comparing the build first. "2026.10.27-101" and "2026" are prefixes of the running build and
    // therefore older.
    service_->offer({{"build", build}, {"url", "//elsewhere.example/x"}, {"sha256", "?"}, {"size", 0}});
    EXPECT_EQ(describe(check()), "up to date");
  }
  EXPECT_TRUE(service_->requests("/dl/new").empty());
}

TEST_F(UpdateCheckTest, AManifestPointingElsewhereIsRefused) {
  // Each row changes one field of a good manifest. The changed builds begin with 2027 so that they
  // pass as newer and reach this rule. A build becomes part of a file name, so one with slashes
  // could lead out of the folder. The size 209'715'201 is 200 MiB (209,715,200 bytes) plus one.
  const std::vector<json> bad = {
      {{"url", "//elsewhere.example/x"}},
      {{"url", "dl/new"}},
      {{"url", ""}},
      {{"size", 0}},
      {{"size", 209'715'201}},
      {{"build", "2027/../../x"}},
      {{"build", "2027\\x"}},
      {{"build", "2027 x"}},
      {{"build", "2027.é"}},
  };
  for (const auto& changes : bad) {
    SCOPED_TRACE(changes.dump());
    offer(changes);
    EXPECT_EQ(describe(check()), "failed: manifest points somewhere unexpected");
  }
  EXPECT_TRUE(service_->requests("/dl/new").empty());
  // A single slash is a path on the service: it is fetched (and here does not match).
  offer({{"url", "/"}});
  EXPECT_TRUE(describe(check()).starts_with("failed: download didn't match (size ")) << describe(check());
}

TEST_F(UpdateCheckTest, ManifestFailures) {
  struct Case {
    const char* name;
    // The text cases are JSON string values that hold the manifest's text, which lets broken JSON
    // such as "{" be offered. The null one stands for no manifest, which the service answers with
    // 404.
    json manifest;
    int status;
    std::string expected_prefix;
  } cases[] = {
      {"missing", nullptr, 200, "failed: check failed: The requested URL returned error: 404"},
      {"server error", "{}", 500, "failed: check failed: The requested URL returned error: 500"},
      {"cut JSON", "{", 200, "failed: bad manifest: "},
      {"missing key", R"({"build":"2027","url":"/x","size":3})", 200,
       "failed: bad manifest: missing field `sha256`"},
      {"repeated key", R"({"build":"2027","build":"2028","url":"/x","sha256":"a","size":3})", 200,
       "failed: bad manifest: duplicate field `build`"},
      {"short array", R"(["2027","/x"])", 200,
       "failed: bad manifest: invalid length 2, expected struct Manifest with 4 elements"},
      {"negative size", R"({"build":"2027","url":"/x","sha256":"a","size":-1})", 200,
       "failed: bad manifest: invalid value: integer `-1`, expected u64"},
      {"a number", "7", 200, "failed: bad manifest: invalid type: integer `7`, expected struct Manifest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service_->offer(c.manifest, json::object(), json::object(), c.status);
    const auto got = describe(check());
    // Only the start is compared, because the JSON parser's own wording follows "bad manifest: "
    // in the cut case.
    EXPECT_TRUE(got.starts_with(c.expected_prefix)) << got;
  }
}

TEST_F(UpdateCheckTest, ManifestCarriesNoCookieAndNoHeaderOfOurOwn) {
  offer();
  // The check must succeed here, or there would be no request for the program file to look at
  // below.
  ASSERT_TRUE(std::holds_alternative<Ready>(check()));
  for (const char* path : {"/quorb-chat.json", "/dl/new"}) {
    SCOPED_TRACE(path);
    const auto recorded = service_->requests(path);
    ASSERT_EQ(recorded.size(), 1u);
    // A header is recorded as a pair, the name at 0 and the value at 1. The loop is a list of what
    // may be sent, so a Cookie header or any other extra one fails by its name.
    for (const auto& header : recorded[0]["headers"]) {
      const std::string name = header[0];
      EXPECT_TRUE(name == "Host" || name == "Accept" || name == "User-Agent") << name;
      if (name == "User-Agent") {
        EXPECT_TRUE(header[1].get<std::string>().starts_with("libcurl/"));
      }
    }
  }
}

TEST_F(UpdateCheckTest, AnExactDownloadBecomesAnExecutableNewFile) {
  // The array form of the manifest is read as well.
  service_->offer(json::array({kNewer, "/dl/new", sha256_of(kProgram), kProgram.size()}),
                  {{"/dl/new", base64(kProgram)}});
  const auto result = check();
  ASSERT_TRUE(std::holds_alternative<Ready>(result)) << describe(result);
  EXPECT_EQ(std::get<Ready>(result).update, (svc::StagedUpdate{kNewer, fresh()}));
  EXPECT_EQ(read_file(fresh()), kProgram);
  EXPECT_FALSE(fs::exists(part()));
  struct stat st {};
  ASSERT_EQ(::stat(fresh().c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries. 0755 lets the owner write and
  // everyone read and run the file.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// The manifest describes the real 27 bytes while the served bytes vary, giving 28/27 for one byte
// more and 26/27 for one less. In the digest case the bytes are right and the size reads 27/27,
// but the manifest's digest is in upper case. The comparison is exact, so it is refused too.
TEST_F(UpdateCheckTest, ADownloadThatDoesNotMatchIsDropped) {
  struct Case {
    const char* name;
    std::string served;
    json changes;
  } cases[] = {
      {"one byte more", kProgram + "x", json::object()},
      {"one byte less", kProgram.substr(1), json::object()},
      {"upper-case digest",
       kProgram,
       {{"sha256",
         [] {
           std::string d = sha256_of(kProgram);
           for (char& c : d) c = static_cast<char>(std::toupper(c));
           return d;
         }()}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json manifest = {
        {"build", kNewer}, {"url", "/dl/new"}, {"sha256", sha256_of(kProgram)}, {"size", kProgram.size()}};
    manifest.update(c.changes);
    service_->offer(manifest, {{"/dl/new", base64(c.served)}});
    // The message gives the received size before the expected one, and the digest of what arrived,
    // not the one from the manifest.
    EXPECT_EQ(describe(check()), fmt::format("failed: download didn't match (size {}/{}, sha {})",
                                             c.served.size(), kProgram.size(), sha256_of(c.served)));
    EXPECT_FALSE(fs::exists(part()));
    EXPECT_FALSE(fs::exists(fresh()));
  }
}

TEST_F(UpdateCheckTest, AnOverLongDownloadIsReadOnlyUpToOneByteOverTheLimit) {
  // The partial file really takes 200 MiB on disk for a moment.
  std::error_code ec;
  // If the free space cannot be read, fs::space sets its fields to the largest value, so the test
  // runs instead of being skipped.
  if (fs::space(temp_.path(), ec).available < 2 * updater::kMaxUpdateSize) {
    GTEST_SKIP() << "not enough free disk space for a 200 MiB download";
  }
  const fs::path big = temp_.path() / "big";
  { std::ofstream(big, std::ios::binary); }
  // The served file goes 4096 bytes past the limit, so there is more to read than the single extra
  // byte at which the download must stop.
  fs::resize_file(big, updater::kMaxUpdateSize + 4096);  // sparse: zeros
  // The body is named by its path here, which avoids holding 200 MiB as base64 text the way
  // offer() would need.
  service_->call("POST", "/_test/update",
                 {{"manifest",
                   {{"build", kNewer},
                    {"url", "/dl/big"},
                    {"sha256", std::string(64, '0')},
                    {"size", updater::kMaxUpdateSize}}},
                  {"files", {{"/dl/big", big.string()}}}});
  updater::Sha256 zeros;
  const std::string block(65536, '\0');
  // Works out the digest of the limit plus one byte of zeros: 3200 blocks of 65536 bytes make
  // 209,715,200, and the one byte left is added after the loop. It matches the reported digest
  // only if reading stopped exactly there.
  std::uint64_t left = updater::kMaxUpdateSize + 1;
  for (; left >= block.size(); left -= block.size()) zeros.add(block.data(), block.size());
  zeros.add(block.data(), left);
  EXPECT_EQ(describe(check()), fmt::format("failed: download didn't match (size 209715201/209715200, sha {})",
                                           zeros.finish_hex()));
  EXPECT_FALSE(fs::exists(part()));
}

TEST_F(UpdateCheckTest, AMatchingNewFileIsUsedWithoutDownloading) {
  write_file(fresh(), kProgram);
  offer();
  EXPECT_EQ(describe(check()), "ready: " + fresh().string());
  EXPECT_TRUE(service_->requests("/dl/new").empty());
  // One that does not match is fetched again and replaced.
  write_file(fresh(), "stale");
  EXPECT_EQ(describe(check()), "ready: " + fresh().string());
  // The first check made no request, so this one belongs to the second check alone.
  EXPECT_EQ(service_->requests("/dl/new").size(), 1u);
  EXPECT_EQ(read_file(fresh()), kProgram);
}

TEST_F(UpdateCheckTest, ACutDownloadFailsAndKeepsItsPartialFile) {
  // The service breaks off after 5 bytes, so the partial file holds "#!/bi". A broken transfer
  // keeps that file, while a complete one that does not match loses it.
  offer(json::object(), {{"/dl/new", 5}});
  const auto got = describe(check());
  EXPECT_TRUE(got.starts_with("failed: download failed: transfer closed with")) << got;
  EXPECT_EQ(read_file(part()), kProgram.substr(0, 5));
  EXPECT_FALSE(fs::exists(fresh()));
  // The next check starts the partial file afresh.
  offer();
  // Had the second download been added to the 5 bytes left over, the size would be 32 instead of
  // 27 and the check would fail.
  EXPECT_EQ(describe(check()), "ready: " + fresh().string());
  EXPECT_FALSE(fs::exists(part()));
}

TEST_F(UpdateCheckTest, ANewFileThatCannotBeWrittenGivesTheSystemText) {
  offer();
  // Opening a folder for writing fails with EISDIR, whose system text is the whole error, without
  // a "download failed" in front.
  fs::create_directories(part());  // a folder where the partial file must go
  EXPECT_EQ(describe(check()), "failed: Is a directory");
  EXPECT_FALSE(fs::exists(fresh()));
}

TEST_F(UpdateCheckTest, ChecksAtTheSameTimeShareOneDownload) {
  offer();
  // Held back, so the second check arrives while the first downloads.
  service_->call("POST", "/_test/faults", {{"path", "/dl/new"}, {"delay_ms", 600}});
  // The vector has its full size before a thread starts, so the references the threads hold stay
  // valid and no two of them write the same element. The initial "up to date" makes a result that
  // was never written fail the comparison below.
  std::vector<UpdateCheckResult> results(3, UpToDate{});
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back([&] { r = updater::check_for_update(settings_); });
  // The results may be read only after the joins; before that the threads may still be writing
  // them.
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(describe(r), "ready: " + fresh().string());
  EXPECT_EQ(service_->requests("/dl/new").size(), 1u);
  EXPECT_EQ(updater::file_sha256_hex(fresh()), sha256_of(kProgram));
}

TEST_F(UpdateCheckTest, WithoutAProgramPathOrAFolderThereIsNoDownload) {
  offer();
  auto no_program = settings_;
  no_program.program.clear();
  EXPECT_EQ(describe(updater::check_and_download_update(no_program)), "failed: No such file or directory");
  auto no_folder = settings_;
  // A bare file name has an empty parent path, so there is no folder to put the partial file in.
  // An empty program path fails earlier, with the system's text for a missing file.
  no_folder.program = "quorb-chat";  // no folder part
  EXPECT_EQ(describe(updater::check_and_download_update(no_folder)),
            "failed: no folder to download the update into");
}

}  // namespace
