#pragma once

// Waiting for ended child processes without ever hanging the caller.

#include <sys/types.h>

#include <chrono>

namespace calls {

// Waits up to `limit` for the child to end and reaps it. One that is still running then is
// handed to a detached thread that waits for it, so it never stays behind as a zombie.
// Ids of 0 or below are ignored (they would name a process group).
void reap_child(pid_t pid, std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

}  // namespace calls
