/*
 * Points the debug log at a temporary file for the lifetime of one object, so a test can read back
 * what was logged.
 */
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace loopback {

// A temporary file that QUORB_DEBUG_LOG names while it lives.
class DebugLogFile {
 public:
  // Process id and clock reading keep names apart. The file itself isn't created here.
  DebugLogFile() {
    path_ = std::filesystem::temp_directory_path() /
            ("quorb-log-" + std::to_string(::getpid()) + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    ::setenv("QUORB_DEBUG_LOG", path_.c_str(), 1);
  }
  ~DebugLogFile() {
    ::unsetenv("QUORB_DEBUG_LOG");
    std::filesystem::remove(path_);
  }
  DebugLogFile(const DebugLogFile&) = delete;
  DebugLogFile& operator=(const DebugLogFile&) = delete;

  // Gives an empty string when nothing has created the file yet.
  std::string text() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace loopback
