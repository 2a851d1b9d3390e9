/*
 * Checks how a picture source becomes an address, then fetches from a loopback server to see which
 * answers give bytes and which give errors. The address table needs no network. The fetch tests
 * share a fixture that starts a server with one route per behaviour; they join its base address
 * with a path, fetch, and look at the result, the elapsed time or the requests the server saw.
 */
#include "images/picture_fetch.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "loopback_server.hpp"

namespace {

using namespace std::chrono_literals;

TEST(PictureAddress, SourcesBecomeAddressesOnlyWhereTheyBelong) {
  const std::string base = "http://127.0.0.1:8080";
  const struct {
    const char* name;
    const char* source;
    const char* base;
    const char* want;  // nullptr: refused
  } cases[] = {
      {"service path", "/files/a.png", "http://127.0.0.1:8080", "http://127.0.0.1:8080/files/a.png"},
      {"service path under a base with a path", "/a.png", "https://svc.test/chat",
       "https://svc.test/chat/a.png"},
      {"absolute http address as it stands", "http://cdn.test/x.png?s=1", "", "http://cdn.test/x.png?s=1"},
      {"absolute https address", "https://cdn.test/x.png", "http://127.0.0.1:8080", "https://cdn.test/x.png"},
      {"begins with http but is no address", "httpfoo", "http://127.0.0.1:8080", nullptr},
      {"http with a foreign scheme behind it", "http+unix://x", "http://127.0.0.1:8080", nullptr},
      {"relative without slash joins the host name", "evil.test/a.png", "https://svc.test", nullptr},
      {"relative continuing the host name", ".evil.test/a.png", "https://svc.test", nullptr},
      {"relative turning the host into user info", "@evil.test/a.png", "https://svc.test", nullptr},
      {"relative changing the port", ":9999/a.png", "http://127.0.0.1:8080", nullptr},
      {"relative with an empty base", "/etc/passwd", "", nullptr},
      {"relative under a file base", "/etc/passwd", "file://", nullptr},
      {"protocol-relative is still a path here", "//evil.test/a.png", "https://svc.test",
       "https://svc.test//evil.test/a.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto address = images::picture_address(c.source, c.base);
    if (c.want) {
      ASSERT_TRUE(address) << address.error();
      EXPECT_EQ(*address, c.want);
    } else {
      EXPECT_FALSE(address) << *address;
    }
  }
}

class PictureFetch : public testing::Test {
 protected:
  static constexpr std::string_view kPicture = "\x89PNG\r\n\x1a\n pretend";
  // GoogleTest builds a new fixture for each test, so the list of seen requests starts empty every
  // time.
  loopback::Server server{{
      {"/ok", loopback::answer(200, std::string(kPicture))},
      {"/missing", loopback::answer(404, "{\"error\":\"not found\"}")},
      {"/broken", loopback::answer(500, "oops")},
      {"/moved", loopback::redirect("/ok")},
      {"/loop", loopback::redirect("/loop")},
      {"/big", loopback::answer(200, std::string(1000, 'x'))},
      {"/stall", loopback::stall()},
  }};
  // Short times keep a failing fetch from waiting long; the cap is 30 x 1024 x 1024 bytes, far
  // above the bodies served here.
  images::FetchOptions quick{2000ms, 2000ms, 31'457'280};
};

TEST_F(PictureFetch, AnswersBecomeBytesOrErrors) {
  const struct {
    const char* path;
    bool ok;
    std::string body;
  } cases[] = {
      {"/ok", true, std::string(kPicture)},
      {"/moved", true, std::string(kPicture)},
      {"/missing", false, ""},
      {"/broken", false, ""},
      {"/loop", false, ""},  // more than 5 redirects
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto bytes = images::fetch_picture_bytes(server.base() + c.path, quick);
    ASSERT_EQ(bytes.has_value(), c.ok) << (bytes ? "" : bytes.error());
    if (c.ok) {
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.body);
    }
  }
}

TEST_F(PictureFetch, SendsNeitherOriginNorCookie) {
  ASSERT_TRUE(images::fetch_picture_bytes(server.base() + "/ok", quick));
  // No wait is needed: the server logs a request before it answers, so the entry is there once the
  // fetch returns.
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].had_origin);
  EXPECT_FALSE(seen[0].had_cookie);
}

TEST_F(PictureFetch, LongBodyIsCutAtTheCap) {
  images::FetchOptions capped = quick;
  capped.max_body = 100;
  const auto bytes = images::fetch_picture_bytes(server.base() + "/big", capped);
  // Reaching the cap is a success with the first 100 bytes, not an error.
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(bytes->size(), 100u);
  capped.max_body = 1000;  // exactly the body: nothing cut
  EXPECT_EQ(images::fetch_picture_bytes(server.base() + "/big", capped)->size(), 1000u);
}

TEST_F(PictureFetch, StalledServerFailsAtTheTimeOut) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(images::fetch_picture_bytes(server.base() + "/stall", {2000ms, 500ms, 1000}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST_F(PictureFetch, StalledServerFailsWithinTheRealThirtySeconds) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(images::fetch_picture_bytes(server.base() + "/stall"));
  const auto took = std::chrono::steady_clock::now() - start;
  // The lower bound shows that the default time-out ended the fetch, not an early error.
  EXPECT_GE(took, 29s);
  EXPECT_LT(took, 40s);
}

TEST_F(PictureFetch, NothingListeningFails) {
  std::string closed;
  {
    loopback::Server gone{{}};
    // Leaving the block stops the server, so the address stays well formed but its port has lost
    // its listener.
    closed = gone.base();
  }
  EXPECT_FALSE(images::fetch_picture_bytes(closed + "/ok", quick));
}

}  // namespace
