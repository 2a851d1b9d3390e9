#pragma once

// Short user-facing texts of the request functions, shared by the request core, sign-in and uploads.
namespace svc::texts {

inline constexpr const char* kCantReachServer = "can't reach the server \u2014 check your connection";
inline constexpr const char* kUploadFailed = "upload failed \u2014 check your connection";
inline constexpr const char* kBadResponse = "bad response";
inline constexpr const char* kSomethingWentWrong = "something went wrong";
inline constexpr const char* kUnexpectedResponse = "unexpected response from the server";
inline constexpr const char* kNoSession = "the server did not start a session";

}  // namespace svc::texts
