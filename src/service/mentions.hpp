#pragma once

// Whether a message addresses the signed-in user, and the full lower-casing it compares with.

#include <cstdint>
#include <string>
#include <string_view>

#include "service/records.hpp"

namespace svc {

// Full Unicode lower-casing of UTF-8 text (invalid sequences become U+FFFD).
std::string lower_case_full(std::string_view text);

// Whether the message addresses the signed-in user: "@handle" (any case, also as the start of a
// longer handle), "@everyone", or a reply to one of the user's messages. Own messages never do.
bool mentions_me(std::string_view my_handle, std::int64_t my_id, const Message& message);

}  // namespace svc
