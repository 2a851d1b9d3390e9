// A stand-in for a running instance, for the single-instance tests.
//   instance_stub hold TRAY_CLASS TRAY_TITLE LOCK MAIN_TITLE   take the lock, show a marker,
//                                                   keep a hidden main window
//   instance_stub hold-ignoring-term TRAY_CLASS TRAY_TITLE LOCK MAIN_TITLE   the same, deaf to SIGTERM
//   instance_stub hold-no-tray LOCK                take the lock only
//   instance_stub spawn-and-exit LOCK              take the lock, start a long child, end at once
// Prints "ready" once set up, then waits to be killed (spawn-and-exit prints "ready" and ends).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/linux/x11_windows.hpp"
#include "platform/single_instance.hpp"

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  platform::InstanceIdentity id;
  id.lock_attempts = 1;
  if ((mode == "hold" || mode == "hold-ignoring-term") && argc == 6) {
    if (mode == "hold-ignoring-term") std::signal(SIGTERM, SIG_IGN);
    id.tray_class = argv[2];
    id.tray_title = argv[3];
    id.lock_name = argv[4];
    id.main_window_title = argv[5];
    if (platform::single_instance_check(id)) return 3;
    platform::TrayMarkerWindow marker(id);
    platform::x11::Connection c;
    // Unmapped, as a window hidden to the tray is; the title marks it as the main window.
    const unsigned long main_window = platform::x11::create_marker(c, "stub_main", id.main_window_title);
    std::printf("ready %lu\n", main_window);
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  id.lock_name = argv[2];
  id.tray_title = "no marker";
  if (platform::single_instance_check(id)) return 3;
  if (mode == "spawn-and-exit") {
    char sleep_prog[] = "sleep", secs[] = "30";
    char* args[] = {sleep_prog, secs, nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sleep", nullptr, nullptr, args, environ) != 0) return 4;
    std::printf("ready %d\n", pid);
    std::fflush(stdout);
    return 0;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
