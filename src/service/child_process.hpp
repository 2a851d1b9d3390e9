#pragma once

// A started child program with pipes to its standard streams.

#include <sys/types.h>

#include "service/unique_fd.hpp"

namespace svc {

// A started child program with the pipes to its standard streams (each may be absent).
// Whoever holds it decides when the process is ended and waited for.
struct ChildProcess {
  pid_t pid = 0;
  UniqueFd stdin_pipe;
  UniqueFd stdout_pipe;
  UniqueFd stderr_pipe;
};

}  // namespace svc
