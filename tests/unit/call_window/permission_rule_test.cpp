#include "call_window/permission_rule.hpp"

#include <gtest/gtest.h>

namespace {

using callwin::Request;

TEST(PermissionRule, OnlyTheTrustedOriginGetsMicrophoneAndCamera) {
  const char* trusted = "https://chat.example:8443";
  const struct {
    const char* address;
    Request request;
    bool allow;
  } cases[] = {
      {"https://chat.example:8443", Request::Microphone, true},
      {"https://chat.example:8443/", Request::Microphone, true},
      {"https://chat.example:8443/call?x=1", Request::Camera, true},
      {"https://chat.example:8443?x", Request::MicrophoneAndCamera, true},
      {"https://chat.example:8443#/s/1/2", Request::Microphone, true},
      {"https://chat.example:84430", Request::Microphone, false},       // another port
      {"https://chat.example:8443a/", Request::Microphone, false},      // a letter
      {"https://chat.example:8443.evil/", Request::Microphone, false},  // a dot
      {"https://chat.example:8443:1/", Request::Microphone, false},     // a colon
      {"https://chat.example:8443@evil/", Request::Microphone, false},
      {"HTTPS://chat.example:8443/", Request::Microphone, false},  // exact case only
      {"https://chat.example", Request::Microphone, false},        // shorter than the origin
      {"http://chat.example:8443/", Request::Microphone, false},
      {"", Request::Microphone, false},
      {"https://chat.example:8443/", Request::Other, false},  // geolocation, notifications, ...
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(callwin::allow_request(c.address, trusted, c.request), c.allow);
  }
}

TEST(PermissionRule, AnEmptyTrustedOriginTrustsNothing) {
  for (const char* address : {"", "/", "?x", "#y", "http://127.0.0.1/"}) {
    SCOPED_TRACE(address);
    EXPECT_FALSE(callwin::belongs_to_origin(address, ""));
  }
}

}  // namespace
