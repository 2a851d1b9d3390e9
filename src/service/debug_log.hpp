#pragma once

// The diagnostic log written to the file QUORB_DEBUG_LOG names.

#include <string_view>

namespace svc {

// Appends the text and a line feed to the file named by QUORB_DEBUG_LOG (looked up on every
// call). Off when the variable is unset; failures are silent.
void debug_log(std::string_view line);

}  // namespace svc
