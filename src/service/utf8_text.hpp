#pragma once

// UTF-8 validity and the lossy reading of bytes as text.

#include <string>
#include <string_view>

namespace svc {

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each maximal invalid subsequence replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace svc
