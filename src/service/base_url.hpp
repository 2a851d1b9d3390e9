#pragma once

// The service's base address: QUORB_SERVER or the built-in one.

#include <string>

namespace svc {

// The service's own address, used when QUORB_SERVER is not set.
inline constexpr const char* kBuiltInBaseUrl = "https://quorb.chat";

// The base address before every request path: QUORB_SERVER when set and valid UTF-8 (even
// empty), else the built-in address; every trailing "/" removed. Reads the environment anew.
std::string base_url();

// base_url() computed once per process on first use from any thread, then kept.
const std::string& cached_base_url();

}  // namespace svc
