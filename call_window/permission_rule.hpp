#pragma once

// Which of the page's permission requests quorb-call grants: the microphone and the camera, and
// only for the service's own origin. The engine never prompts, so every request gets an answer.

#include <string_view>

namespace callwin {

enum class Request {
  Microphone,
  Camera,
  MicrophoneAndCamera,  // how the engine asks for both at once
  Other,                // geolocation, notifications, screen capture, pointer lock, ...
};

// The address belongs to the trusted origin when it starts with it (exact case) and the next
// character is "/", "?", "#" or there is none, so "https://chat.example" does not cover
// "https://chat.example.evil" or "https://chat.example:8443". An empty address belongs nowhere.
bool belongs_to_origin(std::string_view address, std::string_view trusted_origin);

// true: allow; false: deny.
bool allow_request(std::string_view address, std::string_view trusted_origin, Request request);

}  // namespace callwin
