/*
 * Connects the updater to the running program. The automatic update runs on a detached thread
 * driven by a set of callbacks, and the manual check on a detached thread of its own; both are
 * given the event sender and the repaint callback to reach the UI. A hidden install started by the
 * update thread and one asked for through install_update_and_restart meet in the private install
 * method, which goes through one process-wide gate.
 */
#include "app/desktop_hooks.hpp"

#include <thread>

#include "app/chat_app.hpp"
#include "app/window_hooks.hpp"
#include "notify/balloon_queue.hpp"
#include "platform/single_instance.hpp"
#include "service/debug_log.hpp"
#include "updater/cleanup.hpp"
#include "updater/install.hpp"
#include "updater/update_check.hpp"
#include "updater/update_thread.hpp"

namespace app {

namespace {

// Must be owned by a shared_ptr, because start_auto_update calls shared_from_this, which throws
// std::bad_weak_ptr otherwise.
class SystemDesktopHooks : public DesktopHooks, public std::enable_shared_from_this<SystemDesktopHooks> {
 public:
  void remove_old_exe_at_start() override { updater::remove_old_exe_at_start(kBuildId); }

  void start_auto_update(svc::EventSender events, notify::TrayHandle /*tray*/,
                         std::optional<std::uintptr_t> tray_window, std::function<void()> repaint) override {
    updater::UpdateThreadHooks hooks;
    hooks.check = [] { return updater::check_for_update(updater::system_update_settings(kBuildId)); };
    hooks.ready = [events, repaint](svc::StagedUpdate update) {
      // Sent before the repaint is requested, so that the frame it causes can already find the
      // event.
      events.send(svc::AppEvent::UpdateReady{std::move(update)});
      repaint();
    };
    // The same answer as the window's own frames: only a window this program hid counts,
    // never one the user minimised or left on another workspace.
    hooks.window_hidden = [] { return platform::main_window_hidden(kMainWindowTitle); };
    hooks.call_running = [] { return notify::call_running.load(); };
    // The hooks live as long as the thread: it holds them until the process ends.
    hooks.install_hidden = [self = shared_from_this(), tray_window](const svc::StagedUpdate& update) {
      updater::InstallAttempt attempt = self->install(update, true);
      // The attempt has two layers: empty when the gate ran no install, otherwise success or an
      // error text. Only success removes the icon and ends the process; anything else goes back to
      // the update thread.
      if (attempt && *attempt) {
        if (tray_window) self->remove_tray_icon(*tray_window);
        self->exit_process(0);
      }
      return attempt;
    };
    hooks.log = [](const std::string& line) { svc::debug_log(line); };
    hooks.wait_for_cleanup = [] { updater::wait_for_start_cleanup(); };
    hooks.now = [] { return std::chrono::steady_clock::now(); };
    hooks.sleep = [](std::chrono::steady_clock::duration d) {
      std::this_thread::sleep_for(d);
      return true;
    };
    std::thread([hooks = std::move(hooks)] { updater::auto_update_thread(hooks); }).detach();
  }

  void start_update_check(svc::EventSender events, std::function<void()> repaint) override {
    // Both callbacks are moved into the closure because this method returns while the thread is
    // still running.
    std::thread([events = std::move(events), repaint = std::move(repaint)] {
      updater::update_check_thread(
          [] { return updater::check_for_update(updater::system_update_settings(kBuildId)); }, events,
          repaint);
    }).detach();
  }

  std::expected<InstallOutcome, std::string> install_update_and_restart(const svc::StagedUpdate& update,
                                                                        bool hidden) override {
    // Maps the same two layers to the caller's result. Unlike install_hidden, it does not exit the
    // process after a success.
    auto attempt = install(update, hidden);
    if (!attempt) return InstallOutcome::AlreadyUnderWay;
    if (!*attempt) return std::unexpected(attempt->error());
    return InstallOutcome::Restarting;
  }

 private:
  updater::InstallAttempt install(const svc::StagedUpdate& update, bool hidden) {
    return updater::process_install_gate().try_install(update, hidden, updater::system_install_settings());
  }
};

}  // namespace

std::shared_ptr<DesktopHooks> make_system_desktop_hooks() {
  return std::make_shared<SystemDesktopHooks>();
}

}  // namespace app
