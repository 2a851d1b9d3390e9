#pragma once

// A downloaded and verified program file waiting to be installed.

#include <filesystem>
#include <string>

namespace svc {

// A downloaded and verified new program file, waiting to be installed.
struct StagedUpdate {
  std::string build;
  std::filesystem::path path;

  bool operator==(const StagedUpdate&) const = default;
};

}  // namespace svc
