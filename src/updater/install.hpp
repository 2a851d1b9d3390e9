#pragma once

// Installing a staged update: the new program takes the running program's place (or, when
// that folder cannot be written, a place in the per-user folder) and is started with
// "--after" and this process's id. On success the caller ends this process at once.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service/staged_update.hpp"

namespace updater {

struct InstallSettings {
  std::filesystem::path program;       // the running program's file; empty when unknown
  std::filesystem::path per_user_dir;  // the fallback place's folder
  std::uint32_t pid = 0;               // passed to the new program with "--after"
};

InstallSettings system_install_settings();

// The file name of the new program in the per-user folder.
inline constexpr const char* kFallbackProgramName = "quorb-chat";

std::expected<void, std::string> install_update_and_restart(const svc::StagedUpdate& update, bool hidden,
                                                            const InstallSettings& settings);

// Starts the program with the arguments, every descriptor but the standard three closed in
// it, and waits for nothing. The error is the system's text.
std::expected<void, std::string> start_program(const std::filesystem::path& program,
                                               const std::vector<std::string>& args);

// One install at a time per process. Both the update thread and the window may decide to
// install at the same moment; the one that comes second gets none and returns quietly. After
// a successful install the gate stays shut, as the process is about to end.
class InstallGate {
 public:
  std::optional<std::expected<void, std::string>> try_install(const svc::StagedUpdate& update, bool hidden,
                                                              const InstallSettings& settings);

 private:
  std::mutex mutex_;
  bool done_ = false;
};

// The gate of this process.
InstallGate& process_install_gate();

}  // namespace updater
