/*
 * Drives update checks in two ways: a loop that checks about hourly and installs a staged update
 * once the window is hidden and no call runs, and a single manual check that queues its event
 * before asking for the repaint that shows it.
 */
#include "updater/update_thread.hpp"

#include <type_traits>

namespace updater {

void auto_update_thread(const UpdateThreadHooks& hooks) {
  if (!hooks.sleep(kFirstCheckDelay)) return;
  hooks.wait_for_cleanup();
  std::optional<svc::StagedUpdate> staged;
  std::optional<std::chrono::steady_clock::time_point> last_check;
  for (;;) {
    if (!last_check || hooks.now() - *last_check >= kCheckInterval) {
      // Taken before the check runs and whatever its result, so a failed check also waits the full
      // interval before the next try.
      last_check = hooks.now();
      auto result = hooks.check();
      if (auto* failed = std::get_if<Failed>(&result)) {
        hooks.log("update: " + failed->error);
      } else if (auto* ready = std::get_if<Ready>(&result)) {
        staged = ready->update;
        hooks.ready(ready->update);
      }
    }
    if (staged && hooks.window_hidden() && !hooks.call_running()) {
      // An empty attempt keeps the staged update for the next wake; an error drops it, so only a
      // later successful check can bring it back.
      if (auto attempt = hooks.install_hidden(*staged); attempt && !*attempt) {
        hooks.log("update install: " + attempt->error());
        staged.reset();
      }
    }
    if (!hooks.sleep(kWakeInterval)) return;
  }
}

void update_check_thread(const std::function<UpdateCheckResult()>& check, const svc::EventSender& events,
                         const std::function<void()>& repaint) {
  auto result = check();
  std::visit(
      [&](auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, Ready>) {
          events.send(svc::AppEvent::UpdateReady{r.update});
        } else if constexpr (std::is_same_v<R, UpToDate>) {
          events.send(svc::AppEvent::UpdateCheckDone{std::nullopt});
        } else {
          events.send(svc::AppEvent::UpdateCheckDone{r.error});
        }
      },
      result);
  repaint();
}

}  // namespace updater
