#include "platform/user_folders.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

namespace platform {

namespace {

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  return "/";
}

}  // namespace

std::filesystem::path per_user_data_dir() {
  if (const char* local = std::getenv("LOCALAPPDATA"); local && *local) {
    return std::filesystem::path(local) / "QUORB Chat";
  }
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    return std::filesystem::path(xdg) / "QUORB Chat";
  }
  return home_dir() / ".local" / "share" / "QUORB Chat";
}

const std::filesystem::path& program_path() {
  // Read once: after a self-update renames files around, /proc/self/exe would name the
  // replaced file with a " (deleted)" suffix.
  static const auto* path = [] {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return new std::filesystem::path(ec ? std::filesystem::path() : p);
  }();
  return *path;
}

}  // namespace platform
