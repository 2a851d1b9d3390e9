/*
 * Grants a request only when it concerns the microphone or camera and its address passes the
 * origin prefix test; every other kind is denied.
 */
#include "call_window/permission_rule.hpp"

namespace callwin {

bool belongs_to_origin(std::string_view address, std::string_view trusted_origin) {
  if (address.empty() || trusted_origin.empty() || !address.starts_with(trusted_origin)) return false;
  if (address.size() == trusted_origin.size()) return true;
  // The address is longer than the origin here, so the index is in range.
  const char next = address[trusted_origin.size()];
  return next == '/' || next == '?' || next == '#';
}

bool allow_request(std::string_view address, std::string_view trusted_origin, Request request) {
  switch (request) {
    case Request::Microphone:
    case Request::Camera:
    case Request::MicrophoneAndCamera: return belongs_to_origin(address, trusted_origin);
    case Request::Other: break;
  }
  return false;
}

}  // namespace callwin
