/*
 * Checks how the server address is chosen: from QUORB_SERVER when it is set and valid UTF-8,
 * otherwise from the built-in address, with trailing slashes removed. base_url follows the
 * environment as it changes, while cached_base_url holds on to its value.
 */
#include "service/base_url.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

class BaseUrl : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("QUORB_SERVER")) saved_ = v;
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("QUORB_SERVER", saved_->c_str(), 1);
    } else {
      ::unsetenv("QUORB_SERVER");
    }
  }
  // Absent means the variable was unset, so TearDown unsets it again instead of leaving it empty.
  std::optional<std::string> saved_;
};

TEST_F(BaseUrl, TakesTheEnvironmentWithoutTrailingSlashes) {
  struct Case {
    // Set but empty counts as a choice and gives an empty address; unset falls back to the
    // built-in one.
    std::optional<std::string> env;
    std::string expected;
  } cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:8080///", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:8080/base/", "http://127.0.0.1:8080/base"},
      {"", ""},
      {"///", ""},
      {"http://h\xC3\xA9st", "http://h\xC3\xA9st"},
      {"http://h\xFFst/", svc::kBuiltInBaseUrl},  // not valid UTF-8: ignored
      {std::nullopt, svc::kBuiltInBaseUrl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env.value_or("(unset)"));
    if (c.env) {
      ::setenv("QUORB_SERVER", c.env->c_str(), 1);
    } else {
      ::unsetenv("QUORB_SERVER");
    }
    EXPECT_EQ(c.expected, svc::base_url());
  }
}

TEST_F(BaseUrl, BuiltInAddressIsHttpsWithoutTrailingSlash) {
  const std::string builtin = svc::kBuiltInBaseUrl;
  EXPECT_TRUE(builtin.starts_with("https://"));
  EXPECT_NE('/', builtin.back());
}

TEST_F(BaseUrl, CachedValueIsKeptWhenTheEnvironmentChanges) {
  ::setenv("QUORB_SERVER", "http://127.0.0.1:1//", 1);
  // The value isn't compared with the variable, since an earlier call in the same process may have
  // filled the cache.
  const std::string first = svc::cached_base_url();
  ::setenv("QUORB_SERVER", "http://127.0.0.1:2", 1);
  EXPECT_EQ(first, svc::cached_base_url());
  EXPECT_EQ(&svc::cached_base_url(), &svc::cached_base_url());
}

}  // namespace
