#pragma once

// Fetching a picture over HTTP: the address a source resolves to and the fetch itself.

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace images {

// How a picture is fetched. Each fetch uses an agent of its own: no session cookie and no
// Origin, so pictures must be readable without signing in.
struct FetchOptions {
  std::chrono::milliseconds connect_timeout{30'000};
  std::chrono::milliseconds overall_timeout{30'000};
  std::size_t max_body = 31'457'280;  // a longer body is cut here
};

// The address of a picture source that is not a local file: a source beginning with "http"
// as it stands, anything else appended to the service's base address. The result must be an
// http(s) address, and an appended source must stay on the base address's host and port, so
// a relative source can never reach the file system or another host.
std::expected<std::string, std::string> picture_address(std::string_view source, std::string_view base_url);

// One GET; redirects (at most 5) are followed, TLS is always verified, a status of 400 or
// above or any transport failure is an error.
std::expected<std::vector<std::uint8_t>, std::string> fetch_picture_bytes(const std::string& address,
                                                                          const FetchOptions& options = {});

}  // namespace images
