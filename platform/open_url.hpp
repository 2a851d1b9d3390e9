#pragma once

// Opening an address in the system's default browser.

#include <expected>
#include <string>
#include <string_view>

namespace platform {

// Opens an address in the system's default browser. The launcher is started directly (no
// shell sees the address) and reaped in the background.
std::expected<void, std::string> open_url(std::string_view url);

}  // namespace platform
