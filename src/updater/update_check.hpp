#pragma once

// One update check: read the manifest, and when it offers a newer build, fetch it into a
// partial file, verify its size and SHA-256 and give it its final ".new" name. Blocking; runs
// on the update thread or a manual-check thread, never on the UI thread.

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "service/staged_update.hpp"

namespace updater {

struct UpdateSettings {
  std::string base_url;  // the service's address, without a trailing "/"
  std::string running_build;
  std::filesystem::path program;       // the running program's file; empty when unknown
  std::filesystem::path per_user_dir;  // where update files go when the program's folder is read-only
  std::chrono::milliseconds connect_timeout{15'000};
  // A request fails when no byte arrives for this long.
  std::chrono::milliseconds read_timeout{60'000};
};

// The settings of this process: the service address, the program path read at start and the
// per-user folder.
UpdateSettings system_update_settings(std::string running_build);

struct Ready {
  svc::StagedUpdate update;
};
struct UpToDate {};
struct Failed {
  std::string error;
};
using UpdateCheckResult = std::variant<Ready, UpToDate, Failed>;

inline constexpr const char* kWriteProbeName = ".quorb-write-test";

// The program's folder when a file can be created in it, else the per-user folder (created
// with its parents), else none.
std::optional<std::filesystem::path> update_download_folder(const std::filesystem::path& program,
                                                            const std::filesystem::path& per_user_dir);

std::filesystem::path part_file(const std::filesystem::path& folder, const std::string& build);
std::filesystem::path new_file(const std::filesystem::path& folder, const std::string& build);

// The check itself, with no guard against a second check running at the same time.
UpdateCheckResult check_and_download_update(const UpdateSettings& settings);

// Lets one check run at a time: a caller that arrives while a check runs waits for it and gets
// its result, so two checks never write the same partial file.
class CheckGate {
 public:
  UpdateCheckResult run(const std::function<UpdateCheckResult()>& check);

 private:
  std::mutex mutex_;
  std::optional<std::shared_future<UpdateCheckResult>> running_;
};

// The check of this process, shared by the update thread and every manual check.
UpdateCheckResult check_for_update(const UpdateSettings& settings);

}  // namespace updater
