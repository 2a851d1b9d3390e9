#pragma once

// The background update thread and the manual check. Both report to the UI through the event
// channel; the thread also installs a staged update by itself while the main window is hidden
// and no call runs.

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "service/app_event.hpp"
#include "service/staged_update.hpp"
#include "updater/update_check.hpp"

namespace updater {

inline constexpr std::chrono::seconds kFirstCheckDelay{8};
inline constexpr std::chrono::seconds kCheckInterval{3600};
inline constexpr std::chrono::seconds kWakeInterval{20};

// What one automatic install came to: none when another install is already under way (the
// thread keeps its staged update and looks again at the next wake).
using InstallAttempt = std::optional<std::expected<void, std::string>>;

// Everything the thread looks at or acts on; the system's forms come from the desktop hooks.
struct UpdateThreadHooks {
  std::function<UpdateCheckResult()> check;
  std::function<void(svc::StagedUpdate)> ready;  // posts UpdateReady and asks for a repaint
  // True when the main window exists and is not shown.
  std::function<bool()> window_hidden;
  std::function<bool()> call_running;
  // On success the hook has removed the tray icon and ends the process; it does not return.
  std::function<InstallAttempt(const svc::StagedUpdate&)> install_hidden;
  std::function<void(const std::string&)> log;
  std::function<void()> wait_for_cleanup;
  std::function<std::chrono::steady_clock::time_point()> now;
  // Sleeps; false ends the loop (only tests stop the thread).
  std::function<bool(std::chrono::steady_clock::duration)> sleep;
};

void auto_update_thread(const UpdateThreadHooks& hooks);

// The manual check: UpdateReady when an update is ready, UpdateCheckDone otherwise (no text
// when up to date, the error text on failure), then a repaint request.
void update_check_thread(const std::function<UpdateCheckResult()>& check, const svc::EventSender& events,
                         const std::function<void()>& repaint);

}  // namespace updater
