#pragma once

#include <cstdlib>
#include <string>

#include "loopback_http_server.hpp"

namespace loopback {

// The base address is computed once per process, so every test of a program talks to this
// one server. QUORB_SERVER names it with trailing slashes, which the client must strip.
inline LoopbackHttpServer& service_server() {
  static LoopbackHttpServer server;
  static const bool env_set = [] {
    return ::setenv("QUORB_SERVER", (server.base() + "//").c_str(), 1) == 0;
  }();
  (void)env_set;
  return server;
}

}  // namespace loopback
